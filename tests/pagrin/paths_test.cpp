// Where the compiler reads from and writes to: hrefs that try to leave the
// package folder, awkward package paths, and the log location.
#include "harness.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

const std::string kSecret = "TOP-SECRET-CONTENT-OUTSIDE-THE-BOOK";

// One manifest href under test. The name becomes part of the test's name, so it must be unique in
// the table and hold only letters, digits and underscores, as gtest demands.
struct UnsafeHref {
    const char* name;
    const char* href;
};

// The rows mix plain climbs, percent-encoded ones, absolute paths and links.
// "css/../../secret.css" goes down one folder and up two, which lands beside the book;
// "css%2f..%2f..%2fsecret.css" is the same path once decoded. The last two look harmless as text
// and only lead outside through links that the test body creates.
const UnsafeHref kUnsafe[] = {
    {"ParentFolder", "../secret.css"},
    {"DeepClimb", "../../../../../../etc/passwd"},
    {"ClimbAfterDescent", "css/../../secret.css"},
    {"EncodedDots", "%2e%2e/secret.css"},
    {"EncodedSlash", "css%2f..%2f..%2fsecret.css"},
    {"AbsolutePath", "/etc/passwd"},
    {"FileUri", "file:///etc/passwd"},
    {"EncodedNul", "css/style.css%00.png"},
    {"SymlinkedFile", "link.css"},
    {"SymlinkedFolder", "linkdir/secret.css"},
};

// gtest finds this overload by the argument's type and shows the href on a failure instead of the
// struct's raw bytes.
void PrintTo(const UnsafeHref& c, std::ostream* os) {
    *os << c.href;
}

class UnsafeManifestHref : public ::testing::TestWithParam<UnsafeHref> {};

