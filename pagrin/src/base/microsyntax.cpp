/*
 * Checks short texts against their written forms: URLs, MIME types, and dates, times and
 * durations. urlProblem answers with a message, empty when it finds nothing; the other public
 * functions answer yes or no. The URL part trims the text, finds the scheme and looks at the host
 * for a few known schemes. The MIME and date parts walk the text with a position: the small date
 * readers take it by reference, move it past what they read and leave the rest to the next one, so
 * whole must check that nothing is left over.
 */
#include "base/microsyntax.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pagrin {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The result is a view into the caller's characters, so it lives no longer than they do. Text made
// of blanks alone comes back empty.
std::string_view trimBlanks(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// ---------------------------------------------------------------- URLs

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The schemes whose URLs always have a host (URL 4.1), file aside.
bool isSpecial(const std::string& scheme) {
    for (const char* known : {"http", "https", "ftp", "ws", "wss"}) {
        if (scheme == known) {
            return true;
        }
    }
    return false;
}

// The scheme of an absolute URL, "" for a relative one.
std::string schemeOf(std::string_view url) {
    if (url.empty() || !isAlpha(url[0])) {
        return "";
    }
    size_t i = 1;
    while (i < url.size() && (isAlpha(url[i]) || isDigit(url[i]) || url[i] == '+' ||
                              url[i] == '-' || url[i] == '.')) {
        ++i;
    }
    return i < url.size() && url[i] == ':' ? lower(url.substr(0, i)) : "";
}

// The caller must have checked isHex. 'F' becomes 'f', and 'f' - 'a' + 10 is 15.
int hexValue(char c) {
    return isDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

// The host of a special URL, percent-decoded as the host parser does, holds
// no forbidden domain code point (URL 3.5): such a host cannot be parsed.
// Anything else (an IDN, '_', ',') is left to the browsers, which take it.
std::string hostProblem(std::string_view rest) {
    std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
    size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    // A bracketed host is an IPv6 literal; its colons would confuse the cut at the port and fail
    // the test below.
    if (!host.empty() && host[0] == '[') {
        return "";
    }
    host = host.substr(0, host.rfind(':'));
    for (size_t i = 0; i < host.size(); ++i) {
        char c = host[i];
        // Decoding first catches a forbidden character written as an escape: "a%2Fb" yields '/'
        // and fails. A % without two hex digits stays as it is and fails too, since % is in the
        // list.
        if (c == '%' && i + 2 < host.size() && isHex(host[i + 1]) && isHex(host[i + 2])) {
            c = static_cast<char>(hexValue(host[i + 1]) * 16 + hexValue(host[i + 2]));
            i += 2;
        }
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f ||
            std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
            return "its host \"" + std::string(host) + "\" holds '" + std::string(1, c) +
                   "', which no host name holds";
        }
    }
    return "";
}

} // namespace

std::string urlProblem(std::string_view text) {
    std::string_view url = trimBlanks(text);
    std::string scheme = schemeOf(url);
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        // A data: URL's base64 body may be broken into lines (Fetch's data:
        // URL processor drops the blanks); anywhere else a blank ends the URL.
        if (isBlank(c) && scheme != "data") {
            return "it holds a blank, which a URL writes as %20";
        }
        if ((u < 0x20 && !isBlank(c)) || u == 0x7f) {
            return "it holds a control character";
        }
    }
    if (!isSpecial(scheme)) {
        return "";
    }
    std::string_view rest = url.substr(scheme.size() + 1);
    // Backslashes count as slashes, as browsers read them for these schemes. "http:/a" has just
    // one and gets the message.
    if (rest.size() < 2 || (rest[0] != '/' && rest[0] != '\\') ||
        (rest[1] != '/' && rest[1] != '\\')) {
        return "after \"" + scheme + ":\" comes \"//\" and a host";
    }
    return hostProblem(rest.substr(2));
}

bool isAbsoluteUrl(std::string_view text) {
    std::string_view url = trimBlanks(text);
    return !schemeOf(url).empty() && urlProblem(url).empty();
}

// ---------------------------------------------------------------- MIME types

