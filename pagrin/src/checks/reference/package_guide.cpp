// Guide references point into the book like the content's links do, so they
// are judged with the references.
#include "checks/reference/package_guide.h"
#include "base/registry.h"
#include "checks/resource/package_urls.h"

namespace pagrin {

// Takes the guide entries out of the package's references, which also hold URLs from other places.
// An entry must resolve to a manifest item that is a content document.
void checkGuide(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    for (const PackageRef& entry : pkg.refs) {
        if (entry.context != RefContext::PackageGuide) {
            continue;
        }
        const std::string& href = entry.url;
        const Ref& ref = entry.target;
        // The scheme check reports only URLs of kind OtherUri, and the skip below passes over that
        // kind, so an entry never gets both a scheme report and a manifest report.
        if (pkg.major == 3) {
            checkPackageUrlScheme(pkg, ref, entry.line, "guide reference href=\"" + href + "\"",
                                  report);
        }
        if (ref.kind == RefKind::Remote || ref.kind == RefKind::BadRemote ||
            ref.kind == RefKind::OtherUri) {
            continue;
        }
        // Kinds that remain but aren't local, such as a path leading out of the package folder,
        // are given the end iterator and so are reported as no manifest item.
        auto it = ref.kind == RefKind::Local ? pkg.byPath.find(ref.path) : pkg.byPath.end();
        if (it == pkg.byPath.end()) {
            report.add(rules::RefGuide, pkg.argPath, entry.line,
                       "guide reference href=\"" + href + "\" is not a manifest item");
        } else if (!isContentDocument(pkg.items[it->second].mediaType)) {
            report.add(rules::RefGuide, pkg.argPath, entry.line,
                       "guide reference href=\"" + href + "\" points to a " +
                           pkg.items[it->second].mediaType + " file; it must point to XHTML");
        }
    }
}

} // namespace pagrin
