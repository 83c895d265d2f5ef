// TextPos against a reference written straight from its rules, for any pattern, subject,
// start position and case flag.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "core/text_pos.h"

namespace {
// Folds the ASCII capitals A to Z and nothing else. A byte above 127 comes back as it is, so no
// locale takes part in the comparison.
char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

long Reference(const std::string& pattern, const std::string& subject, long start, int flag) {
    if (subject.empty() || pattern.empty())
        return 0;
    // Positions count from 1. A pattern of 3 in a subject of 5 gives 3. A longer pattern gives
    // zero or less, which needs the signed casts.
    const long last = static_cast<long>(subject.size()) - static_cast<long>(pattern.size()) + 1;
    if (start > last)
        start = last;
    // This comes after the cut to last: when the pattern is too long, start ends at 1, above last,
    // and the loop does not run.
    if (start < 1)
        start = 1;
    if (flag != 0 && flag != 1)
        return 0;
    for (long p = start; p <= last; ++p) {
        bool equal = true;
        for (size_t i = 0; i < pattern.size(); ++i) {
            const char a = subject[static_cast<size_t>(p - 1) + i];
            const char b = pattern[i];
            // Flag 1 compares exact bytes, flag 0 folded ones.
            if (flag == 1 ? a != b : Fold(a) != Fold(b)) {
                equal = false;
                break;
            }
        }
        if (equal)
            return p;
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // A signed draw, so zero and negative starts reach the clamping too.
    const int start = in.ConsumeIntegral<int>();
    // Flags 0 and 1 are the ones that search; every other byte must give 0.
    const unsigned char flag = in.ConsumeBool() ? in.ConsumeIntegralInRange<unsigned char>(0, 1)
                                                : in.ConsumeIntegral<unsigned char>();
    const std::string pattern = in.ConsumeRandomLengthString(64);
    const std::string subject = in.ConsumeRemainingBytesAsString();
    if (TextPos(pattern, subject, start, flag) != Reference(pattern, subject, start, flag))
        std::abort();
    return 0;
}
