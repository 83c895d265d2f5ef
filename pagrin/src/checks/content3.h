// EPUB 3 rules that need the parsed documents: reading order and
// navigation, content markup, fixed layout and media overlays.
#pragma once

#include "model/documents.h"

namespace pagrin {

// `overlays` holds the media overlays that parsed, apart from `docs`: they
// are no content documents.
void checkContent3(const Package& pkg, const ParsedDocs& docs, const ParsedDocs& overlays,
                   Report& report);

} // namespace pagrin
