// The required metadata of every package version; the 3.0 vocabulary rules
// are in package_metadata3.cpp.
#include "checks/metadata/package_metadata.h"
#include "base/registry.h"

namespace pagrin {

namespace {

// The pointers lead into pkg.metaEntries, so they hold only while that list is left unchanged.
struct RequiredMetadata {
    std::vector<const MetaEntry*> titles, identifiers, languages, modified;
};

// Gathers entries in the order of the package, empty ones included, so that the callers can tell
// an empty element from an absent one.
RequiredMetadata findRequired(const Package& pkg) {
    RequiredMetadata found;
    for (const MetaEntry& entry : pkg.metaEntries) {
        if (entry.kind == MetaKind::DublinCore && entry.name == "title") {
            found.titles.push_back(&entry);
        } else if (entry.kind == MetaKind::DublinCore && entry.name == "identifier") {
            found.identifiers.push_back(&entry);
        } else if (entry.kind == MetaKind::DublinCore && entry.name == "language") {
            found.languages.push_back(&entry);
        } else if (entry.kind == MetaKind::Meta && entry.propertyForm &&
                   entry.property == "dcterms:modified") {
            found.modified.push_back(&entry);
        }
    }
    return found;
}

// An empty element is reported at its own line, even when a filled one stands beside it. With no
// element at all there is no such line, so the single report goes to <metadata>.
void requireText(const Package& pkg, const std::vector<const MetaEntry*>& found, const char* what,
                 Report& report) {
    for (const MetaEntry* entry : found) {
        if (entry->value.empty()) {
            report.add(rules::MetadataRequired, pkg.argPath, entry->line,
                       std::string("<") + what + "> is empty");
        }
    }
    if (found.empty()) {
        report.add(rules::MetadataRequired, pkg.argPath, pkg.metadataLine,
                   std::string("<metadata> has no <") + what + ">");
    }
}

void checkUniqueIdentifier(const Package& pkg, const std::vector<const MetaEntry*>& identifiers,
                           Report& report) {
    const std::string& uid = pkg.uniqueIdentifierRef;
    // An absent attribute and an empty one are treated alike. Returning here avoids a second
    // report about an id that matches nothing.
    if (uid.empty()) {
        report.add(rules::MetadataUniqueIdentifier, pkg.argPath, pkg.packageLine,
                   "<package> has no unique-identifier attribute naming the book's dc:identifier");
        return;
    }
    // One match is enough, and the ids are compared exactly.
    for (const MetaEntry* entry : identifiers) {
        if (entry->id == uid) {
            return;
        }
    }
    report.add(rules::MetadataUniqueIdentifier, pkg.argPath, pkg.packageLine,
               "unique-identifier=\"" + uid + "\" does not match the id of any <dc:identifier>");
}

} // namespace

void checkMetadata(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    // Without <metadata> each later check would only repeat that something is absent, so this one
    // report stands for them all.
    if (!pkg.hasMetadata) {
        report.add(rules::MetadataMissing, pkg.argPath, pkg.packageLine,
                   "the package has no <metadata>");
        return;
    }
    RequiredMetadata found = findRequired(pkg);
    requireText(pkg, found.titles, "dc:title", report);
    requireText(pkg, found.identifiers, "dc:identifier", report);
    requireText(pkg, found.languages, "dc:language", report);
    checkUniqueIdentifier(pkg, found.identifiers, report);
    if (pkg.major != 3) {
        return;
    }
    if (found.modified.empty()) {
        report.add(rules::MetadataModified, pkg.argPath, pkg.metadataLine,
                   "a 3.0 package needs <meta property=\"dcterms:modified\">, e.g. "
                   "2024-01-31T12:00:00Z");
    } else if (found.modified.size() > 1) {
        // Points at the second entry, the first one too many; three entries still give one report.
        report.add(rules::MetadataModified, pkg.argPath, found.modified[1]->line,
                   "<meta property=\"dcterms:modified\"> appears more than once");
    }
}

} // namespace pagrin
