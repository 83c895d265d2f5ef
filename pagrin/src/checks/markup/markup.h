// XHTML content documents of EPUB 3 books: the elements and attributes HTML
// allows where they stand, language attributes, id references, epub:type
// prefixes, SVG references that need a fragment, and the document type
// declarations XML files may carry.
#pragma once

#include "model/documents.h"

namespace pagrin {

void checkMarkup(const Package& pkg, const ParsedDocs& docs, Report& report);

} // namespace pagrin