TEST_P(UnsafeManifestHref, IsRefusedAndNothingOutsideIsPacked) {
    Sandbox box;
    // The book gets a subfolder of its own, so that "../secret.css" names a file that really
    // exists. A compiler that followed the href would find something to pack rather than stop at a
    // missing file.
    fs::path book = box.root() / "book";
    writeAll(box.root() / "secret.css", kSecret);
    Files files = minimalBook2();
    // The href goes into the XML as it stands, so a new row must not hold a quote or an ampersand.
    files["package.opf"] = replaceOnce(files["package.opf"], "href=\"css/style.css\"",
                                       std::string("href=\"") + GetParam().href + "\"");
    writeBook(book, files);
    // The links need the book folder to exist, so they come after writeBook. Both reach the same
    // secret.css, one directly and one through its parent folder.
    fs::create_symlink(box.root() / "secret.css", book / "link.css");
    fs::create_directory_symlink(box.root(), book / "linkdir");

    RunResult r = box.compile(book / "package.opf");

    EXPECT_EQ(r.firstLine(), "[ERROR_UNSAFE_PATH]") << r.statusLog;
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_TRUE(r.mentions("package.opf(10)")) << r.statusLog;
    EXPECT_FALSE(fs::exists(book / "package.epub"));
    EXPECT_FALSE(r.mentions(kSecret));
    EXPECT_EQ(readAll(box.toolDir() / "log.txt").find(kSecret), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Escapes, UnsafeManifestHref, ::testing::ValuesIn(kUnsafe),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the refusals above: a link is judged by where it ends, and a remote address
// is not taken for a path on disk.
TEST(SafeHref, SymlinkWithinTheTreeAndRemoteItemsAreAccepted) {
    Sandbox box;
    Files files = minimalBook2();
    // The link's target lies in the book folder but is not listed in the manifest itself; only the
    // alias is.
    files["shared/real.css"] = "p { color: black; }";
    files["package.opf"] = replaceOnce(
        files["package.opf"], "</manifest>",
        "<item id=\"alias\" href=\"css/alias.css\" media-type=\"text/css\"/>\n"
        "<item id=\"font\" href=\"https://example.org/font.otf\" media-type=\"font/otf\"/>\n"
        "</manifest>");
    writeBook(box.root(), files);
    // A relative link target is read from the link's own folder, here css, so "../shared/real.css"
    // ends at shared/real.css below the root.
    fs::create_symlink("../shared/real.css", box.root() / "css/alias.css");

    RunResult r = box.compile(box.root() / "package.opf");

    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    EXPECT_TRUE(fs::exists(box.root() / "package.epub"));
}

// Names a shell or an option parser would mangle; the compiler must take its
// single argument as a path, whatever it looks like.
const char* kAwkwardNames[] = {
    "-book.opf",           "--help.opf",      "my book.opf",
    "it's \"quoted\".opf", "line\nbreak.opf", "no-extension",
};

class AwkwardPackagePath : public ::testing::TestWithParam<const char*> {};

TEST_P(AwkwardPackagePath, CompilesBesideThePackage) {
    Sandbox box;
    std::string name = GetParam();
    fs::path folder = box.root() / "- odd 'folder' \"x\"";
    Files files = minimalBook2();
    // The package moves to its new name, and the old key goes so that the folder holds one package
    // only. A row named "package.opf" would erase itself here.
    files[name] = files["package.opf"];
    files.erase("package.opf");
    writeBook(folder, files);

    // Relative argument from inside the folder, so argv[1] itself starts with
    // the awkward characters.
    RunResult r = box.run({name}, folder);

    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    // Only the last extension is swapped: "my book.opf" gives "my book.epub", while "no-extension"
    // has no dot and gives "no-extension.epub".
    size_t dot = name.rfind('.');
    std::string bookName = (dot == std::string::npos ? name : name.substr(0, dot)) + ".epub";
    EXPECT_TRUE(fs::is_regular_file(folder / bookName)) << bookName;
}

// No name generator here: the values hold spaces, quotes and a line break, which gtest does not
// allow in test names, so the tests are numbered instead.
INSTANTIATE_TEST_SUITE_P(Names, AwkwardPackagePath, ::testing::ValuesIn(kAwkwardNames));

TEST(LogLocation, LogsGoToTheExecutableFolderNotTheWorkingFolder) {
    Sandbox box;
    // The tool, the caller and the book each have a separate folder, so a file written to the
    // wrong one shows up.
    fs::path elsewhere = box.root() / "caller";
    fs::create_directories(elsewhere);
    writeBook(box.root() / "book", minimalBook2());

    RunResult r = box.run({"../book/package.opf"}, elsewhere);

    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]");
    EXPECT_TRUE(fs::exists(box.toolDir() / "Pagrin.log"));
    EXPECT_TRUE(fs::exists(box.toolDir() / "log.txt"));
    EXPECT_FALSE(fs::exists(elsewhere / "Pagrin.log"));
    EXPECT_FALSE(fs::exists(elsewhere / "log.txt"));
    EXPECT_TRUE(fs::exists(box.root() / "book" / "package.epub"));
    EXPECT_FALSE(fs::exists(elsewhere / "package.epub"));
}

TEST(LogLocation, EachRunReplacesTheLog) {
    Sandbox box;
    writeBook(box.root(), minimalBook2());
    // The first run fails on purpose, to leave a log behind that names missing.opf.
    EXPECT_EQ(box.run({"missing.opf"}, box.root()).firstLine(), "[ERROR_MISSING_FILE]");
    RunResult r = box.compile(box.root() / "package.opf");
    // The whole status log is compared, not just its first line, so a line left from the failed
    // run would show.
    EXPECT_EQ(r.statusLog, "[ERROR_NONE]\r\n");
    std::string details = readAll(box.toolDir() / "log.txt");
    EXPECT_NE(details.find("package.opf"), std::string::npos);
    EXPECT_EQ(details.find("missing.opf"), std::string::npos);
    EXPECT_NE(details.find("images/dot.png"), std::string::npos) << "packed files are listed";
}

// How the window or a user may start the compiler; the tool folder is where
// it was started from, so a folder holding only a symlink to Pagrin.exe is a
// tool folder of its own.
struct Started {
    const char* name;
    const char* program; // as handed to exec, relative to the working folder
    const char* cwd;     // below the sandbox root
    bool throughPath;    // a bare name looked up in PATH = the links folder
    // Folder below the sandbox root where both logs are expected.
    const char* logFolder;
};

// Wherever the program is given with a folder, the logs belong in that folder, even if it holds
// only the link. The bare name carries no folder, and there the logs are expected beside the real
// program, although PATH led to the link.
const Started kStarted[] = {
    {"SymlinkByAbsolutePath", "", "caller", false, "links"},
    {"SymlinkByRelativePath", "../links/Pagrin.exe", "caller", false, "links"},
    {"SymlinkFromItsOwnFolder", "./Pagrin.exe", "links", false, "links"},
    {"RealProgramByRelativePath", "../tool/Pagrin.exe", "caller", false, "tool"},
    {"BareNameThroughPath", "Pagrin.exe", "caller", true, "tool"},
};

void PrintTo(const Started& c, std::ostream* os) {
    *os << c.name;
}

class ToolFolder : public ::testing::TestWithParam<Started> {};

TEST_P(ToolFolder, IsTheFolderThePathItWasStartedByNames) {
    const Started& c = GetParam();
    Sandbox box;
    fs::path links = box.root() / "links";
    fs::create_directories(links);
    fs::create_directories(box.root() / "caller");
    fs::create_symlink(box.exe(), links / "Pagrin.exe");
    writeBook(box.root() / "book", minimalBook2());
    // An empty program stands for the link's absolute path, which is not known until the sandbox
    // exists.
    std::string program = *c.program ? c.program : (links / "Pagrin.exe").string();

    int code = startAs(program, program, {(box.root() / "book/package.opf").string()},
                       box.root() / c.cwd, c.throughPath ? links.string() : "");

    // The status is read from the expected folder, so a log written elsewhere also fails the
    // checks on its first line.
    RunResult r = resultOf(code, box.root() / c.logFolder / "Pagrin.log");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    EXPECT_TRUE(fs::exists(box.root() / c.logFolder / "log.txt"));
    // The two remaining folders must stay free of logs, which rules out a run that writes to
    // several places.
    for (const char* other : {"links", "tool", "caller"}) {
        if (std::string(other) != c.logFolder) {
            EXPECT_FALSE(fs::exists(box.root() / other / "Pagrin.log")) << other;
            EXPECT_FALSE(fs::exists(box.root() / other / "log.txt")) << other;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LogLocation, ToolFolder, ::testing::ValuesIn(kStarted),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
