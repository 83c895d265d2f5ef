#include "base/text.h"

namespace pagrin {

std::string asciiLower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
