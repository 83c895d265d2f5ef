#pragma once

#include <string>
#include <vector>

// Quotes one argument so that SplitCommandLine gives it back unchanged: always enclosed in
// double quotes; backslashes are doubled only before a quote, and a quote is written \".
std::string QuoteArgument(const std::string& arg);
// The arguments quoted and joined with one blank.
std::string BuildCommandLine(const std::vector<std::string>& args);
// Splits a command line into arguments by the same rules (blanks and tabs separate, double
// quotes group, 2n backslashes before a quote give n and a grouping quote, 2n+1 give n and
// a literal quote; other backslashes are literal). Newlines inside quotes are kept.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
