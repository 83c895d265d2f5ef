#pragma once

#include <string_view>

// Position (from 1) of the first occurrence of `pattern` in `subject` at or after `start`,
// or 0. caseFlag 0 folds A-Z only, 1 compares exactly, anything else gives 0. A start
// beyond the end looks only at the last possible position.
int TextPos(std::string_view pattern, std::string_view subject, int start, unsigned char caseFlag);
