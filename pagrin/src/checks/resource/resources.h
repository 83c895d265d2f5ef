// What the content documents and style sheets load, judged against what an
// EPUB 3 reader must support: core media types and fallbacks, remote and
// data: resources, the real bytes of images. The same one walk of every
// document gathers what the manifest properties must announce (scripts,
// MathML, SVG, switches, remote resources) and hands the style sheets and
// their url()s to the style sheet checks.
#pragma once

#include "model/documents.h"

namespace pagrin {

// Walks the parsed pages and pictures of `pub` and its style sheets.
void checkResources(const Publication& pub, Report& report);

} // namespace pagrin
