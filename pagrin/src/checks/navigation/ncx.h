// The NCX table of contents of an OPF 2.0 book (kept by many EPUB 3 books
// for older readers).
#pragma once

#include "model/documents.h"

namespace pagrin {

// The ids of an NCX, judged with the parse problems of the documents so
// that their lines stand in the order of parsing (checks/families.cpp).
void checkNcxIds(const Package& pkg, const Item& item, const ParsedDoc& doc, Report& report);

// Its root, its uid, its page targets and where its entries lead.
void checkNcx(const Publication& pub, Report& report);

} // namespace pagrin
