/*
 * Tests finding, naming and writing the .err logs kept in one folder. Listing turns a file name
 * into an entry name by cutting the extension, and ErrorLogFileName goes the other way by looking
 * for an existing file in any letter case. Writing relies on that same lookup, so a log is
 * replaced under the name it already has. The fixture gives each test a fresh folder and a host
 * that records messages.
 */
#include "core/error_logs.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/file_error.h"
#include "core/platform.h"
#include "temp_tree.h"

namespace {

class NoWindow : public ScanHost {
public:
    // Recording the text lets a test assert that a scan reported nothing.
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class ErrorLogs : public ::testing::Test {
protected:
    // Listing changes the process's current directory. As the first member, this is destroyed
    // after app.
    CwdKeeper keepCwd;
    TempTree app;
    NoWindow host;
};

// A package whose name begins with a dot gets a log whose name does too; the program wrote
// it, so it is listed like any other and stays reachable for View and Delete.
TEST_F(ErrorLogs, ListedByNameLessTheLastFourBytes) {
    app.File("Alice.err");
    app.File("Notes.err.err");
    app.File("Shout.ERR");
    app.File("Mixed.Err");
    app.File("Folvane.ini");
    app.File("Alice.err.bak");
    app.File(".hidden.err");
    app.File(".err");
    app.File(".Draft.ERR");
    app.File(".hidden.txt");
    app.Dir("folder.err");
    app.Dir(".folder.err");

    auto entries = ListErrorLogFiles(FolderPath(NoSep(app.Path())), host);
    // The listing order is not part of the contract, so sort before comparing by index.
    std::sort(entries.begin(), entries.end(),
              [](const ErrorLogEntry& a, const ErrorLogEntry& b) { return a.name < b.name; });
    const struct {
        const char* name;
        const char* fileName;
    } expected[] = {
        {"", ".err"},           {".Draft", ".Draft.ERR"}, {".hidden", ".hidden.err"},
        {"Alice", "Alice.err"}, {"Mixed", "Mixed.Err"},   {"Notes.err", "Notes.err.err"},
        {"Shout", "Shout.ERR"}};
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].fileName, expected[i].fileName);
        EXPECT_TRUE(FileExists(app.Path() + entries[i].fileName));
        // Each name must lead back to its own file: "Notes.err" gives Notes.err.err, and the empty
        // name gives .err.
        EXPECT_EQ(ErrorLogFileName(FolderPath(app.Path()), entries[i].name), entries[i].fileName);
    }
    EXPECT_EQ(CurrentDir(), NoSep(app.Path()))
        << "the start-up scan leaves the program's folder current";
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(ErrorLogs, FileNameFindsAnyCaseElseTheLowerExtension) {
    app.File("Shout.ERR");
    const struct {
        const char* name;
        const char* fileName;
    } cases[] = {
        {"Shout", "Shout.ERR"},
        {"shout", "Shout.ERR"},
        {"Quiet", "Quiet.err"},
        {"a.err", "a.err.err"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorLogFileName(FolderPath(app.Path()), c.name), c.fileName) << c.name;
}

TEST_F(ErrorLogs, WriteReplacesTheFileInWhateverCaseItHas) {
    // The old text is longer than the new, so a write that failed to truncate would leave a tail
    // behind.
    app.File("Dune.ERR", "[ERROR_OLD]\r\nold line\r\nthird\r\n");
    const std::string written =
        WriteErrorLog(FolderPath(app.Path()), "dune", TextLines{"[ERROR_NEW]", "line"});
    EXPECT_EQ(written, "Dune.ERR");
    EXPECT_EQ(ReadWhole(app / "Dune.ERR"), "[ERROR_NEW]\r\nline\r\n");
    EXPECT_FALSE(FileExists(app / "dune.err"));

    // With no file to match, the lower-case extension is used.
    EXPECT_EQ(WriteErrorLog(FolderPath(NoSep(app.Path())), "Fresh", TextLines{"[ERROR_X]"}),
              "Fresh.err");
    EXPECT_EQ(ReadWhole(app / "Fresh.err"), "[ERROR_X]\r\n");
}

TEST_F(ErrorLogs, WriteIntoAMissingFolderThrows) {
    EXPECT_THROW(WriteErrorLog(FolderPath(app / "gone/"), "x", TextLines{"[ERROR_X]"}), EFileError);
}

} // namespace
