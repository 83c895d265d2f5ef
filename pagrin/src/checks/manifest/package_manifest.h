// Manifest rules: what each item must say and name, and where its fallbacks
// lead.
#pragma once

#include "model/documents.h"

namespace pagrin {

// Item by item: id, href and media-type present, the id an XML name used
// once, the href a URL naming a file no other item names (or what the loader
// found it to name instead), no text/html; then that the package has a
// manifest listing items, and that every fallback names an item and no
// fallback chain loops.
void checkManifest(const Publication& pub, Report& report);

} // namespace pagrin
