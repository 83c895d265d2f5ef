// Where links may lead in an EPUB 3 book.
#pragma once

#include "model/documents.h"

namespace pagrin {

// Hyperlinks lead to documents of the reading order; non-linear documents
// are reachable through one.
void checkReadingOrder(const Publication& pub, Report& report);

} // namespace pagrin
