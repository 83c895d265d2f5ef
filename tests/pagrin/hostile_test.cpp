// Packages made to hurt the compiler: entities that expand to gigabytes,
// files too large to parse, addresses that only look local or remote, and
// folders swapped for links while a book is being made.
#include "harness.h"
#include "tests/support/AsNobody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <zip.h>

using namespace pagrin_test;

namespace {

// Planted only in files outside the package. It is searched for in the status log and in the
// unpacked book, so finding it in either shows that a read left the package folder.
const std::string kSecret = "OUTSIDE-THE-PACKAGE-FOLDER-7f3a";

// Gives an empty string when `times` is zero or less.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Ten entities, each ten times the one before: a few hundred bytes that stand
// for gigabytes once expanded.
std::string laughs() {
    // The innermost entity is 3 bytes long, so `l1` stands for 30 bytes and `l9` for 3 × 10^9. A
    // case therefore needs just one `&l9;` in its text to ask for about 3 GB.
    std::string dtd = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        // Entity i names only entity i-1, ten times over: `l1` is `&l0;` repeated ten times. There
        // is no cycle, so the growth has to be stopped by its size and not as an entity that
        // contains itself.
        dtd += "<!ENTITY l" + std::to_string(i) + " \"" +
               repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    }
    return dtd;
}

std::string withDoctype(const std::string& xml, const std::string& root,
                        const std::string& subset) {
    // `xml` must hold an XML declaration. Without one, npos + 2 wraps round to 1 and the DOCTYPE
    // lands after the first character. The line break added before the DOCTYPE moves the rest of
    // the document down by one, which the position expected for nav.xhtml takes in.
    size_t declEnd = xml.find("?>") + 2;
    return xml.substr(0, declEnd) + "\n<!DOCTYPE " + root + " [" + subset + "]>" +
           xml.substr(declEnd);
}

// Keeps the line numbers of the package: the DOCTYPE goes on the line of the
// XML declaration.
std::string opfWithDoctype(const std::string& opf, const std::string& subset) {
    // Needs the XML declaration just as `withDoctype` does, but adds no line break. `subset` must
    // hold none either, or the positions expected in package.opf shift.
    size_t declEnd = opf.find("?>") + 2;
    return opf.substr(0, declEnd) + "<!DOCTYPE package [" + subset + "]>" + opf.substr(declEnd);
}

// Makes a file that is huge by its length alone: growing it fills the rest with zeros, which many
// file systems store without using disk blocks. `size` must exceed the short XML declaration
// written first, or the resize cuts that off.
void sparseFile(const fs::path& path, uintmax_t size) {
    writeAll(path, "<?xml version=\"1.0\"?>\n");
    fs::resize_file(path, size);
}

// One bad package and the outcome it must have. `status` is compared with the whole first line of
// the status log, while `mentions` may be any part of the log.
struct Hostile {
    const char* name;
    bool epub3;
    // A plain function pointer, so the lambdas in the table can capture nothing. Changes to
    // `files` reach the disk later through `writeBook`. A case that writes into `folder` itself
    // must also erase that name from `files`, or the ordinary fixture is written over it.
    void (*make)(const fs::path& folder, Files& files);
    const char* status;
    int exitCode;
    const char* mentions;
};

