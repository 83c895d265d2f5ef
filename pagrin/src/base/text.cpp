#include "base/text.h"

namespace pagrin {

std::string asciiLower(std::string text) {
    // Not std::tolower: its answer would follow the locale, and markup names,
    // schemes and media types are ASCII whatever the user's locale is.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::vector<std::string> spaceSeparated(const std::string& list) {
    std::vector<std::string> words;
    anyWord(list, [&](std::string_view word) {
        words.emplace_back(word);
        return false;
    });
    return words;
}

} // namespace pagrin
