// The package document's own URLs, checked as the content's are: the rules of
// the resource family, wherever in the package the URL stands.
#include "checks/resource/package_urls.h"
#include "base/registry.h"
#include "model/mediatypes.h"

namespace pagrin {

namespace {

// The rule a URL of this scheme breaks wherever it stands in the package
// document, nullptr when the scheme may stand there.
const Rule* packageSchemeRule(const std::string& scheme) {
    if (scheme == "data") {
        return &rules::ResourceDataUrlPackage;
    }
    return scheme == "file" ? &rules::ResourceFileUrl : nullptr;
}

} // namespace

void checkPackageUrlScheme(const Package& pkg, const Ref& ref, long line, const std::string& named,
                           Report& report) {
    if (ref.kind != RefKind::OtherUri) {
        return;
    }
    if (const Rule* rule = packageSchemeRule(ref.scheme)) {
        report.add(*rule, pkg.argPath, line,
                   named + ": a " + ref.scheme + ": URL may not stand in the package document");
    }
}

void checkRemoteLink(const Package& pkg, const PackageRef& link, Report& report) {
    long target = remoteItem(pkg, link.url);
    if (target >= 0 && !mayBeRemote(pkg.items[target].mediaType)) {
        const Item& item = pkg.items[target];
        report.add(rules::ResourceRemote, pkg.argPath, link.line,
                   "<link href=\"" + link.url + "\"> names the remote manifest item \"" + item.id +
                       "\", a " + item.mediaType +
                       " file; only audio, video and fonts may be remote resources of the book");
    }
}

} // namespace pagrin
