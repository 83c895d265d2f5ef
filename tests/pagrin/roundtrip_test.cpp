// Unpacks written books with libzip and compares them with their sources.
#include "harness.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <regex>

using namespace pagrin_test;

namespace {

// One file of the container, copied out so that it can be used after the archive is closed.
struct Entry {
    std::string name;
    std::string data;
    zip_uint16_t method = 0;
    // Starts at -1, so a count that was not read cannot pass for the 0 that the mimetype entry
    // must have.
    int localExtraFields = -1;
    int centralExtraFields = -1;
};

// Reads the entries in archive order, which checkRoundTrip relies on when it looks at the first
// one.
std::vector<Entry> unpack(const fs::path& epub) {
    std::vector<Entry> out;
    int err = 0;
    // ZIP_CHECKCONS adds libzip's consistency checks on the archive's structure, so a damaged
    // container fails here at opening.
    zip_t* za = zip_open(epub.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(za, nullptr) << "cannot open " << epub << " (libzip error " << err << ")";
    // gtest's ASSERT macros work only in functions that return void, so the failed expectation is
    // followed by a return of its own.
    if (!za) {
        return out;
    }
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        EXPECT_EQ(zip_stat_index(za, index, 0, &st), 0);
        Entry e;
        e.name = st.name;
        e.method = st.comp_method;
        // A ZIP file keeps extra fields in two places, the header before the data and the central
        // directory, and the two can differ, so both are counted.
        e.localExtraFields = zip_file_extra_fields_count(za, index, ZIP_FL_LOCAL);
        e.centralExtraFields = zip_file_extra_fields_count(za, index, ZIP_FL_CENTRAL);
        zip_file_t* f = zip_fopen_index(za, index, 0);
        EXPECT_NE(f, nullptr) << e.name;
        // An entry that cannot be opened is still added, with empty data, so that the order and
        // the number of entries stay true.
        if (f) {
            e.data.resize(st.size);
            // zip_fread returns the number of bytes it delivered or -1, so comparing with the full
            // size catches a short read as well as an error.
            EXPECT_EQ(zip_fread(f, e.data.data(), st.size), static_cast<zip_int64_t>(st.size));
            zip_fclose(f);
        }
        out.push_back(std::move(e));
    }
    // Closes the archive and frees it without writing anything back.
    zip_discard(za);
    return out;
}

// The pointer leads into the given vector and holds only while that vector lives unchanged. Names
// are compared exactly, and nullptr means that there is no such entry.
const Entry* find(const std::vector<Entry>& entries, const std::string& name) {
    for (const Entry& e : entries) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

// Folder, inside the container, of the package that container.xml names.
std::string packageEntry(const std::vector<Entry>& entries) {
    const Entry* container = find(entries, "META-INF/container.xml");
    if (!container) {
        return {};
    }
    std::smatch m;
    std::regex fullPath("full-path=\"([^\"]+)\"");
    // The result is the whole attribute value, file name included, such as "OEBPS/package.opf";
    // callers cut it at the last slash to get the folder. It is empty if the attribute is not
    // found.
    return std::regex_search(container->data, m, fullPath) ? m[1].str() : std::string();
}

// Checks the container layout and that every listed file comes back byte for
// byte; returns the entries for further checks.
std::vector<Entry> checkRoundTrip(const fs::path& epub, const fs::path& packageFile,
                                  const std::vector<std::string>& itemPaths) {
    std::vector<Entry> entries = unpack(epub);
    EXPECT_GE(entries.size(), 3u);
    // The expectation above does not stop the function, and the checks below index the first
    // entry.
    if (entries.size() < 3) {
        return entries;
    }
    // The EPUB container format wants this entry first, stored and without extra fields. The name
    // then starts at byte 30 of the file, after the fixed part of the header, and the content at
    // byte 38, where a reader can recognise the type without unpacking.
    EXPECT_EQ(entries[0].name, "mimetype");
    EXPECT_EQ(entries[0].data, "application/epub+zip");
    EXPECT_EQ(entries[0].method, ZIP_CM_STORE);
    EXPECT_EQ(entries[0].localExtraFields, 0);
    EXPECT_EQ(entries[0].centralExtraFields, 0);

    std::string pkg = packageEntry(entries);
    EXPECT_FALSE(pkg.empty()) << "container.xml names no package";
    const Entry* pkgEntry = find(entries, pkg);
    EXPECT_NE(pkgEntry, nullptr) << pkg;
    if (pkgEntry) {
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole files. A legacy
        // package is rewritten while packing, so its tests cannot use this function.
        EXPECT_TRUE(pkgEntry->data == readAll(packageFile)) << "package differs";
    }
    // "OEBPS/package.opf" gives "OEBPS/". Without a slash rfind returns npos, adding 1 wraps it to
    // 0, and the base is empty, which is right for a package at the top of the container.
    std::string base = pkg.substr(0, pkg.rfind('/') + 1);
    // Item paths are relative to the package's folder both on disk and in the container, and are
    // decoded file names, not hrefs.
    for (const std::string& item : itemPaths) {
        const Entry* e = find(entries, base + item);
        EXPECT_NE(e, nullptr) << "missing entry " << base + item;
        if (e) {
            EXPECT_TRUE(e->data == readAll(packageFile.parent_path() / item))
                << "entry differs from its source: " << item;
        }
    }
    // mimetype, container.xml, the package and the items: nothing else.
    EXPECT_EQ(entries.size(), itemPaths.size() + 3);
    return entries;
}

TEST(RoundTrip, EveryItemComesBackByteForByte) {
    Sandbox box;
    Files files = minimalBook2();
    // The extra file must be left out although it lies in the book's folder; both the entry count
    // in checkRoundTrip and the name search below would notice it.
    files["notes/unlisted.txt"] = "not in the manifest, so not in the book";
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");
    ASSERT_EQ(r.exitCode, 0) << r.statusLog;

    auto entries =
        checkRoundTrip(box.root() / "package.epub", box.root() / "package.opf",
                       {"text/chapter1.xhtml", "css/style.css", "images/dot.png", "toc.ncx"});
    for (const Entry& e : entries) {
        EXPECT_EQ(e.name.find("unlisted"), std::string::npos);
    }
}

// Bytes that deflate well, and bytes that do not (a fixed pseudo-random run).
std::string compressible(size_t size) {
    std::string out;
    for (size_t line = 0; out.size() < size; ++line) {
        out += "line " + std::to_string(line) + " of a long plain text\n";
    }
    // The loop stops at the first line that reaches the size, so the surplus is cut off. The
    // running number makes each line differ.
    out.resize(size);
    return out;
}

std::string incompressible(size_t size) {
    std::string out(size, '\0');
    // The fixed start value gives the same bytes on each run, so a failure can be repeated.
    uint32_t x = 12345;
    for (char& c : out) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat quickly: the lowest
        // byte comes round every 256 steps, which would deflate very well.
        c = static_cast<char>(x >> 24);
    }
    return out;
}

struct Sized {
    const char* name;
    const char* mediaType;
    // The large sizes lie just over 9 MB, beyond the 8 MB limit, with an odd remainder: (9u << 20)
    // + 123 is 9437307 bytes, so the last piece is a short one of 123 bytes.
    size_t size;
    // Picks the generator: true for bytes that do not deflate, false for repetitive text.
    bool random;
    // Random bytes are stored in a small file but deflated in a large one. Video is stored
    // whatever its size or content, and an empty file is stored too.
    zip_uint16_t method; // what the book must use
};

// Small files are compressed whole by the workers, large ones (over 8 MB)
// copied in 1 MB pieces; both must come back byte for byte, across piece
// boundaries, stored or deflated as their type and content say.
const Sized kSized[] = {
    {"SmallText", "application/octet-stream", 100000, false, ZIP_CM_DEFLATE},
    {"SmallRandom", "application/octet-stream", 200000, true, ZIP_CM_STORE},
    {"SmallVideo", "video/mp4", 300000, false, ZIP_CM_STORE},
    {"EmptyFile", "application/octet-stream", 0, false, ZIP_CM_STORE},
    {"LargeText", "application/octet-stream", (9u << 20) + 123, false, ZIP_CM_DEFLATE},
    {"LargeRandom", "application/octet-stream", (9u << 20) + 77, true, ZIP_CM_DEFLATE},
    {"LargeVideo", "video/mp4", (9u << 20) + 1, true, ZIP_CM_STORE},
};

void PrintTo(const Sized& c, std::ostream* os) {
    *os << c.name;
}

class PackedSizes : public ::testing::TestWithParam<Sized> {};

TEST_P(PackedSizes, ComeBackByteForByte) {
    const Sized& c = GetParam();
    Sandbox box;
    Files files = minimalBook2();
    // The path has no extension, so the media type is the only hint at what the blob holds.
    files["package.opf"] = replaceOnce(files["package.opf"], "</manifest>",
                                       std::string("<item id=\"blob\" href=\"media/blob\" "
                                                   "media-type=\"") +
                                           c.mediaType + "\"/>\n</manifest>");
    files["media/blob"] = c.random ? incompressible(c.size) : compressible(c.size);
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");
    ASSERT_EQ(r.exitCode, 0) << r.statusLog;

    auto entries = checkRoundTrip(
        box.root() / "package.epub", box.root() / "package.opf",
        {"text/chapter1.xhtml", "css/style.css", "images/dot.png", "toc.ncx", "media/blob"});
    std::string folder = packageEntry(entries);
    folder = folder.substr(0, folder.rfind('/') + 1);
    const Entry* blob = find(entries, folder + "media/blob");
    // checkRoundTrip reports a missing entry but carries on, so the test has to stop here before
    // it reads the method.
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->method, c.method);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PackedSizes, ::testing::ValuesIn(kSized),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoundTrip, EncodedHrefsArePackedUnderTheirFileNames) {
    Sandbox box;
    Files files = minimalBook2();
    // The manifest and the page keep the encoded form "main%20style.css", while the file on disk
    // and the entry in the book carry a real space. The href and the link change together, so that
    // the page still refers to a listed item.
    files["package.opf"] = replaceOnce(files["package.opf"], "href=\"css/style.css\"",
                                       "href=\"css/main%20style.css\"");
    files["text/chapter1.xhtml"] =
        replaceOnce(files["text/chapter1.xhtml"], "../css/style.css", "../css/main%20style.css");
    files["css/main style.css"] = files["css/style.css"];
    files.erase("css/style.css");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");
    ASSERT_EQ(r.exitCode, 0) << r.statusLog;
    checkRoundTrip(box.root() / "package.epub", box.root() / "package.opf",
                   {"text/chapter1.xhtml", "css/main style.css", "images/dot.png", "toc.ncx"});
}

