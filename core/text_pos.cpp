/*
 * Compares byte by byte at each candidate position; positions count from 1, so 0 is free to mean
 * not found.
 */
#include "core/text_pos.h"

namespace {
char FoldByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

int TextPos(std::string_view pattern, std::string_view subject, int start, unsigned char caseFlag) {
    if (subject.empty() || pattern.empty())
        return 0;
    // The last position where the pattern still fits: 5 bytes and a 2-byte pattern give 4.
    const long last = static_cast<long>(subject.size()) - static_cast<long>(pattern.size()) + 1;
    long pos = start;
    if (pos > last)
        pos = last;
    // Must follow the upper clamp: a pattern longer than the subject makes last 0 or less, and pos
    // - 1 would wrap in substr.
    if (pos < 1)
        pos = 1;
    if (caseFlag != 0 && caseFlag != 1)
        return 0;
    for (; pos <= last; ++pos) {
        const std::string_view part = subject.substr(static_cast<size_t>(pos - 1), pattern.size());
        bool equal = true;
        for (size_t i = 0; i < pattern.size() && equal; ++i)
            equal =
                caseFlag == 1 ? part[i] == pattern[i] : FoldByte(part[i]) == FoldByte(pattern[i]);
        if (equal)
            return static_cast<int>(pos);
    }
    return 0;
}
