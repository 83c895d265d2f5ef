// The shape of an EPUB 3 navigation document: its toc, page-list and
// landmarks lists.
#pragma once

#include "model/documents.h"

namespace pagrin {

void checkNavStructure(const Package& pkg, const ParsedDocs& docs, Report& report);

} // namespace pagrin