TEST(RoundTrip, SameInputGivesSameBytes) {
    Sandbox box;
    writeBook(box.root(), minimalBook3());
    ASSERT_EQ(box.compile(box.root() / "package.opf").exitCode, 0);
    // The second run writes to the same path, so the first book has to be read before it.
    std::string first = readAll(box.root() / "package.epub");
    // A later modification time must not leak into the book.
    fs::last_write_time(box.root() / "nav.xhtml",
                        fs::last_write_time(box.root() / "nav.xhtml") + std::chrono::hours(30));
    // Thirty hours move both the date and the time of day, far beyond the two-second steps of a
    // ZIP timestamp, so a leaked time would change the bytes.
    ASSERT_EQ(box.compile(box.root() / "package.opf").exitCode, 0);
    EXPECT_TRUE(first == readAll(box.root() / "package.epub"));
}

// Compiles the Open eBook 1.x book with `from` replaced by `to` in `file`.
RunResult compileLegacy(const Sandbox& box, const std::string& file, const std::string& from,
                        const std::string& to) {
    // The caller owns the sandbox, so the book that the run wrote, or its absence, can still be
    // examined afterwards.
    Files files = legacyBook();
    files[file] = replaceOnce(files[file], from, to);
    writeBook(box.root(), files);
    return box.compile(box.root() / "package.opf");
}