const Hostile kHostile[] = {
    {"EntityRepeatedInTitle", false,
     [](const fs::path&, Files& f) {
         // No nesting here: 5000 references to one entity of 100,000 bytes come to 500 million
         // bytes, from a package of roughly 125 KB. It covers growth by repetition, which a limit
         // on entity depth alone would let through.
         f["package.opf"] =
             opfWithDoctype(replaceOnce(f["package.opf"], "<dc:title>Test Book</dc:title>",
                                        "<dc:title>" + repeated("&big;", 5000) + "</dc:title>"),
                            "<!ENTITY big \"" + std::string(100000, 'x') + "\">");
     },
     "[ERROR_LIMIT]", 30,
     "package.opf: error [limit-xml]: the package is not read: its entities expand"},
    {"NestedEntitiesInNavHref", true,
     [](const fs::path&, Files& f) {
         // The reference sits in an attribute, whose value a parser has to expand while reading
         // the tag, before any text is handled.
         f["nav.xhtml"] = withDoctype(
             replaceOnce(f["nav.xhtml"], "href=\"text/chapter1.xhtml#start\"", "href=\"&l9;\""),
             "html", laughs());
     },
     "[ERROR_LIMIT]", 30, "nav.xhtml(6): error [limit-xml]: not checked: its entities expand"},
    {"NestedEntitiesInChapterText", false,
     [](const fs::path&, Files& f) {
         // This chapter already has a DOCTYPE and a document may have only one, so the entities go
         // into the existing one as its internal subset.
         f["text/chapter1.xhtml"] = replaceOnce(f["text/chapter1.xhtml"], "xhtml11.dtd\">",
                                                "xhtml11.dtd\" [" + laughs() + "]>");
         f["text/chapter1.xhtml"] =
             replaceOnce(f["text/chapter1.xhtml"], "stormy night.", "stormy &l9;.");
     },
     "[ERROR_LIMIT]", 30,
     "text/chapter1.xhtml(10): error [limit-xml]: not checked: its entities expand"},
    // Each bracket is a level of the CSS walk: a hostile sheet must not run
    // it out of stack.
    {"StyleSheetNestedWithoutEnd", true,
     [](const fs::path&, Files& f) {
         // None of the 200,000 brackets is closed, and the brace at the end sits inside them, so
         // it closes nothing either. The first rule is valid and puts the fault on the second
         // line, where the message must place it.
         f["css/style.css"] = "p { margin: 0 }\nbody { a: " + repeated("(", 200000) + " }\n";
     },
     "[ERROR_LIMIT]", 30,
     "css/style.css(2): error [limit-css]: brackets and blocks nest more than 256 deep here; "
     "the rest of the CSS is not checked"},
    {"PackageOverTheParseBound", false,
     [](const fs::path& folder, Files& f) {
         // Erased from the map so that `writeBook` does not put the small package back over the 1
         // GB one made here.
         f.erase("package.opf");
         sparseFile(folder / "package.opf", uintmax_t(1) << 30);
     },
     "[ERROR_LIMIT]", 30, "package.opf: error [limit-size]: the package file is larger than 32 MB"},
    {"ChapterOverTheParseBound", false,
     [](const fs::path& folder, Files& f) {
         f.erase("text/chapter1.xhtml");
         // 200 << 20 is 209,715,200 bytes, the 200 MB in the expected message. The fault is
         // reported at the manifest item in package.opf, not inside the chapter.
         sparseFile(folder / "text/chapter1.xhtml", uintmax_t(200) << 20);
     },
     "[ERROR_LIMIT]", 30,
     "package.opf(9): error [limit-size]: item \"chapter1\": \"text/chapter1.xhtml\" is 200 MB"},
    {"EncodedAbsolutePath", false,
     [](const fs::path&, Files& f) {
         // `%2f` decodes to a slash, so the href means `/etc/passwd`. Undecoded it looks like a
         // relative name, so the check has to work on the decoded form, while the message quotes
         // the href as written.
         f["package.opf"] =
             replaceOnce(f["package.opf"], "href=\"css/style.css\"", "href=\"%2fetc%2fpasswd\"");
     },
     "[ERROR_UNSAFE_PATH]", 6,
     "package.opf(10): error [unsafe-outside]: item \"css\" href \"%2fetc%2fpasswd\" is an "
     "absolute path"},
    {"HttpWithoutHost", false,
     [](const fs::path&, Files& f) {
         // A scheme and a path but no host: it must be taken neither for a remote resource nor for
         // a file of the package.
         f["package.opf"] =
             replaceOnce(f["package.opf"], "href=\"css/style.css\"", "href=\"http:/x\"");
     },
     "[ERROR_UNSAFE_PATH]", 6,
     "package.opf(10): error [unsafe-scheme]: item \"css\" href \"http:/x\" is no web address"},
    {"HttpsWithoutSlashes", false,
     [](const fs::path&, Files& f) {
         f["package.opf"] =
             replaceOnce(f["package.opf"], "href=\"css/style.css\"", "href=\"https:x\"");
     },
     "[ERROR_UNSAFE_PATH]", 6,
     "package.opf(10): error [unsafe-scheme]: item \"css\" href \"https:x\" is no web address"},
    {"PathLongerThanTheSystemTakes", false,
     [](const fs::path&, Files& f) {
         // 600 folders of 9 bytes plus `x.css` make 5405 bytes, over the 4096 that Linux takes for
         // a path. Each name in it is short, so it is the whole path that is too long and not one
         // part.
         f["package.opf"] = replaceOnce(f["package.opf"], "href=\"css/style.css\"",
                                        "href=\"" + repeated("abcdefgh/", 600) + "x.css\"");
     },
     "[ERROR_MISSING_FILE]", 5,
     "error [missing-file]: item \"css\": the file cannot be opened: it has a path longer than the "
     "system allows"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `Hostile`. Without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.name;
}

class HostilePackage : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostilePackage, IsRefusedWithItsStatusAndSmallLogs) {
    const Hostile& c = GetParam();
    Sandbox box;
    fs::path book = box.root() / "book";
    Files files = c.epub3 ? minimalBook3() : minimalBook2();
    fs::create_directories(book / "text");
    // Must come before `writeBook`, which writes the map as the case has left it.
    c.make(book, files);
    writeBook(book, files);

