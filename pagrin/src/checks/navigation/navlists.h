// The EPUB 3 navigation document: that it has a toc, and the shape of its
// toc, page-list and landmarks lists.
#pragma once

#include "model/documents.h"

namespace pagrin {

void checkNavStructure(const Publication& pub, Report& report);

// Whatever the version, a navigation document holds a toc.
void checkNavToc(const Publication& pub, Report& report);

} // namespace pagrin
