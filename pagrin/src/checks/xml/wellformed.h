// The XML documents of the book as the loader parsed them: well-formed, and
// no id given to two elements.
#pragma once

#include "model/documents.h"

namespace pagrin {

// One document the loader tried: what kept it from parsing, or the ids it
// repeats.
void checkWellFormed(const Publication& pub, const ParseAttempt& attempt, Report& report);

} // namespace pagrin
