// The one walk of a content document against the markup schema
// (model/schema/markup_schema.h): each element where its parent's content
// model allows it, what it holds, what may not stand inside it, the
// attributes it takes and the form of their values, and the rules of EPUB,
// microdata and ARIA that tie elements and attributes together. Every
// problem names its rule, the element or attribute, and the line.
#pragma once

#include "model/documents.h"

namespace pagrin {

// An XHTML or SVG document (a page, or an SVG picture), a media overlay or
// an NCX.
void checkContentModel(const Package& pkg, const Item& item, const ParsedDoc& parsed,
                       Report& report);

} // namespace pagrin
