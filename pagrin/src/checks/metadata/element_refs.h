// Package elements that name an element of a document ("chapter.xhtml#p3"):
// checked once the documents are parsed.
#pragma once

#include "model/documents.h"

namespace pagrin {

void checkElementRefs(const Publication& pub, Report& report);

} // namespace pagrin
