/*
 * Reports, for one document the loader tried to parse, either why parsing failed or which ids it
 * repeats.
 */
#include "checks/xml/wellformed.h"
#include "base/limits.h"
#include "base/registry.h"

namespace pagrin {

void checkWellFormed(const Publication& pub, const ParseAttempt& attempt, Report& report) {
    const Package& pkg = pub.pkg;
    // A failed attempt ends here, since the repeated ids below are read from a parsed document,
    // which is looked up by the same item index.
    if (!attempt.wellFormed) {
        reportParseFailure(report, shownPath(pkg, pkg.items[attempt.item].path), attempt.issues,
                           rules::XmlNotWellFormed, "not checked: ");
        return;
    }
    const ParsedDoc* doc = documentOf(pub, attempt.item);
    if (!doc) {
        return; // a media overlay: its ids are its own checks'
    }
    for (const RepeatedId& repeated : doc->repeatedIds) {
        report.add(rules::XmlIdRepeated, shownPath(pkg, pkg.items[attempt.item].path),
                   repeated.line, "id \"" + repeated.id + "\" is used more than once");
    }
}

} // namespace pagrin
