// The manifest's own rules, apart from the reading of its items (load/) and
// from what their content must be (the content families).
#include "checks/manifest/package_manifest.h"
#include "base/registry.h"
#include "base/text.h"

#include <cctype>
#include <set>
#include <string_view>

namespace pagrin {

void checkItemAttributes(const Package& pkg, const Item& item, const std::string& label,
                         Report& report) {
    std::string missing;
    for (auto [value, name] :
         {std::pair{&item.id, "id"}, {&item.href, "href"}, {&item.mediaType, "media-type"}}) {
        if (value->empty()) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    if (!missing.empty()) {
        report.add(rules::ManifestItemAttributes, pkg.argPath, item.line,
                   label + " lacks " + missing);
    }
    if (item.id.empty()) {
        return;
    }
    if (!isNcName(item.id)) {
        report.add(rules::ManifestId, pkg.argPath, item.line,
                   "id \"" + item.id + "\" is not a valid XML name (no colons or spaces)");
    }
    auto first = pkg.byId.find(item.id);
    if (first != pkg.byId.end()) {
        report.add(rules::ManifestId, pkg.argPath, item.line,
                   "id \"" + item.id + "\" is already used on line " +
                       std::to_string(pkg.items[first->second].line));
    }
}

namespace {

// The first character a valid URL string cannot hold as it is (outside the
// URL code points, or a '%' that starts no percent-encoded byte), or npos.
// The backslash has its own rule, for file names.
size_t firstOutsideUrl(std::string_view url) {
    for (size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        bool hex2 = i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(url[i + 2]));
        if (c <= 0x20 || c == 0x7f ||
            std::string_view("\"<>^`{|}[]").find(url[i]) != std::string_view::npos ||
            (c == '%' && !hex2)) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

bool checkItemNamesFile(const Package& pkg, const Item& item, const Ref& ref,
                        const std::string& label, Report& report) {
    std::string named = label + " href \"" + item.href + "\"";
    if (ref.kind == RefKind::SameDocument) {
        report.add(rules::ManifestHref, pkg.argPath, item.line, named + " names no file");
        return false;
    }
    if (!ref.fragment.empty() || item.href.find('#') != std::string::npos) {
        report.add(rules::ManifestHref, pkg.argPath, item.line,
                   named + " must name a file, without #fragment");
        return false;
    }
    std::string href = trimmed(item.href);
    if (size_t bad = firstOutsideUrl(href); bad != std::string::npos) {
        std::string what = href[bad] == ' ' ? "a space" : "'" + href.substr(bad, 1) + "'";
        report.add(rules::ManifestHref, pkg.argPath, item.line,
                   named + " is not a valid URL: " + what + " must be percent-encoded");
    }
    return true;
}

bool checkItemListedOnce(const Package& pkg, const Item& item, const std::string& label,
                         Report& report) {
    if (item.path == pkg.name) {
        report.add(rules::ManifestSelf, pkg.argPath, item.line,
                   label + " lists the package file itself");
        return false;
    }
    auto first = pkg.byPath.find(item.path);
    if (first != pkg.byPath.end()) {
        report.add(rules::ManifestDuplicate, pkg.argPath, item.line,
                   label + " names the file \"" + item.path + "\", already listed on line " +
                       std::to_string(pkg.items[first->second].line));
        return false;
    }
    return true;
}

void checkItemHtmlType(const Package& pkg, const Item& item, const std::string& label,
                       Report& report) {
    if (item.mediaType != "text/html") {
        return;
    }
    if (pkg.legacy) {
        report.add(rules::ManifestHtmlType, pkg.argPath, item.line,
                   label + " has media-type text/html; it is packed as "
                           "application/xhtml+xml and must be well-formed XML");
    } else if (pkg.major == 2) {
        report.add(rules::ManifestHtmlType, pkg.argPath, item.line,
                   label + " has media-type text/html; XHTML files should be declared "
                           "application/xhtml+xml");
    }
}

void checkManifestListsItems(const Package& pkg, xmlNodePtr manifest, Report& report) {
    if (!manifest) {
        report.add(rules::ManifestEmpty, pkg.argPath, 0, "the package has no <manifest>");
    } else if (pkg.items.empty()) {
        report.add(rules::ManifestEmpty, pkg.argPath, lineOf(manifest),
                   "the manifest lists no items");
    }
}

void checkFallbacks(const Package& pkg, Report& report) {
    for (const Item& item : pkg.items) {
        for (const std::string* target : {&item.fallback, &item.fallbackStyle}) {
            if (!target->empty() && !pkg.byId.count(*target)) {
                report.add(rules::ManifestFallback, pkg.argPath, item.line,
                           "item \"" + item.id + "\" falls back to \"" + *target +
                               "\", which is not a manifest id");
            }
        }
        // A chain that comes back on itself never reaches something readable.
        std::set<std::string> seen{item.id};
        std::string next = item.fallback;
        while (!next.empty() && pkg.byId.count(next)) {
            if (!seen.insert(next).second) {
                report.add(rules::ManifestFallback, pkg.argPath, item.line,
                           "the fallback chain of item \"" + item.id + "\" loops back on itself");
                break;
            }
            next = pkg.items[pkg.byId.at(next)].fallback;
        }
    }
}

} // namespace pagrin