TEST(RoundTrip, LegacyPackageIsRewrittenWithAGeneratedNcx) {
    Sandbox box;
    writeBook(box.root(), legacyBook());

    RunResult r = box.compile(box.root() / "package.opf");
    ASSERT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;

    // Uses unpack directly, since the package in the book is meant to differ from its source.
    std::vector<Entry> entries = unpack(box.root() / "package.epub");
    std::string pkg = packageEntry(entries);
    const Entry* opf = find(entries, pkg);
    ASSERT_NE(opf, nullptr);
    EXPECT_NE(opf->data.find("xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\""),
              std::string::npos)
        << opf->data;
    EXPECT_NE(opf->data.find("<dc:title>Test Book</dc:title>"), std::string::npos);
    EXPECT_NE(opf->data.find("media-type=\"text/css\""), std::string::npos);
    // The old media types must be gone from the whole package, not just from the style sheet's
    // item.
    EXPECT_EQ(opf->data.find("x-oeb1"), std::string::npos);
    std::string base = pkg.substr(0, pkg.rfind('/') + 1);
    // The table of contents is expected beside the package, so its links are relative to that same
    // folder.
    const Entry* ncx = find(entries, base + "toc.ncx");
    ASSERT_NE(ncx, nullptr);
    EXPECT_NE(ncx->data.find("<content src=\"text/chapter1.xhtml\"/>"), std::string::npos);
    EXPECT_NE(ncx->data.find("<text>Chapter One</text>"), std::string::npos) << "title as label";
    EXPECT_NE(ncx->data.find("content=\"urn:uuid:12345678"), std::string::npos);
    // The content itself is untouched.
    const Entry* chapter = find(entries, base + "text/chapter1.xhtml");
    ASSERT_NE(chapter, nullptr);
    EXPECT_TRUE(chapter->data == readAll(box.root() / "text/chapter1.xhtml"));
}

