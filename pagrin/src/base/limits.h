// The bounds Pagrin sets on what it reads and parses. Package content is
// hostile input, so every bound that is reached is told, never a silent cut.
#pragma once

#include "base/report.h"
#include "base/xml.h"

#include <string>

namespace pagrin {

struct Rule;

// The issues of a document that did not parse: a bound reached as limit-xml,
// a fault of form under `notWellFormed`. `unread` opens the message of a
// bound and says what is left unchecked ("not checked: ").
void reportParseFailure(Report& report, const std::string& file,
                        const std::vector<XmlIssue>& issues, const Rule& notWellFormed,
                        const std::string& unread);

// CSS nested deeper than the scan reads.
void reportTooDeep(Report& report, const std::string& file, long line, std::string message);

// A file larger than what Pagrin reads or parses.
void reportTooLarge(Report& report, const std::string& file, long line, std::string message);

} // namespace pagrin
