// Media overlays: the SMIL documents that synchronise narration with the
// text, and the package metadata that goes with them.
#pragma once

#include "model/documents.h"

namespace pagrin {

// `overlays`: the media overlays that parsed as well-formed XML, by manifest
// index; the loading step has reported the others.
void checkOverlays(const Package& pkg, const ParsedDocs& docs, const ParsedDocs& overlays,
                   Report& report);

} // namespace pagrin