// Each spine page names its own entry, by its title or, without one, by its
// place in the spine.
TEST(RoundTrip, LegacyNcxLabelsFollowTheSpinePages) {
    Sandbox box;
    Files files = legacyBook();
    files["text/untitled.xhtml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head/>"
                                   "<body><p>No title here.</p></body></html>\n";
    // The page needs both a manifest item and a spine entry; the label's number comes from its
    // place in the spine.
    files["package.opf"] = replaceOnce(
        files["package.opf"], "</manifest>",
        "<item id=\"untitled\" href=\"text/untitled.xhtml\" media-type=\"text/x-oeb1-document\"/>"
        "\n</manifest>");
    files["package.opf"] =
        replaceOnce(files["package.opf"], "<itemref idref=\"chapter1\"/>",
                    "<itemref idref=\"chapter1\"/><itemref idref=\"untitled\"/>");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");
    ASSERT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    std::vector<Entry> entries = unpack(box.root() / "package.epub");
    std::string pkg = packageEntry(entries);
    const Entry* ncx = find(entries, pkg.substr(0, pkg.rfind('/') + 1) + "toc.ncx");
    ASSERT_NE(ncx, nullptr);
    // Matches each text element in document order, so the book's own title comes first, ahead of
    // the page labels.
    std::regex labels("<text>([^<]*)</text>");
    std::vector<std::string> found;
    for (std::sregex_iterator m(ncx->data.begin(), ncx->data.end(), labels), end; m != end; ++m) {
        found.push_back((*m)[1]);
    }
    // The untitled page is "Section 2" because it stands second in the spine, although it is the
    // first page without a title.
    EXPECT_EQ(found, (std::vector<std::string>{"Test Book", "Chapter One", "Section 2"}))
        << ncx->data;
}

// The page the NCX took its title from is judged as it was parsed: a broken
// one is refused once, at its line.
TEST(RoundTrip, LegacyPageNotWellFormedIsRefusedOnce) {
    Sandbox box;
    // A bare ampersand opens an entity reference in XML, so this one character makes the page not
    // well-formed. The replaced paragraph stays on its line.
    RunResult r =
        compileLegacy(box, "text/chapter1.xhtml", "<p>It was a dark and stormy night.</p>",
                      "<p>It was dark & stormy.</p>");
    EXPECT_EQ(r.firstLine(), "[ERROR_CONTENT_XML]") << r.statusLog;
    size_t broken = 0;
    for (const std::string& line : r.lines) {
        if (line.find("[xml-not-well-formed]") != std::string::npos) {
            ++broken;
            EXPECT_EQ(line.rfind((box.root() / "text/chapter1.xhtml(10)").string(), 0), 0u) << line;
        }
    }
    // One message exactly: reading the page for its title as well as for checking must not report
    // it twice.
    EXPECT_EQ(broken, 1u) << r.statusLog;
    EXPECT_FALSE(fs::exists(box.root() / "package.epub"));
}

// The rewritten package lists the spine the loader read: an itemref of
// another namespace, which names nothing, stays out of it.
TEST(RoundTrip, LegacySpineIsTheOneRead) {
    Sandbox box;
    RunResult r = compileLegacy(box, "package.opf", "<itemref idref=\"chapter1\"/>",
                                "<itemref idref=\"chapter1\"/><x:itemref xmlns:x=\"urn:x\" "
                                "idref=\"none\"/>");
    ASSERT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    std::vector<Entry> entries = unpack(box.root() / "package.epub");
    const Entry* opf = find(entries, packageEntry(entries));
    ASSERT_NE(opf, nullptr);
    // The match covers the spine from its opening to its closing tag, line breaks included, so one
    // more itemref of either kind would break it.
    EXPECT_NE(opf->data.find("<spine toc=\"ncx\">\n    <itemref idref=\"chapter1\"/>\n  </spine>"),
              std::string::npos)
        << opf->data;
}

// A second spine of the old form is refused like one of the new, before the
// package is rewritten from it.
TEST(RoundTrip, LegacySecondSpineIsRefused) {
    Sandbox box;
    RunResult r = compileLegacy(box, "package.opf", "</spine>",
                                "</spine>\n<spine><itemref idref=\"none\"/></spine>");
    EXPECT_EQ(r.firstLine(), "[ERROR_PACKAGE_XML]") << r.statusLog;
    // The first line carries the result code and the message follows it, so the test stops here if
    // there is no second line to read.
    ASSERT_GE(r.lines.size(), 2u) << r.statusLog;
    EXPECT_NE(r.lines[1].find("package.opf(16): error [package-sections]: "), std::string::npos)
        << r.statusLog;
    EXPECT_FALSE(fs::exists(box.root() / "package.epub"));
}

// The real books: dozens of files in nested folders, fonts-free but with
// large XHTML and images.
TEST(RoundTrip, CorpusBooksComeBackByteForByte) {
    fs::path corpus = fs::path(PAGRIN_CORPUS) / "standardebooks";
    // The corpus is optional: without its folder the test is reported as skipped, not failed.
    if (!fs::exists(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    int books = 0;
    for (const auto& dir : fs::directory_iterator(corpus)) {
        Sandbox box;
        // Works on a copy, because the compiler writes the book beside the package and the corpus
        // must stay as it is.
        fs::path copy = box.root() / "epub";
        fs::copy(dir.path() / "src" / "epub", copy, fs::copy_options::recursive);
        // Copying can carry over read-only permissions, and the compiler must be able to create
        // content.epub in this folder. Only the top folder is changed, not what lies below it.
        fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);

        RunResult r = box.compile(copy / "content.opf");
        // A failure ends the whole test, so the books after it are not tried in that run.
        ASSERT_EQ(r.exitCode, 0) << dir.path() << "\n" << r.statusLog;

        std::vector<std::string> items;
        // [^>]* keeps the match within one tag. The href is used as a file path without decoding,
        // so this works only for books whose hrefs need no percent-encoding.
        std::regex href("<item [^>]*href=\"([^\"]+)\"");
        // The text needs a variable of its own, because the regex iterator keeps pointing into it
        // during the loop.
        std::string opf = readAll(copy / "content.opf");
        for (std::sregex_iterator it(opf.begin(), opf.end(), href), end; it != end; ++it) {
            items.push_back((*it)[1].str());
        }
        // Guards the pattern itself: if it stopped matching, the list would come out short.
        EXPECT_GT(items.size(), 10u);
        checkRoundTrip(copy / "content.epub", copy / "content.opf", items);
        ++books;
    }
    // An empty or incomplete corpus folder would otherwise pass unnoticed. The number has to
    // change along with the corpus.
    EXPECT_EQ(books, 3);
}

} // namespace