    RunResult r = box.compile(book / "package.opf");

    EXPECT_EQ(r.firstLine(), c.status) << r.statusLog.substr(0, 2000);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_TRUE(r.mentions(c.mentions)) << r.statusLog.substr(0, 2000);
    // The book would appear beside the package under the package's name, so a refused package must
    // leave nothing there.
    EXPECT_FALSE(fs::exists(book / "package.epub"));
    // Problem lines are capped, so no expansion reaches the logs.
    EXPECT_LT(r.statusLog.size(), 64u << 10);
    // `file_size` throws when the file is missing, so this also requires that log.txt was written.
    EXPECT_LT(fs::file_size(box.toolDir() / "log.txt"), 64u << 10);
}

// The row names become test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Hostile, HostilePackage, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileEntities, SmallDeclaredEntitiesStillWork) {
    Sandbox box;
    Files files = minimalBook2();
    // The counterpart of the cases above: 1000 references that expand to 3 bytes each in UTF-8
    // stay small, so entities as such must not be refused.
    files["text/chapter1.xhtml"] = replaceOnce(files["text/chapter1.xhtml"], "xhtml11.dtd\">",
                                               "xhtml11.dtd\" [<!ENTITY mdash \"&#8212;\">]>");
    files["text/chapter1.xhtml"] = replaceOnce(files["text/chapter1.xhtml"], "stormy night.",
                                               "stormy" + repeated("&mdash;", 1000) + "night.");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");

    // Compares the whole log, so even a warning fails the test.
    EXPECT_EQ(r.statusLog, "[ERROR_NONE]\r\n");
}

TEST(HostileReport, ProblemsAreCappedInNumberAndLength) {
    Sandbox box;
    Files files = minimalBook2();
    std::string items;
    for (int i = 0; i < 1000; ++i) {
        // Each item has its own id and href, so the faults are all different and cannot be merged
        // as repeats. Each href is over 3000 characters, so lines under 1100 show that long ones
        // are cut.
        items += "<item id=\"m" + std::to_string(i) + "\" href=\"missing/" +
                 std::string(3000, 'n') + std::to_string(i) + ".css\" media-type=\"text/css\"/>\n";
    }
    files["package.opf"] = replaceOnce(files["package.opf"], "</manifest>", items + "</manifest>");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");

    EXPECT_EQ(r.firstLine(), "[ERROR_MISSING_FILE]");
    // Stops the test here when the log is too short, since `back()` on an empty vector is
    // undefined.
    ASSERT_GT(r.lines.size(), 10u);
    EXPECT_LT(r.lines.size(), 300u);
    EXPECT_NE(r.lines.back().find("Pagrin.exe: warning [limit-problems]: "), std::string::npos)
        << r.lines.back();
    EXPECT_NE(r.lines.back().find("more problems were found and are not listed"), std::string::npos)
        << r.lines.back();
    for (const std::string& line : r.lines) {
        EXPECT_LT(line.size(), 1100u);
    }
}

