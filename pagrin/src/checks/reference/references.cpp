/*
 * Judges one reference of a parsed document by the kind its URL resolved to. Kinds that don't lead
 * to another file of the book are settled in the switch, and each of them returns there. Only
 * local references go on to the manifest lookup and then to the fragment check, which needs the
 * target document's ids. Each reference gets at most one report.
 */
#include "checks/reference/references.h"

#include "base/registry.h"

namespace pagrin {

void checkReference(const Publication& pub, const Item& item, const ParsedDoc& doc,
                    const DocRef& docRef, Report& report) {
    const Package& pkg = pub.pkg;
    const std::string& value = docRef.url;
    std::string file = shownPath(pkg, item.path);
    long line = lineOf(docRef.node);
    // Exempt references are treated like hyperlinks here: they load nothing into the page, so a
    // remote target needs no manifest entry.
    bool hyperlink = docRef.use == RefUse::Hyperlink || docRef.use == RefUse::Exempt;
    const Ref& ref = docRef.resolved;
    std::string where = docRef.where + " reference \"" + value + "\"";
    switch (ref.kind) {
    case RefKind::OtherUri:
        return;
    case RefKind::BadRemote:
        if (!hyperlink) {
            report.add(rules::RefBadUrl, file, line,
                       where + " is no web address (http://host/...) and no file of the book");
        }
        return;
    case RefKind::Remote:
        if (!hyperlink) {
            // A negative target means no manifest item matched; a declared remote resource passes
            // at this point.
            if (docRef.target < 0) {
                report.add(rules::RefRemoteUndeclared, file, line,
                           where + " loads a remote resource that is not declared in the "
                                   "manifest; include the file in the book instead");
            }
        }
        return;
    case RefKind::Absolute:
    case RefKind::Escapes:
        report.add(rules::RefOutside, file, line, where + " leads outside the package folder");
        return;
    case RefKind::SameDocument:
        // A fragment that isn't an element fragment names no id, so it isn't looked up.
        if (!ref.fragment.empty() && isElementFragment(ref.fragment) &&
            !doc.ids.count(ref.fragment)) {
            report.add(rules::RefFragment, file, line,
                       where + ": this file has no id \"" + ref.fragment + "\"");
        }
        return;
    case RefKind::Local:
        break;
    }
    // Must come before the manifest test, which a link to the package document could fail. The
    // rfind from position 0 is a prefix test: "epubcfi(/6/4)" matches, "x-epubcfi(" doesn't.
    if (ref.path == pkg.name && ref.fragment.rfind("epubcfi(", 0) == 0) {
        return; // a position in the book, counted from its package document
    }
    if (docRef.target < 0) {
        report.add(rules::RefNotInManifest, file, line,
                   where + ": \"" + ref.path +
                       "\" is not in the manifest, so it would be missing from the book");
        return;
    }
    if (ref.fragment.empty() || !isElementFragment(ref.fragment)) {
        return;
    }
    const ParsedDoc* other = documentOf(pub, static_cast<size_t>(docRef.target));
    // Without a parsed target there are no ids to compare with, so the fragment is left unjudged.
    if (other && !other->ids.count(ref.fragment)) {
        report.add(rules::RefFragment, file, line,
                   where + ": \"" + ref.path + "\" has no id \"" + ref.fragment + "\"");
    }
}

} // namespace pagrin
