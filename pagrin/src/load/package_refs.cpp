// The one table of what the package document's own elements reference,
// beside the table of the content documents (load/documents.cpp).
#include "base/text.h"
#include "load/package.h"
#include "model/documents.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace pagrin {

namespace {

// An attribute of an element of a package section that holds a URL. The
// namespace is the package's own (the current one, or the Open eBook 1.x
// one). `always`: the element is listed even without the attribute, as an
// empty URL, since its checks blame the missing href.
struct PackageRow {
    const char* section;
    const char* element;
    const char* attribute;
    RefUse use;
    RefContext context;
    bool always;
};

// fallback and media-overlay of an item name ids, not URLs: not here.
const PackageRow kPackageRows[] = {
    {"metadata", "link", "href", RefUse::MetadataLink, RefContext::PackageLink, true},
    {"metadata", "link", "refines", RefUse::Refines, RefContext::PackageRefines, false},
    {"metadata", "meta", "refines", RefUse::Refines, RefContext::PackageRefines, false},
    {"manifest", "item", "href", RefUse::ManifestItem, RefContext::PackageItem, true},
    {"guide", "reference", "href", RefUse::GuideEntry, RefContext::PackageGuide, true},
};

void addRows(std::string_view section, xmlNodePtr parent, const std::string& ns,
             std::vector<PackageRef>& out) {
    for (xmlNodePtr n : childElements(parent)) {
        std::string name = localName(n);
        auto listed = [&](const PackageRow& row) {
            return section == row.section && name == row.element;
        };
        if (std::none_of(std::begin(kPackageRows), std::end(kPackageRows), listed) ||
            nsOf(n) != ns) {
            continue;
        }
        for (const PackageRow& row : kPackageRows) {
            if (!listed(row)) {
                continue;
            }
            std::optional<std::string> value = attr(n, row.attribute);
            if (!value && !row.always) {
                continue;
            }
            PackageRef ref;
            ref.node = n;
            ref.url = trimmed(value.value_or(""));
            ref.target = resolveRef("", ref.url);
            ref.use = row.use;
            ref.context = row.context;
            ref.line = lineOf(n);
            out.push_back(std::move(ref));
        }
    }
}

} // namespace

std::vector<PackageRef> packageReferencesOf(const PackageParts& parts) {
    std::vector<PackageRef> out;
    std::string ns = parts.root ? nsOf(parts.root) : "";
    addRows("metadata", parts.metadata, ns, out);
    addRows("manifest", parts.manifest, ns, out);
    addRows("guide", parts.guide, ns, out);
    return out;
}

} // namespace pagrin
