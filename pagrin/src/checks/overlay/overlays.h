// Media overlays: the SMIL documents that synchronise narration with the
// text, and the package metadata that goes with them.
#pragma once

#include "model/documents.h"

namespace pagrin {

// The media overlays that parsed as well-formed XML (pub.overlays), and
// what the package says of them.
void checkOverlays(const Publication& pub, Report& report);

} // namespace pagrin
