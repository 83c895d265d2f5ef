// Reads the documents of a package into trees: the pages, the overlays and
// every other XML document, and the SVG pictures that the checks will read.
#pragma once

#include "load/package.h"
#include "model/documents.h"

namespace pagrin {

// Parses what `pub.pkg` holds into `pub`, recording in `pub.parsed` every
// document it tried, with the issues of those that are not well-formed; the
// trees of `early` are taken as they are. The checks read only what this
// parsed.
void parseDocuments(Publication& pub, EarlyParsed early = {});

} // namespace pagrin
