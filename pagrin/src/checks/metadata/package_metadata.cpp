// The required metadata of every package version; the 3.0 vocabulary rules
// are in package_metadata3.cpp.
#include "checks/metadata/package_metadata.h"
#include "base/registry.h"

namespace pagrin {

namespace {

struct RequiredMetadata {
    std::vector<xmlNodePtr> titles, identifiers, languages, modified;
};

// The old Open eBook form wraps the elements in <dc-metadata>; searching the
// whole subtree covers it.
RequiredMetadata findRequired(const Package& pkg, const std::string& packageNs,
                              xmlNodePtr metadata) {
    RequiredMetadata found;
    forEachElement(metadata, [&](xmlNodePtr n) {
        std::string name = dublinCoreName(pkg, n);
        if (name == "title") {
            found.titles.push_back(n);
        } else if (name == "identifier") {
            found.identifiers.push_back(n);
        } else if (name == "language") {
            found.languages.push_back(n);
        } else if (name.empty() && nsOf(n) == packageNs && localName(n) == "meta") {
            auto property = attr(n, "property");
            if (property && trimmed(*property) == "dcterms:modified") {
                found.modified.push_back(n);
            }
        }
    });
    return found;
}

void requireText(const Package& pkg, xmlNodePtr metadata, const std::vector<xmlNodePtr>& found,
                 const char* what, Report& report) {
    for (xmlNodePtr n : found) {
        if (trimmed(textOf(n)).empty()) {
            report.add(rules::MetadataRequired, pkg.argPath, lineOf(n),
                       std::string("<") + what + "> is empty");
        }
    }
    if (found.empty()) {
        report.add(rules::MetadataRequired, pkg.argPath, lineOf(metadata),
                   std::string("<metadata> has no <") + what + ">");
    }
}

void checkUniqueIdentifier(const Package& pkg, xmlNodePtr root,
                           const std::vector<xmlNodePtr>& identifiers, Report& report) {
    auto uid = attr(root, "unique-identifier");
    if (!uid || trimmed(*uid).empty()) {
        report.add(rules::MetadataUniqueIdentifier, pkg.argPath, lineOf(root),
                   "<package> has no unique-identifier attribute naming the book's dc:identifier");
        return;
    }
    for (xmlNodePtr n : identifiers) {
        auto id = attr(n, "id");
        if (id && trimmed(*id) == trimmed(*uid)) {
            return;
        }
    }
    report.add(rules::MetadataUniqueIdentifier, pkg.argPath, lineOf(root),
               "unique-identifier=\"" + trimmed(*uid) +
                   "\" does not match the id of any <dc:identifier>");
}

} // namespace

void checkMetadata(const Package& pkg, xmlNodePtr root, xmlNodePtr metadata, Report& report) {
    if (!metadata) {
        report.add(rules::MetadataMissing, pkg.argPath, lineOf(root),
                   "the package has no <metadata>");
        return;
    }
    RequiredMetadata found = findRequired(pkg, nsOf(root), metadata);
    requireText(pkg, metadata, found.titles, "dc:title", report);
    requireText(pkg, metadata, found.identifiers, "dc:identifier", report);
    requireText(pkg, metadata, found.languages, "dc:language", report);
    checkUniqueIdentifier(pkg, root, found.identifiers, report);
    if (pkg.major != 3) {
        return;
    }
    if (found.modified.empty()) {
        report.add(rules::MetadataModified, pkg.argPath, lineOf(metadata),
                   "a 3.0 package needs <meta property=\"dcterms:modified\">, e.g. "
                   "2024-01-31T12:00:00Z");
    } else if (found.modified.size() > 1) {
        report.add(rules::MetadataModified, pkg.argPath, lineOf(found.modified[1]),
                   "<meta property=\"dcterms:modified\"> appears more than once");
    }
}

} // namespace pagrin
