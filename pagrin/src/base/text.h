// Text helpers every part of the compiler needs: markup names, media types
// and attribute lists are ASCII, compared without case or split on blanks.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin {

// ASCII letters lowered; other bytes (UTF-8 included) kept as they are.
std::string asciiLower(std::string text);

// Calls `visit` with each word of a blank-separated list in order, until it
// returns true; whether it did. No copies: for lists searched often.
template <typename F> bool anyWord(std::string_view list, F&& visit) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && blank(list[i])) {
            ++i;
        }
        size_t j = i;
        while (j < list.size() && !blank(list[j])) {
            ++j;
        }
        if (j > i && visit(list.substr(i, j - i))) {
            return true;
        }
        i = j;
    }
    return false;
}

// The words of a blank-separated list ("a  b\tc" -> a, b, c), no empty ones.
std::vector<std::string> spaceSeparated(const std::string& list);

} // namespace pagrin