TEST(HostileReport, OneFaultFoundTwiceIsListedOnce) {
    Sandbox box;
    Files files = minimalBook2();
    // Both links have the same missing target and stand on the same line of the chapter, so they
    // give one and the same problem.
    files["text/chapter1.xhtml"] =
        replaceOnce(files["text/chapter1.xhtml"], "<p>It was",
                    "<p><a href=\"#nowhere\">a</a> <a href=\"#nowhere\">b</a> It was");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");

    EXPECT_EQ(r.firstLine(), "[ERROR_REFERENCE]");
    // The status line and a single problem line.
    EXPECT_EQ(r.lines.size(), 2u) << r.statusLog;
}

// The book must never overwrite its own package, whatever the letter case of
// its extension: many file systems ignore case.
TEST(HostileNames, PackageWithAnEpubExtensionInAnyCaseIsRefused) {
    for (const char* name : {"Book.EPUB", "book.Epub", "book.epub"}) {
        Sandbox box;
        Files files = minimalBook2();
        files[name] = files["package.opf"];
        files.erase("package.opf");
        writeBook(box.root(), files);
        std::string before = readAll(box.root() / name);

        RunResult r = box.compile(box.root() / name);

        EXPECT_EQ(r.firstLine(), "[ERROR_USAGE]") << name;
        EXPECT_TRUE(r.mentions(": error [usage-overwrite]: ")) << r.statusLog;
        EXPECT_EQ(readAll(box.root() / name), before) << name;
        // Extensions are compared in lower case so that a new `Book.epub` beside `Book.EPUB` is
        // counted too, giving 2 where file names are case-sensitive.
        size_t epubs = 0; // the package itself and nothing else
        for (const auto& entry : fs::directory_iterator(box.root())) {
            std::string ext = entry.path().extension().string();
            for (char& ch : ext) {
                // The cast to unsigned char is needed because `tolower` is undefined for negative
                // values other than EOF.
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            epubs += ext == ".epub" ? 1 : 0;
        }
        EXPECT_EQ(epubs, 1u) << name;
    }
}

TEST(HostileNames, PackagePathLongerThanTheSystemTakesIsNamedAsSuch) {
    Sandbox box;
    // 700 × 7 + 11 = 4911 bytes, again over the 4096 of Linux. The system refuses such a path
    // without looking for the file, so "does not exist" would be a wrong reason to give.
    RunResult r = box.run({repeated("folder/", 700) + "package.opf"}, box.root());
    EXPECT_EQ(r.firstLine(), "[ERROR_MISSING_FILE]");
    EXPECT_TRUE(r.mentions("has a path longer than the system allows")) << r.statusLog;
    EXPECT_FALSE(r.mentions("does not exist")) << r.statusLog;
}

TEST(HostileNames, EmptyArgumentIsNamedAsSuch) {
    Sandbox box;
    RunResult r = box.run({""}, box.root());
    EXPECT_EQ(r.firstLine(), "[ERROR_USAGE]");
    EXPECT_TRUE(r.mentions(": error [usage-argument]: the package path is empty")) << r.statusLog;
    EXPECT_EQ(r.exitCode, 1);
}

// Every byte of every entry of the book at `path`.
std::string allEntries(const fs::path& path) {
    int err = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
    EXPECT_NE(zip, nullptr) << path;
    if (!zip) {
        // The check above has already failed the test by now. The empty result only keeps the null
        // handle from being used.
        return {};
    }
    std::string all;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        char buf[4096];
        zip_int64_t n;
        while (file && (n = zip_fread(file, buf, sizeof buf)) > 0) {
            all.append(buf, static_cast<size_t>(n));
        }
        if (file) {
            zip_fclose(file);
        }
    }
    // Closes the archive without writing anything back to it.
    zip_discard(zip);
    return all;
}

