// The forms of values that markup writes as text: URLs (the URL Standard's
// "URL writing"), MIME types (MIME Sniffing) and HTML's dates, times and
// durations (HTML 2.3.5). Each judges the string as written, without
// parsing it into something else.
#pragma once

#include <string>
#include <string_view>

namespace pagrin {

// Why `text` cannot stand for a URL (HTML 2.4.1, URL 4.3), "" when it can:
// blanks inside it, control characters, a special scheme without "//" and a
// host, a host holding a forbidden domain code point. Spaces around it are
// allowed; the validation errors browsers repair silently are not reported.
std::string urlProblem(std::string_view text);

// Whether `text` is an absolute URL with an optional fragment.
bool isAbsoluteUrl(std::string_view text);

// A valid MIME type string: type "/" subtype, then ";" parameters, each
// name "=" token or quoted string.
bool isValidMimeType(std::string_view text);

// What a time element's datetime may be (HTML 4.5.15): a month, date,
// yearless date, time, local or global date and time, time-zone offset,
// week, year or duration.
bool isTimeDatetime(std::string_view text);

// What del and ins take (HTML 4.7.3): a date, or a global date and time.
bool isDateOrGlobalDateTime(std::string_view text);

} // namespace pagrin
