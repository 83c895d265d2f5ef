/*
 * Defines checkOverlays with an empty body, leaving the report untouched.
 */
#include "overlays.h"

namespace pagrin {

void checkOverlays(const Package&, const ParsedDocs&, Report&) {}

} // namespace pagrin
