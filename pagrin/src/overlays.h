// Media overlays: the SMIL documents that synchronise narration with the
// text, and the package metadata that goes with them.
#pragma once

#include "documents.h"

namespace pagrin {

void checkOverlays(const Package& pkg, const ParsedDocs& docs, Report& report);

} // namespace pagrin
