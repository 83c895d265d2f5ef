/*
 * Reports references that lack a needed fragment and gathers constructs that are told once for a
 * whole package. One CompatNotes object has to live across the documents: noteDocument is called
 * for each, and reportNotes after the last. The script finding goes out at its first sighting,
 * while the hgroup one waits, as its message counts files.
 */
#include "checks/markup/compat.h"

#include "base/registry.h"

namespace pagrin {

void checkUseFragment(const Package& pkg, const Item& item, const DocRef& ref, Report& report) {
    if (ref.needsFragment && pkg.major == 3 && ref.url.find('#') == std::string::npos) {
        report.add(rules::MarkupSvgUse, shownPath(pkg, item.path), lineOf(ref.node),
                   ref.where + " \"" + ref.url +
                       "\" must point to an element: add #id of the element to draw");
    }
}

void CompatNotes::noteDocument(const Item& item, const ParsedDoc& doc, Report& report) {
    forEachElement(doc.doc.root(), [&](xmlNodePtr n) {
        if (nsOf(n) == kXhtmlNs) {
            noteElement(item, n, localName(n), report);
        }
    });
}

void CompatNotes::noteElement(const Item& item, xmlNodePtr n, const std::string& name,
                              Report& report) {
    if (name == "script" && pkg_.major == 2 && !scriptWarned_) {
        scriptWarned_ = true;
        report.add(rules::MarkupEpub2Script, shownPath(pkg_, item.path), lineOf(n),
                   "<script> in an OPF 2.0 book: EPUB 2 readers ignore scripts and "
                   "epubcheck 4.x reports them as errors");
    }
    if (name == "p" && n->parent && localName(n->parent) == "hgroup" &&
        nsOf(n->parent) == kXhtmlNs) {
        // True just for the first such p of the first file: a repeat within one file inserts
        // nothing, and a second file makes the size 2.
        if (hgroupFiles_.insert(item.path).second && hgroupFiles_.size() == 1) {
            hgroupFirst_ = {shownPath(pkg_, item.path), lineOf(n)};
        }
    }
}

void CompatNotes::reportNotes(Report& report) const {
    if (!hgroupFiles_.empty()) {
        // The first file is given as the finding's own place, so three files read "and in 2 more
        // files".
        size_t more = hgroupFiles_.size() - 1;
        std::string others = more ? " (and in " + std::to_string(more) + " more files)" : "";
        report.add(rules::MarkupHgroup, hgroupFirst_.first, hgroupFirst_.second,
                   "<p> inside <hgroup>" + others +
                       " is valid HTML since 2022, but epubcheck 4.x still reports it as an "
                       "error");
    }
}

} // namespace pagrin