namespace {

bool isTokenChar(char c) {
    return isAlpha(c) || isDigit(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Gives the position after the token, or at itself when no token starts there; callers compare the
// two to find an empty one.
size_t token(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && isTokenChar(text[end])) {
        ++end;
    }
    return end;
}

size_t skipSpaces(std::string_view text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    return at;
}

// A quoted string from `at` (its opening quote); where it ends, or npos.
size_t quotedString(std::string_view text, size_t at) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

} // namespace

// "text/html; charset=utf-8" has its slash at 4 and its subtype up to 9; each round of the loop
// then reads one parameter. Since a round needs a semicolon and a full name=value, trailing blanks
// or a last lone semicolon are refused.
bool isValidMimeType(std::string_view text) {
    size_t slash = token(text, 0);
    if (slash == 0 || slash >= text.size() || text[slash] != '/') {
        return false;
    }
    size_t at = token(text, slash + 1);
    if (at == slash + 1) {
        return false;
    }
    while (at < text.size()) {
        at = skipSpaces(text, at);
        if (at >= text.size() || text[at] != ';') {
            return false;
        }
        at = skipSpaces(text, at + 1);
        size_t name = token(text, at);
        if (name == at || name >= text.size() || text[name] != '=') {
            return false;
        }
        at = name + 1;
        size_t value =
            at < text.size() && text[at] == '"' ? quotedString(text, at) : token(text, at);
        if (value == std::string_view::npos || value == at) {
            return false;
        }
        at = value;
    }
    return true;
}

// ---------------------------------------------------------------- dates and times

namespace {

// Reads exactly n digits at `at`; -1 when they are not there.
int digitsAt(std::string_view text, size_t& at, size_t n) {
    // The position moves only when all n digits are there, so a failed read leaves it where it
    // was.
    if (at + n > text.size()) {
        return -1;
    }
    int value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!isDigit(text[at + i])) {
            return -1;
        }
        value = value * 10 + (text[at + i] - '0');
    }
    at += n;
    return value;
}

bool take(std::string_view text, size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

bool isLeap(long year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, because it indexes the table; callers test it first.
int daysIn(int month, long year) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[static_cast<size_t>(month - 1)];
}

// Four or more digits, greater than zero; -1 when not.
long year(std::string_view text, size_t& at) {
    size_t end = at;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    // Nine digits at most keep stol in range even where long has 32 bits: 999999999 is below
    // 2147483647.
    if (end - at < 4 || end - at > 9) {
        return -1;
    }
    long value = std::stol(std::string(text.substr(at, end - at)));
    at = end;
    return value > 0 ? value : -1;
}

bool month(std::string_view text, size_t& at, long& y, int& m) {
    y = year(text, at);
    if (y < 0 || !take(text, at, '-')) {
        return false;
    }
    m = digitsAt(text, at, 2);
    return m >= 1 && m <= 12;
}

bool date(std::string_view text, size_t& at) {
    long y = 0;
    int m = 0;
    // The month is settled before the day, as the day's bound depends on it and on the year:
    // 2024-02-29 passes, 2023-02-29 does not.
    if (!month(text, at, y, m) || !take(text, at, '-')) {
        return false;
    }
    int d = digitsAt(text, at, 2);
    return d >= 1 && d <= daysIn(m, y);
}

// HH:MM, HH:MM:SS or HH:MM:SS.s to .sss
bool time(std::string_view text, size_t& at) {
    int h = digitsAt(text, at, 2);
    if (h < 0 || h > 23 || !take(text, at, ':')) {
        return false;
    }
    int m = digitsAt(text, at, 2);
    if (m < 0 || m > 59) {
        return false;
    }
    // Seconds are optional: without a colon the time ends here, and what follows, such as a zone,
    // is left to the caller.
    if (!take(text, at, ':')) {
        return true;
    }
    int s = digitsAt(text, at, 2);
    if (s < 0 || s > 59) {
        return false;
    }
    if (!take(text, at, '.')) {
        return true;
    }
    size_t start = at;
    // Reads up to four digits so that a fourth is seen and refused below.
    while (at < text.size() && isDigit(text[at]) && at - start < 4) {
        ++at;
    }
    return at > start && at - start <= 3;
}

// "Z", or +HH:MM, +HHMM, -HH:MM, -HHMM.
bool zone(std::string_view text, size_t& at) {
    if (take(text, at, 'Z')) {
        return true;
    }
    if (!take(text, at, '+') && !take(text, at, '-')) {
        return false;
    }
    int h = digitsAt(text, at, 2);
    take(text, at, ':');
    int m = digitsAt(text, at, 2);
    return h >= 0 && h <= 23 && m >= 0 && m <= 59;
}

// The readers accept a prefix; the end test is what refuses "2024-05-01x".
bool whole(std::string_view text, bool (*form)(std::string_view, size_t&)) {
    size_t at = 0;
    return form(text, at) && at == text.size();
}

bool localDateTime(std::string_view text, size_t& at) {
    return date(text, at) && (take(text, at, 'T') || take(text, at, ' ')) && time(text, at);
}

bool globalDateTime(std::string_view text, size_t& at) {
    return localDateTime(text, at) && zone(text, at);
}

bool yearlessDate(std::string_view text, size_t& at) {
    // Either no hyphen or two may lead, as in "12-25" and "--12-25"; a single one fails.
    if (take(text, at, '-') && !take(text, at, '-')) {
        return false;
    }
    int m = digitsAt(text, at, 2);
    if (m < 1 || m > 12 || !take(text, at, '-')) {
        return false;
    }
    int d = digitsAt(text, at, 2);
    // 2000 is a leap year, so 02-29 is accepted when no year is given.
    return d >= 1 && d <= daysIn(m, 2000);
}

// A year has 53 weeks when it starts on a Thursday, or is a leap year
// starting on a Wednesday (ISO 8601, HTML 2.3.5.8).
int weeksIn(long y) {
    long p = y - 1;
    // The weekday of 1 January. For 2020, p is 2019: 1 + 5 * 3 + 4 * 19 + 6 * 19 = 206, and 206 %
    // 7 is 3, a Wednesday; 2020 is a leap year and so has 53 weeks.
    long weekday = (1 + 5 * (p % 4) + 4 * (p % 100) + 6 * (p % 400)) % 7; // 0 Sunday
    return weekday == 4 || (weekday == 3 && isLeap(y)) ? 53 : 52;
}

bool week(std::string_view text, size_t& at) {
    long y = year(text, at);
    if (y < 0 || !take(text, at, '-') || !take(text, at, 'W')) {
        return false;
    }
    int w = digitsAt(text, at, 2);
    return w >= 1 && w <= weeksIn(y);
}

bool monthOnly(std::string_view text, size_t& at) {
    long y = 0;
    int m = 0;
    return month(text, at, y, m);
}

bool yearOnly(std::string_view text, size_t& at) {
    return year(text, at) > 0;
}

// P[nD][T[nH][nM][n[.n]S]], at least one part.
bool isoDuration(std::string_view text) {
    size_t at = 0;
    if (!take(text, at, 'P')) {
        return false;
    }
    bool any = false;
    bool inTime = false;
    // Holds the units still allowed; each unit read cuts itself and those before it, which
    // enforces their order and bars repeats. "PT4H18M3.5S" goes from "HMS" to "MS", "S" and "".
    std::string_view order = "D";
    while (at < text.size()) {
        if (!inTime && take(text, at, 'T')) {
            inTime = true;
            order = "HMS";
            continue;
        }
        size_t start = at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
        }
        bool fraction = inTime && take(text, at, '.');
        size_t fractionStart = at;
        while (fraction && at < text.size() && isDigit(text[at])) {
            ++at;
        }
        if (at == start || (fraction && (at == fractionStart || at - fractionStart > 3)) ||
            at >= text.size()) {
            return false;
        }
        size_t unit = order.find(text[at++]);
        if (unit == std::string_view::npos || (fraction && text[at - 1] != 'S')) {
            return false;
        }
        order = order.substr(unit + 1);
        any = true;
    }
    // After T the order starts with three units, so a length still at three means that T had no
    // part: "P1DT" fails. "P" alone fails because no part was read.
    return any && (!inTime || order.size() < 3);
}

