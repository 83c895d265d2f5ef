/*
 * Checks the splitting of text into lines and the loading and saving of whole files. Splitting
 * accepts several line breaks, while saving writes CR LF only, so a file may change its breaks on
 * the way through but not its lines. Failures must arrive as EFileError with the requested path in
 * the message, and a successful save must leave just the target file, with its old permissions.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "core/file_error.h"
#include "core/text_lines.h"

namespace {
struct SplitCase {
    std::string text;
    TextLines lines;
};

TEST(TextLines, EveryLineBreakKindEndsALineAndNulEndsTheText) {
    // CR LF is one break, but LF CR is two, so a, LF, CR, b gives an empty line in the middle. A
    // break at the very end opens no further line. The rows with a NUL pass their length, since
    // the string would otherwise stop there.
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {std::string("ab\0cd\r\nef", 9), {"ab"}},
        {std::string("\0x", 2), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << "text: " << c.text;
}

TEST(TextLines, WrittenLinesAllEndWithCrLfAndReadBack) {
    TempDir dir;
    const std::string file = dir / "x.txt";
    SaveLines(file, {"one", "", "three=3"});
    EXPECT_EQ(dir.Read("x.txt"), "one\r\n\r\nthree=3\r\n");
    EXPECT_EQ(LoadLines(file), (TextLines{"one", "", "three=3"}));
}

TEST(TextLines, LoadStopsAtNulInABinaryFile) {
    TempDir dir;
    std::string junk = "head\r\n";
    // The length 8 keeps the leading NUL in the string; all that follows it, including the 200000
    // bytes added next, must yield no line.
    junk += std::string("\0\xff\xfe more", 8);
    junk += std::string(200000, 'x');
    dir.Write("junk.bin", junk);
    EXPECT_EQ(LoadLines(dir / "junk.bin"), (TextLines{"head"}));
}

TEST(TextLines, MissingFileOrFolderCannotBeOpened) {
    TempDir dir;
    dir.MakeDir("folder");
    for (const std::string& path : {dir / "missing.txt", dir / "folder"}) {
        try {
            LoadLines(path);
            // Without this the test would pass silently when no exception comes.
            FAIL() << "no error for " << path;
        } catch (const EFileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
        }
    }
}

TEST(TextLines, AFailedWriteLeavesTheOldContentWhole) {
    TempDir dir;
    const std::string file = dir.Write("keep.ini", "old\r\n");
    dir.MakeDir("folder.ini");
    // A target that is a folder cannot be replaced.
    try {
        SaveLines(dir / "folder.ini", {"x"});
        FAIL() << "no error";
    } catch (const EFileError& e) {
        // The message names the requested target, not a temporary file.
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + (dir / "folder.ini"));
    }
    // A folder that does not exist cannot take the temporary file.
    EXPECT_THROW(SaveLines(dir / "nowhere/keep.ini", {"x"}), EFileError);
    EXPECT_EQ(dir.Read("keep.ini"), "old\r\n");
}

TEST(TextLines, ReplacingKeepsTheFilePermissionsAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string file = dir.Write("f.ini", "old\r\n");
    chmod(file.c_str(), 0640);
    SaveLines(file, {"new"});
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    // The iterator leaves out the dot entries, so a count of 1 means that only f.ini remains.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}
} // namespace
