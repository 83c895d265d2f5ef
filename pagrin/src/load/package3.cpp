// The order in which the 3.0 rules of the package document run, and the
// parts of them that belong to reading: the package's own attributes and the
// files its links name.
#include "load/package3.h"
#include "base/registry.h"
#include "model/documents.h"

namespace pagrin {

void Package3::run(const PackageParts& parts) {
    for (const PackageRef& ref : pkg_.refs) {
        if (ref.context == RefContext::PackageLink || ref.context == RefContext::PackageRefines) {
            refs_.emplace(std::pair{ref.node, ref.context}, &ref);
        }
    }
    readPrefixes(parts.root);
    checkDir(parts.root);
    forEachElement(parts.root, [&](xmlNodePtr n) {
        if (auto id = attr(n, "id")) {
            ids_.insert(trimmed(*id));
        }
    });
    for (xmlNodePtr n : childElements(parts.metadata)) {
        if (nsOf(n) == kOpfNs && localName(n) == "meta") {
            checkMeta(n);
        } else if (nsOf(n) == kOpfNs && localName(n) == "link") {
            if (checkLink(n)) {
                findLinkedFile(*refOf(n, RefContext::PackageLink));
            }
        } else if (nsOf(n) == kDcNs) {
            checkDublinCore(n);
        }
    }
    checkRefinements(parts.root, parts.metadata);
    checkLanguages(parts.root);
    checkOverlayAttributes(parts.manifest);
    checkSpine(parts.spine);
}

void Package3::checkDir(xmlNodePtr root) {
    if (auto dir = attr(root, "dir")) {
        std::string v = trimmed(*dir);
        if (v != "ltr" && v != "rtl" && v != "auto") {
            add(rules::PackageDir, lineOf(root), "dir=\"" + v + "\" must be ltr, rtl or auto");
        }
    }
}

// A link to a file of the book that the manifest does not list: the file must
// at least exist.
void Package3::findLinkedFile(const PackageRef& link) {
    const std::string& href = link.url;
    const Ref& ref = link.target;
    UniqueFd fd;
    FileIdentity identity;
    std::string why;
    if (openInside(pkg_.folder.get(), ref.path, fd, identity, why) != ReadResult::Ok) {
        add(rules::MissingFile, link.line,
            "<link href=\"" + href + "\">: the file \"" + ref.path + "\" does not exist");
    }
}

const PackageRef* Package3::refOf(xmlNodePtr n, RefContext context) const {
    auto it = refs_.find({n, context});
    return it == refs_.end() ? nullptr : it->second;
}

void checkPackage3(Package& pkg, const PackageParts& parts, Report& report) {
    Package3(pkg, report).run(parts);
}

} // namespace pagrin