// A folder of the package is swapped, again and again, with a link to a
// folder outside it (one relative link, one absolute), while the compiler
// runs: whatever moment it hits, no byte from outside may reach the book.
TEST(SymlinkRace, SwappedFoldersNeverBringOutsideBytesIntoTheBook) {
    Sandbox box;
    fs::path book = box.root() / "book";
    fs::path outside = box.root() / "outside";
    writeBook(book, minimalBook2());
    // The outside files bear the same names as those in the package, so a lookup through a swapped
    // folder finds a file instead of failing.
    writeAll(outside / "css/style.css", "p { content: \"" + kSecret + "\"; }\n");
    writeAll(outside / "images/dot.png", kSecret);
    // The relative link resolves from the folder it lies in. Swapping keeps it in `book`, so it
    // goes on pointing at `outside/css` under either name.
    fs::create_directory_symlink("../outside/css", book / "css-swap");
    fs::create_directory_symlink(outside / "images", book / "images-swap");

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            for (const char* name : {"css", "images"}) {
                std::string a = (book / name).string();
                // RENAME_EXCHANGE trades the two names in one atomic step, so `css` exists at
                // every moment, as the real folder or as the link. Each further pass trades them
                // back.
                std::string b = a + "-swap";
                ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
            }
            std::this_thread::yield();
        }
    });
    int books = 0;
    // Only EXPECT is used while the thread runs: an ASSERT would return with `swapper` still
    // joinable, and its destructor would then end the whole test program.
    for (int run = 0; run < 60; ++run) {
        RunResult r = box.compile(book / "package.opf");
        EXPECT_FALSE(r.mentions(kSecret));
        if (fs::exists(book / "package.epub")) {
            ++books;
            EXPECT_EQ(r.firstLine(), "[ERROR_NONE]");
            EXPECT_EQ(allEntries(book / "package.epub").find(kSecret), std::string::npos)
                << "run " << run;
            // Removed so that a book found after the next run was made by that run.
            fs::remove(book / "package.epub");
        }
    }
    stop = true;
    swapper.join();
    // Runs that met a swapped folder are refused; the others make books. Both
    // outcomes are fine as long as nothing from outside gets in.
    RecordProperty("books", books);
}

// With the tool folder read-only, the status log of this run cannot be
// written; an older run's "[ERROR_NONE]" must not stay behind as if it were
// this package's outcome, and the exit code must say that something failed.
TEST(HonestLogs, AnUnwritableToolFolderLeavesNoStaleSuccess) {
    // Root is not bound by the permission bits set below, so the tool folder would stay writable
    // and the test would prove nothing.
    RUN_AS_NOBODY_WHEN_ROOT();
    Sandbox box;
    writeBook(box.root() / "book", minimalBook2());
    writeAll(box.toolDir() / "Pagrin.log", "[ERROR_NONE]\r\n");
    writeAll(box.toolDir() / "log.txt", "an earlier run\r\n");
    fs::permissions(box.toolDir() / "Pagrin.log", fs::perms(0666));
    // Set last, because the logs above could not be created afterwards. With mode 0555 no name in
    // the folder can be added, replaced or removed, but the old Pagrin.log, at 0666, can still be
    // opened and emptied in place.
    fs::permissions(box.toolDir(), fs::perms(0555));

    std::string exe = box.exe().string();
    int code = startAs(exe, exe, {(box.root() / "book/package.opf").string()}, box.root());

    // Writable again before the checks, so that the sandbox can delete its contents at the end
    // whatever they find.
    fs::permissions(box.toolDir(), fs::perms(0755));
    EXPECT_NE(code, 0);
    EXPECT_EQ(readAll(box.toolDir() / "Pagrin.log").find("[ERROR_NONE]"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(box.toolDir())) {
        left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order. The exact comparison also shows that no temporary
    // file stayed behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Pagrin.exe", "Pagrin.log", "log.txt"}));
}

} // namespace
