/*
 * Defines checkMarkup with an empty body: it reads no argument and reports nothing.
 */
#include "markup.h"

namespace pagrin {

void checkMarkup(const Package&, const ParsedDocs&, Report&) {}

} // namespace pagrin
