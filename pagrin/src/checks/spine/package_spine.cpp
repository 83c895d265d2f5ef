// The spine's rules for every package version; the 3.0 attributes are in
// package_spine3.cpp.
#include "checks/spine/package_spine.h"
#include "base/registry.h"
#include "base/text.h"

#include <map>

namespace pagrin {

namespace {

void checkItemrefTarget(const Package& pkg, const SpineRef& ref, size_t index, Report& report) {
    const std::string& idref = ref.idref;
    const Item& target = pkg.items[index];
    // A remote target gets this report alone; its media type is not looked at. Other targets may
    // be of a foreign type as long as their fallbacks lead to a content document.
    if (target.remote) {
        // Only audio, video and fonts may stay on the network, and a
        // reader must be able to open every page of the book offline.
        report.add(rules::SpineItemType, pkg.argPath, ref.line,
                   "itemref \"" + idref + "\" is the remote resource \"" + target.href +
                       "\"; the pages of the reading order must be files of the book");
    } else if (!reachesContentDocument(pkg, index)) {
        report.add(rules::SpineItemType, pkg.argPath, ref.line,
                   "itemref \"" + idref + "\" is a " + target.mediaType +
                       " file; the spine takes XHTML (or an item with a fallback to XHTML)");
    }
}

} // namespace

void checkSpine(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    if (!pkg.hasSpine) {
        report.add(rules::SpineEmpty, pkg.argPath, 0,
                   "the package has no <spine>, so readers would not know the "
                   "reading order");
        return;
    }
    std::map<std::string, long> seen;
    for (const SpineRef& ref : pkg.spineRefs) {
        const std::string& idref = ref.idref;
        if (idref.empty()) {
            report.add(rules::SpineIdref, pkg.argPath, ref.line, "<itemref> has no idref");
            continue;
        }
        auto [it, fresh] = seen.emplace(idref, ref.line);
        if (!fresh) {
            report.add(rules::SpineRepeated, pkg.argPath, ref.line,
                       "itemref \"" + idref + "\" repeats the one on line " +
                           std::to_string(it->second) + "; each item may appear once in the spine");
            continue;
        }
        // This follows the repeat test, so an unknown idref listed twice is reported once as
        // unknown and once as repeated.
        auto item = pkg.byId.find(idref);
        if (item == pkg.byId.end()) {
            report.add(rules::SpineIdref, pkg.argPath, ref.line,
                       "itemref idref=\"" + idref + "\" names no manifest item");
            continue;
        }
        checkItemrefTarget(pkg, ref, item->second, report);
    }
    // seen also holds idrefs that name no manifest item, so a spine of unresolved entries is not
    // called empty as well.
    if (seen.empty()) {
        report.add(rules::SpineEmpty, pkg.argPath, pkg.spineLine, "the spine lists no itemref");
    }
}

void checkPageMap(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    if (!pkg.hasSpine || pkg.major != 2) {
        return;
    }
    const std::optional<std::string>& pageMap = pkg.pageMap;
    // One attribute can get both reports: this one when its value names no item, and the next
    // whenever it is present, even if the item exists.
    if (pageMap && !pkg.byId.count(trimmed(*pageMap))) {
        report.add(rules::SpinePageMap, pkg.argPath, pkg.spineLine,
                   "spine page-map=\"" + trimmed(*pageMap) +
                       "\" names no manifest item; readers will ignore it");
    }
    if (pageMap) {
        report.add(rules::SpinePageMap, pkg.argPath, pkg.spineLine,
                   "spine page-map is an extension only some readers use; epubcheck 4.x "
                   "reports it as an error");
    }
}

} // namespace pagrin
