/*
 * Declares checkMarkup, which takes a package, its parsed documents and a report.
 */
#pragma once

#include "documents.h"

namespace pagrin {

void checkMarkup(const Package& pkg, const ParsedDocs& docs, Report& report);

} // namespace pagrin
