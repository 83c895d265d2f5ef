// XHTML content documents of EPUB 3 books: the elements and attributes HTML
// allows where they stand, language attributes, id references, epub:type
// prefixes and SVG references that need a fragment.
#pragma once

#include "model/documents.h"

namespace pagrin {

void checkMarkup(const Publication& pub, Report& report);

// epub:switch and epub:trigger, which readers may ignore; for every walk of a
// document that meets them, `file` as the user knows it.
void checkDeprecatedElement(const std::string& file, xmlNodePtr n, Report& report);

} // namespace pagrin
