// Where a reference of a page or picture leads: a file of the book, an
// element of it, or a place the book may not point to.
#pragma once

#include "model/documents.h"

namespace pagrin {

// `ref` is one of `doc`'s references; `doc` is the parsed `item`.
void checkReference(const Publication& pub, const Item& item, const ParsedDoc& doc,
                    const DocRef& ref, Report& report);

} // namespace pagrin
