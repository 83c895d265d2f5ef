/*
 * Checks the conversion between a list of arguments and one command line, in both directions.
 * QuoteArgument encloses a single argument, BuildCommandLine joins the quoted arguments with
 * blanks, and SplitCommandLine takes such a line apart again. The first tests fix the exact text
 * and the reading rules; the last two only require that splitting a built line returns the same
 * arguments.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(QuoteArgument, OrdinaryPathIsOnlyEnclosed) {
    EXPECT_EQ(QuoteArgument("/home/ann/Book Shelf/Alice.opf"),
              "\"/home/ann/Book Shelf/Alice.opf\"");
    EXPECT_EQ(BuildCommandLine({"/opt/tools/Pagrin.exe", "/b/Alice.opf"}),
              "\"/opt/tools/Pagrin.exe\" \"/b/Alice.opf\"");
}

TEST(QuoteArgument, BackslashesDoubleOnlyBeforeAQuote) {
    // A backslash matters only when a quote follows, and the closing quote counts. One backslash
    // before a quote in the text becomes three: two for itself and one for the quote. The empty
    // argument still needs its pair of quotes, or it would vanish from the line.
    const struct {
        std::string arg, quoted;
    } cases[] = {
        {"a\\b", "\"a\\b\""},         // inside: literal
        {"a\\", "\"a\\\\\""},         // before the closing quote: doubled
        {"a\"b", "\"a\\\"b\""},       // a quote: \"
        {"a\\\"b", "\"a\\\\\\\"b\""}, // backslash then quote: 2n+1
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteArgument(c.arg), c.quoted) << c.arg;
}

TEST(SplitCommandLine, ReadsTheRules) {
    // Quotes may open and close inside a word without ending it, so a"b c"d is the one argument
    // "ab cd". A quote left open runs to the end of the line.
    const struct {
        std::string line;
        Args args;
    } cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\\\b", {"a\\\\b"}},        // backslashes not before a quote stay
        {"\"a\\\\\" b", {"a\\", "b"}}, // 2 before a quote: one, and the quote groups
        {"a\\\"b", {"a\"b"}},          // 1 before a quote: a literal quote
        {"\"x\ny\"", {"x\ny"}},        // newline inside quotes kept
        {"trailing\\", {"trailing\\"}},
        {"\"open ended", {"open ended"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(SplitCommandLine, GivesBackWhateverWasBuilt) {
    // In the last row the hundred backslashes stand before the closing quote, so they are doubled
    // to two hundred and must come back as one hundred.
    const Args cases[] = {
        {"plain"},
        {"with blank", "two  blanks"},
        {"\"quoted\"", "mid\"dle", "\"\""},
        {"back\\slash", "trailing\\", "trailing\\\\", "\\\"", "\\\\\"\\"},
        {"new\nline", "cr\rlf\r\n", "tab\there", "\t"},
        {"-leading-dash", "--", "-"},
        {"", "", "x", ""},
        {"\xff\xfe\x80 non-utf8 \xc3"},
        {"/opt/my tools/Pagrin.exe", "/home/ann/\"Odd\" \\ name\n.opf"},
        {std::string(3000, 'x') + " " + std::string(100, '\\')},
    };
    for (const auto& args : cases) {
        const std::string line = BuildCommandLine(args);
        EXPECT_EQ(SplitCommandLine(line), args) << line;
    }
}

TEST(SplitCommandLine, RoundTripsEveryByte) {
    // Each byte value, alone and next to the characters that steer the rules.
    for (int b = 1; b < 256; ++b) {
        // Values from 128 up turn negative where char is signed, so this also covers code that
        // compares or classifies characters.
        const char c = static_cast<char>(b);
        const Args args = {std::string(1, c), std::string("\\") + c + "\\", std::string("\"") + c,
                           std::string(1, c) + "\\\\"};
        EXPECT_EQ(SplitCommandLine(BuildCommandLine(args)), args) << "byte " << b;
    }
}

} // namespace
