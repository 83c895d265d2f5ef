// The records that let a re-run leave alone a package whose inputs have not changed.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/change_record.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Long enough for a file's change time to lie a clock tick and the record's margin behind.
void LetTheClockMove() {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

// A package with a style sheet and a picture, a tool folder, and its book made after them.
struct Published {
    TempDir dir;
    std::string package = dir.Write("books/p/content.opf", "<package/>");
    std::string tool = dir.MakeDir("tool");
    ChangeRecords records{dir / "state/changed/"};

    Published() {
        dir.Write("books/p/css/style.css", "p {}");
        dir.Write("books/p/images/a.png", "png");
        dir.Write("tool/Pagrin.exe", "#!/bin/sh\n");
        LetTheClockMove();
        const InputSnapshot before = Now();
        dir.Write("books/p/content.epub", "book");
        records.Remember(package, before);
    }
    InputSnapshot Now() const { return SnapshotInputs(package, CompilerIdentity(tool)); }
    bool UpToDate() const { return records.UpToDate(package, Now()); }
};

} // namespace

TEST(ChangeRecords, TheBookAndAnUnchangedTreeAreUpToDate) {
    Published p;
    EXPECT_TRUE(p.UpToDate());
    // Outputs in the folder are no inputs: another package's book, a temporary book.
    p.dir.Write("books/p/other.epub", "another book");
    p.dir.Write("books/p/.content.epub.Ab12Cd", "half a book");
    EXPECT_TRUE(p.UpToDate());
    // Reading a file is no change; nor is a new link to the compiler, as each run makes.
    EXPECT_EQ(p.dir.Read("books/p/css/style.css"), "p {}");
    fs::create_hard_link(p.dir / "tool/Pagrin.exe", p.dir / "worker-copy");
    EXPECT_TRUE(p.UpToDate());
}

TEST(ChangeRecords, AnyChangeOfAnInputMakesThePackageCompileAgain) {
    struct Case {
        const char* what;
        std::function<void(Published&)> change;
    };
    const std::vector<Case> cases = {
        {"a style sheet rewritten with the same bytes",
         [](Published& p) { p.dir.Write("books/p/css/style.css", "p {}"); }},
        {"a style sheet changed to the same size, its times set back",
         [](Published& p) {
             struct stat st {};
             stat((p.dir / "books/p/css/style.css").c_str(), &st);
             p.dir.Write("books/p/css/style.css", "b {}");
             const timespec times[2] = {st.st_atim, st.st_mtim};
             utimensat(AT_FDCWD, (p.dir / "books/p/css/style.css").c_str(), times, 0);
         }},
        {"a new picture the package does not list",
         [](Published& p) { p.dir.Write("books/p/images/new.png", "png"); }},
        {"a file removed", [](Published& p) { fs::remove(p.dir / "books/p/images/a.png"); }},
        {"a file renamed",
         [](Published& p) {
             fs::rename(p.dir / "books/p/images/a.png", p.dir / "books/p/images/b.png");
         }},
        {"the package file itself",
         [](Published& p) { p.dir.Write("books/p/content.opf", "<package />"); }},
        {"the book removed", [](Published& p) { fs::remove(p.dir / "books/p/content.epub"); }},
        {"another compiler of the same size",
         [](Published& p) { p.dir.Write("tool/Pagrin.exe", "#!/bin/ah\n"); }},
        {"compiler settings added", [](Published& p) { p.dir.Write("tool/Pagrin.ini", "a=1"); }},
        {"the record lost", [](Published& p) { p.records.Forget(p.package); }},
    };
    for (const Case& c : cases) {
        Published p;
        ASSERT_TRUE(p.UpToDate()) << c.what;
        c.change(p);
        EXPECT_FALSE(p.UpToDate()) << c.what;
    }
}

TEST(ChangeRecords, ARecordBelongsToItsPackageAlone) {
    Published p;
    const std::string twin = p.dir.Write("books/p/second.opf", "<package/>");
    p.dir.Write("books/p/second.epub", "book");
    // Same folder, same tree: the other package still has no record of its own.
    EXPECT_FALSE(p.records.UpToDate(twin, SnapshotInputs(twin, CompilerIdentity(p.tool))));
    // And the second package file is new in the first one's folder.
    EXPECT_FALSE(p.UpToDate());
}

TEST(ChangeRecords, InputsChangedJustBeforeTheCompileLeaveNoRecord) {
    TempDir dir;
    const std::string package = dir.Write("books/p/content.opf", "<package/>");
    const std::string tool = dir.MakeDir("tool");
    dir.Write("tool/Pagrin.exe", "x");
    const ChangeRecords records(dir / "state/changed/");
    // Edited in the same moment the inputs are taken: a second edit in that clock tick would
    // leave no trace, so the package must compile again next time. How long after the
    // snapshot the book came is only known to be at most the time until the record; that
    // time (here half a second) decides how old the inputs must be.
    dir.Write("books/p/style.css", "p {}");
    const InputSnapshot before = SnapshotInputs(package, CompilerIdentity(tool));
    dir.Write("books/p/content.epub", "book");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    records.Remember(package, before);
    EXPECT_FALSE(records.UpToDate(package, SnapshotInputs(package, CompilerIdentity(tool))));
    EXPECT_FALSE(fs::exists(dir / "state/changed") && !fs::is_empty(dir / "state/changed"));
}

TEST(ChangeRecords, BookPathReplacesTheExtension) {
    EXPECT_EQ(BookPathOf("/b/content.opf"), "/b/content.epub");
    EXPECT_EQ(BookPathOf("/b/Notes.opf.opf"), "/b/Notes.opf.epub");
    EXPECT_EQ(BookPathOf("/b.d/noext"), "/b.d/noext.epub");
    EXPECT_EQ(BookPathOf("/b/.hidden"), "/b/.hidden.epub");
}
