/*
 * Checks a language tag by walking its subtags from left to right. The tag is first compared with
 * a list of irregular tags, then split at its hyphens; an index moves past each optional part that
 * fits, in the fixed order of the grammar, and tail must bring it to the end. Letter case does not
 * matter.
 */
#include "base/langtag.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace pagrin {

namespace {

bool allOf(const std::string& s, int (*test)(int)) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [test](unsigned char c) { return test(c) != 0; });
}
bool alpha(const std::string& s, size_t from, size_t to) {
    return s.size() >= from && s.size() <= to && allOf(s, std::isalpha);
}
bool alnum(const std::string& s, size_t from, size_t to) {
    return s.size() >= from && s.size() <= to && allOf(s, std::isalnum);
}

// Empty pieces are kept, so "en-" gives "en" and "", and the length tests then refuse it. Even an
// empty tag gives one subtag, which is why t[0] can be read unchecked.
std::vector<std::string> subtags(const std::string& tag) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= tag.size()) {
        size_t end = std::min(tag.find('-', start), tag.size());
        out.push_back(tag.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isLetter(const std::string& s, char letter) {
    return s.size() == 1 && std::tolower(static_cast<unsigned char>(s[0])) == letter;
}
bool startsWithDigit(const std::string& s) {
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])) != 0;
}

// "x-..." from subtag `at` on: one to eight letters or digits each.
bool privateUse(const std::vector<std::string>& t, size_t at) {
    if (at + 1 >= t.size() || !isLetter(t[at], 'x')) {
        return false;
    }
    return std::all_of(t.begin() + static_cast<long>(at) + 1, t.end(),
                       [](const std::string& s) { return alnum(s, 1, 8); });
}

// Variants, extensions and private use after language, script and region.
bool tail(const std::vector<std::string>& t, size_t at) {
    while (at < t.size() &&
           (alnum(t[at], 5, 8) || (startsWithDigit(t[at]) && alnum(t[at], 4, 4)))) {
        ++at;
    }
    // An extension is a single letter or digit other than x, then at least one subtag of two to
    // eight characters; x ends the loop and opens private use.
    while (at < t.size() && alnum(t[at], 1, 1) && !isLetter(t[at], 'x')) {
        size_t first = ++at;
        while (at < t.size() && alnum(t[at], 2, 8)) {
            ++at;
        }
        if (at == first) {
            return false;
        }
    }
    return at == t.size() || privateUse(t, at);
}

} // namespace

bool isWellFormedLanguageTag(const std::string& tag) {
    static const std::vector<std::string> irregular = {
        "en-gb-oed", "i-ami", "i-bnn",     "i-default", "i-enochian", "i-hak",
        "i-klingon", "i-lux", "i-mingo",   "i-navajo",  "i-pwn",      "i-tao",
        "i-tay",     "i-tsu", "sgn-be-fr", "sgn-be-nl", "sgn-ch-de"};
    // The list is in lower case, so the tag is lowered before the search. These tags would fail
    // below: "i-ami" has a one-letter language.
    std::string lower = asciiLower(tag);
    if (std::find(irregular.begin(), irregular.end(), lower) != irregular.end()) {
        return true;
    }
    std::vector<std::string> t = subtags(tag);
    if (privateUse(t, 0)) {
        return true;
    }
    size_t at = 1;
    // "zh-cmn-Hans-CN" takes zh as language, cmn as extended subtag, Hans as script and CN as
    // region, which leaves nothing for tail.
    if (alpha(t[0], 2, 3)) {
        for (int ext = 0; ext < 3 && at < t.size() && alpha(t[at], 3, 3); ++ext) {
            ++at; // extended language subtags
        }
    } else if (!alpha(t[0], 4, 8)) {
        return false;
    }
    if (at < t.size() && alpha(t[at], 4, 4)) {
        ++at; // script
    }
    if (at < t.size() &&
        (alpha(t[at], 2, 2) || (t[at].size() == 3 && allOf(t[at], std::isdigit)))) {
        ++at; // region
    }
    return tail(t, at);
}

} // namespace pagrin