// Components such as "4h 18m 3.5s", each scale (W, D, H, M, S) once.
bool componentDuration(std::string_view text) {
    // Unlike in isoDuration, the scales may come in any order, so the ones used are remembered;
    // "4h 4H" fails because letters are upper-cased first.
    std::string seen;
    size_t at = 0;
    bool any = false;
    while (at < text.size()) {
        while (at < text.size() &&
               std::string_view(" \t\n\r\f").find(text[at]) != std::string_view::npos) {
            ++at;
        }
        if (at == text.size()) {
            break;
        }
        size_t start = at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
        }
        bool fraction = take(text, at, '.');
        size_t fractionStart = at;
        while (fraction && at < text.size() && isDigit(text[at])) {
            ++at;
        }
        if (at == start || at >= text.size() ||
            (fraction && (at == fractionStart || at - fractionStart > 3))) {
            return false;
        }
        char scale = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at++])));
        if (std::string_view("WDHMS").find(scale) == std::string_view::npos ||
            seen.find(scale) != std::string::npos || (fraction && scale != 'S')) {
            return false;
        }
        seen += scale;
        any = true;
    }
    return any;
}

} // namespace

bool isTimeDatetime(std::string_view text) {
    // Each form is tried from the start of the text and one full match is enough, so their order
    // does not change the answer.
    for (auto form : {monthOnly, date, yearlessDate, time, localDateTime, zone, globalDateTime,
                      week, yearOnly}) {
        if (whole(text, form)) {
            return true;
        }
    }
    return isoDuration(text) || componentDuration(text);
}

bool isDateOrGlobalDateTime(std::string_view text) {
    // A local date and time without a zone is refused: "2024-05-01T10:00Z" passes,
    // "2024-05-01T10:00" does not.
    return whole(text, date) || whole(text, globalDateTime);
}

} // namespace pagrin
