// Reads the documents of a package into trees: the pages, the overlays and
// every other XML document, and the SVG pictures that the checks will read.
#pragma once

#include "load/package.h"
#include "model/documents.h"

namespace pagrin {

// Checks whose problem lines stand beside a document's parse problems: run on
// each document as soon as it is parsed.
using ParsedHook = void (*)(const Package& pkg, const Item& item, const ParsedDoc& doc,
                            Report& report);

// Parses what `pub.pkg` holds into `pub`, reporting documents that are not
// well-formed; the trees of `early` are taken as they are. The checks read
// only what this parsed.
void parseDocuments(Publication& pub, Report& report, ParsedHook onParsed, EarlyParsed early = {});

} // namespace pagrin
