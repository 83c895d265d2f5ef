#include <gtest/gtest.h>

#include "core/text_pos.h"

namespace {
struct Case {
    const char* pattern;
    const char* subject;
    int start;
    int flag;
    int expected;
};

class TextPosTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextPosTest, FindsTheFirstOccurrenceFromTheStart) {
    const Case& c = GetParam();
    EXPECT_EQ(TextPos(c.pattern, c.subject, c.start, static_cast<unsigned char>(c.flag)),
              c.expected)
        << "pattern '" << c.pattern << "' in '" << c.subject << "' from " << c.start << " flag "
        << c.flag;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextPosTest,
                         ::testing::Values(
                             // Empty texts never match.
                             Case{"", "abc", 1, 0, 0}, Case{"a", "", 1, 1, 0},
                             Case{"", "", 0, 0, 0},
                             // A pattern longer than the subject.
                             Case{"abcd", "abc", 1, 0, 0},
                             // Starts below 1 search from 1.
                             Case{"b", "abc", 0, 1, 2}, Case{"b", "abc", -5, 0, 2},
                             // A start beyond the end looks only at the last possible position.
                             Case{".opf", "Alice.opf", 100, 0, 6},
                             Case{".opf", "a.opf.txt", 100, 0, 0},
                             // Case folding covers A-Z only.
                             Case{".opf", "DUNE.OPF", 1, 0, 5}, Case{".opf", "DUNE.OPF", 1, 1, 0},
                             Case{"\xe9", "\xc9", 1, 0, 0}, Case{"\xc3\xa9", "\xc3\x89", 1, 0, 0},
                             // The leftmost occurrence at or after the start.
                             Case{".opf", "Notes.opf.opf", 1, 0, 6},
                             Case{".opf", "Notes.opf.opf", 7, 0, 10}, Case{"aa", "aaaa", 2, 1, 2},
                             // Any other flag gives nothing.
                             Case{"a", "a", 1, 2, 0}, Case{"a", "a", 1, 255, 0}));
} // namespace
