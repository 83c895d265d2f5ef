// What an item is, from its media type and its place in the manifest: the
// questions loading and several check families ask alike.
#include "model/package.h"
#include "base/text.h"
#include "model/fallbacks.h"

namespace pagrin {

// Compares exactly, so a type with capitals or parameters does not match.
bool isContentDocument(const std::string& mediaType) {
    return mediaType == "application/xhtml+xml" || mediaType == "application/x-dtbook+xml" ||
           mediaType == "text/x-oeb1-document" || mediaType == "image/svg+xml";
}

bool isXmlMediaType(const std::string& mediaType) {
    return isContentDocument(mediaType) || mediaType == kNcxMediaType;
}

bool keptWhole(const std::string& mediaType) {
    // The size test keeps the subtraction from wrapping when the type is shorter than the tail.
    auto endsWith = [&](const char* tail) {
        std::string t = tail;
        return mediaType.size() >= t.size() &&
               mediaType.compare(mediaType.size() - t.size(), t.size(), t) == 0;
    };
    return isXmlMediaType(mediaType) || endsWith("+xml") || endsWith("/xml") ||
           mediaType == "text/css" || mediaType == "text/x-oeb1-css";
}

bool hasXmlSyntax(const std::string& mediaType) {
    std::string base = trimmed(mediaType.substr(0, mediaType.find(';')));
    // Something must stand before the four-character ending, so a bare "/xml" is refused.
    return base.size() > 4 && (base.compare(base.size() - 4, 4, "+xml") == 0 ||
                               base.compare(base.size() - 4, 4, "/xml") == 0);
}

std::vector<size_t> navItems(const Package& pkg) {
    std::vector<size_t> navs;
    for (size_t i = 0; i < pkg.items.size(); ++i) {
        if (hasToken(pkg.items[i].properties, "nav")) {
            navs.push_back(i);
        }
    }
    return navs;
}

long remoteItem(const Package& pkg, const std::string& url) {
    // The fragment is cut from `url` only; the item's href is compared as stored. If several
    // remote items share the address, the first in the manifest is returned.
    std::string bare = trimmed(url.substr(0, url.find('#')));
    for (size_t i = 0; i < pkg.items.size(); ++i) {
        if (pkg.items[i].remote && pkg.items[i].href == bare) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

bool reachesContentDocument(const Package& pkg, size_t index) {
    // The walk begins with the item itself, so a content document passes without any fallback.
    return fallbackChainReaches(pkg, static_cast<long>(index),
                                [](const Item& item) { return isContentDocument(item.mediaType); });
}

const PackageRef* packageRow(const Package& pkg, long row) {
    // A row that is not negative must lie within pkg.refs, as the index is not checked. The
    // pointer holds only while the vector is left unchanged.
    return row < 0 ? nullptr : &pkg.refs[static_cast<size_t>(row)];
}

Ref refinedTarget(const Package& pkg, const PackageRef& refines) {
    // A copy, so the row in the reference table keeps its kind and only the caller sees
    // SameDocument.
    Ref ref = refines.target;
    if (ref.kind == RefKind::Local && ref.path == pkg.name) {
        ref.kind = RefKind::SameDocument;
    }
    return ref;
}

bool isReservedPrefix(const std::string& prefix) {
    // Built on the first call and shared by later ones.
    static const std::set<std::string> kReserved = {
        "a11y", "dcterms", "marc", "media", "onix", "rendition", "schema", "xsd", "msv", "prism"};
    return kReserved.count(prefix) > 0;
}

} // namespace pagrin
