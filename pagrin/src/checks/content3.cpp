/*
 * Runs the EPUB 3 checks on the parsed documents one after another, all adding to the same report;
 * only the last of them is given the media overlays.
 */
#include "checks/content3.h"
#include "checks/layout/layout.h"
#include "checks/markup/markup.h"
#include "checks/navigation/navlists.h"
#include "checks/overlay/overlays.h"
#include "checks/readingorder/readingorder.h"

namespace pagrin {

void checkContent3(const Package& pkg, const ParsedDocs& docs, const ParsedDocs& overlays,
                   Report& report) {
    checkReadingOrder(pkg, docs, report);
    checkNavStructure(pkg, docs, report);
    checkMarkup(pkg, docs, report);
    checkLayout(pkg, docs, report);
    checkOverlays(pkg, docs, overlays, report);
}

} // namespace pagrin
