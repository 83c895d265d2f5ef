#pragma once

#include "documents.h"

namespace pagrin {

void checkOverlays(const Package& pkg, const ParsedDocs& docs, Report& report);

} // namespace pagrin
