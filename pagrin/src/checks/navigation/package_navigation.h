// Navigation rules of the package document: the NCX the 2.0 spine names and
// the one navigation document of 3.0.
#pragma once

#include "model/documents.h"

namespace pagrin {

// spine@toc names the NCX; a 2.0 package needs it.
void checkNcxToc(const Publication& pub, Report& report);

// A 3.0 package has exactly one properties="nav" item, and it is XHTML.
void checkNavDocument(const Publication& pub, Report& report);

} // namespace pagrin
