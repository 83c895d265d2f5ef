// EPUB 3 rules that need the parsed documents: reading order and
// navigation, content markup, fixed layout and media overlays.
#pragma once

#include "documents.h"

namespace pagrin {

void checkContent3(const Package& pkg, const ParsedDocs& docs, Report& report);

} // namespace pagrin
