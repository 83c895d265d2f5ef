/*
 * Runs the EPUB 3 content checks one after another over the same parsed documents and one report;
 * the overlay check alone also takes the overlays.
 */
#include "content3.h"
#include "layout.h"
#include "markup.h"
#include "navlists.h"
#include "overlays.h"
#include "readingorder.h"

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
