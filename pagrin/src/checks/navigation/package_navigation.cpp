// What the package says about its tables of contents; the documents
// themselves are checked with the content.
#include "checks/navigation/package_navigation.h"
#include "base/registry.h"

namespace pagrin {

// Three cases exclude each other. A toc that is given must name an NCX, whatever the version. A
// missing one is an error in a 2.0 package that is not legacy, but in a 3.0 package only if the
// manifest lists an NCX. Without a spine a missing toc is not reported.
void checkNcxToc(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    const std::string& toc = pkg.spineToc;
    if (!toc.empty()) {
        auto it = pkg.byId.find(toc);
        if (it == pkg.byId.end()) {
            report.add(rules::NavNcxToc, pkg.argPath, pkg.spineLine,
                       "spine toc=\"" + toc + "\" names no manifest item");
        } else if (pkg.items[it->second].mediaType != kNcxMediaType) {
            report.add(rules::NavNcxToc, pkg.argPath, pkg.spineLine,
                       "spine toc=\"" + toc + "\" names a " + pkg.items[it->second].mediaType +
                           " item; it must name the NCX (" + kNcxMediaType + ")");
        }
    } else if (pkg.major == 2 && !pkg.legacy && pkg.hasSpine) {
        report.add(rules::NavNcxToc, pkg.argPath, pkg.spineLine,
                   "the spine has no toc attribute naming the NCX table of contents");
    } else if (pkg.major == 3 && pkg.hasSpine) {
        // A 3.0 package may keep an NCX for older readers, which find it only
        // through the spine's toc.
        for (const Item& item : pkg.items) {
            if (item.mediaType == kNcxMediaType) {
                report.add(rules::NavNcxToc, pkg.argPath, pkg.spineLine,
                           "the manifest lists the NCX \"" + item.id +
                               "\", but the spine has no toc attribute naming it");
                // One message is enough even if the manifest lists several NCX items, since the
                // fault lies with the one spine.
                break;
            }
        }
    }
}

void checkNavDocument(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    if (pkg.major != 3) {
        return;
    }
    std::vector<size_t> navs = navItems(pkg);
    if (navs.empty()) {
        report.add(rules::NavDocument, pkg.argPath, 0,
                   "no manifest item has properties=\"nav\"; a 3.0 package needs one "
                   "navigation document");
        return;
    }
    // Starts at 1 because the first nav item is accepted. With three of them, the second and third
    // each get a message on their own line.
    for (size_t k = 1; k < navs.size(); ++k) {
        report.add(rules::NavDocument, pkg.argPath, pkg.items[navs[k]].line,
                   "item \"" + pkg.items[navs[k]].id +
                       "\" is a second properties=\"nav\" item; only one is allowed");
    }
    const Item& nav = pkg.items[navs[0]];
    // The media type is judged only when there is a single nav item; with several, the messages
    // above already say that the choice is unclear.
    if (navs.size() == 1 && nav.mediaType != "application/xhtml+xml") {
        report.add(rules::NavDocument, pkg.argPath, nav.line,
                   "the navigation document \"" + nav.id + "\" must be application/xhtml+xml");
    }
}

} // namespace pagrin
