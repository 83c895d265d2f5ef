// What the status log and exit code say for good and broken packages.
#include "harness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pagrin_test;

namespace {

// Checks what a compile run leaves behind: the first log line, the problem lines after it, the
// exit code and the book file. The usual path takes a minimal 2.0 or 3.0 book as a map from file
// name to text, edits it by text replacement, writes it into a sandbox, runs the compiler on the
// package and inspects the result. Two tables of broken books share one parameterized test and a
// table of warned books feeds another; separate tests cover sound books, output files, reporting,
// usage and XML entities. The expected line numbers depend on the exact layout of the minimal
// books, so a change to their text can shift the numbers here.
struct Fault {
    // Becomes the last part of the test's name, so it must hold letters, digits or underscores and
    // be unique within its table.
    const char* name;
    bool opf3; // start from the 3.0 book instead of 2.0
    // Edits a copy built for the one case, so nothing carries over to the next row.
    std::function<void(Files&)> breakIt;
    // Compared with the whole first log line, without its line ending.
    const char* status;
    // Goes with the status: rows with the same status expect the same code, such as 4 for
    // [ERROR_MANIFEST].
    int exitCode;
    // Matched as a substring, so its form sets how strict it is. "package.opf(10)" pins the line,
    // "package.opf(" takes a number of whatever value, and a bare "package.opf" passes without a
    // number.
    const char* blames; // file the second log line must name, with its line number
    // Matched together with its brackets, so a longer id that merely contains this one does not
    // pass.
    const char* rule;   // the id of the rule that line must name
};

// The search text must stand in the package exactly as written, quotes and line breaks included. A
// replacement without a newline keeps the line numbers below it; one with a newline shifts them.
void editPackage(Files& f, const std::string& from, const std::string& to) {
    f["package.opf"] = replaceOnce(f["package.opf"], from, to);
}

const Fault kFaults[] = {
    {"PackageNotWellFormed", false, [](Files& f) { editPackage(f, "</manifest>", "</manifes>"); },
     "[ERROR_PACKAGE_XML]", 2, "package.opf(", "package-not-well-formed"},
    {"PackageWrongNamespace", false,
     [](Files& f) { editPackage(f, "http://www.idpf.org/2007/opf", "urn:not-opf"); },
     "[ERROR_PACKAGE_XML]", 2, "package.opf(", "package-root"},
    {"PackageWithoutVersion", false, [](Files& f) { editPackage(f, " version=\"2.0\"", ""); },
     "[ERROR_PACKAGE_XML]", 2, "package.opf(2)", "package-version"},
    // Each section once, in every form of the package.
    {"MetadataTwice", false,
     [](Files& f) { editPackage(f, "</metadata>", "</metadata>\n<metadata/>"); },
     "[ERROR_PACKAGE_XML]", 2, "package.opf(8)", "package-sections"},
    {"ManifestTwice", false,
     [](Files& f) { editPackage(f, "</manifest>", "</manifest>\n<manifest>\n</manifest>"); },
     "[ERROR_PACKAGE_XML]", 2, "package.opf(14)", "package-sections"},
    {"GuideTwice", false,
     [](Files& f) { editPackage(f, "</spine>", "</spine>\n<guide/>\n<guide/>"); },
     "[ERROR_PACKAGE_XML]", 2, "package.opf(18)", "package-sections"},
    {"SpineTwiceIn3", true,
     [](Files& f) {
         editPackage(f, "</spine>", "</spine>\n<spine>\n<itemref idref=\"chapter1\"/>\n</spine>");
     },
     "[ERROR_PACKAGE_XML]", 2, "package.opf(18)", "package-sections"},
    {"TitleMissing", false, [](Files& f) { editPackage(f, "<dc:title>Test Book</dc:title>", ""); },
     "[ERROR_METADATA]", 3, "package.opf(3)", "metadata-required"},
    {"LanguageEmpty", false,
     [](Files& f) {
         editPackage(f, "<dc:language>en</dc:language>", "<dc:language> </dc:language>");
     },
     "[ERROR_METADATA]", 3, "package.opf(5)", "metadata-required"},
    {"UniqueIdentifierDangling", false,
     [](Files& f) { editPackage(f, "unique-identifier=\"bookid\"", "unique-identifier=\"isbn\""); },
     "[ERROR_METADATA]", 3, "package.opf(2)", "metadata-unique-identifier"},
    {"ModifiedDateMissingIn3", true,
     [](Files& f) {
         editPackage(f, "<meta property=\"dcterms:modified\">2024-01-01T00:00:00Z</meta>", "");
     },
     "[ERROR_METADATA]", 3, "package.opf(3)", "metadata-modified"},
    {"ItemWithoutMediaType", false,
     [](Files& f) { editPackage(f, " media-type=\"text/css\"", ""); }, "[ERROR_MANIFEST]", 4,
     "package.opf(10)", "manifest-item-attributes"},
    {"DuplicateItemId", false, [](Files& f) { editPackage(f, "id=\"css\"", "id=\"chapter1\""); },
     "[ERROR_MANIFEST]", 4, "package.opf(10)", "manifest-id"},
    {"FallbackToNothing", false,
     [](Files& f) {
         editPackage(f, "media-type=\"image/png\"", "media-type=\"image/png\" fallback=\"gone\"");
     },
     "[ERROR_MANIFEST]", 4, "package.opf(11)", "manifest-fallback"},
    {"ManifestFileMissing", false, [](Files& f) { f.erase("css/style.css"); },
     "[ERROR_MISSING_FILE]", 5, "package.opf(10)", "missing-file"},
    {"SpineMissing", false,
     [](Files& f) {
         // The whole element goes, over three lines, so the search text has to match its line
         // breaks too. With no spine left to point at, the row asks just for the file name.
         editPackage(f, "<spine toc=\"ncx\">\n<itemref idref=\"chapter1\"/>\n</spine>", "");
     },
     "[ERROR_SPINE]", 7, "package.opf", "spine-empty"},
    {"ItemrefToUnknownId", false,
     [](Files& f) {
         editPackage(f, "<itemref idref=\"chapter1\"/>", "<itemref idref=\"chapter9\"/>");
     },
     "[ERROR_SPINE]", 7, "package.opf(15)", "spine-idref"},
    {"ItemrefRepeated", false,
     [](Files& f) {
         editPackage(f, "<itemref idref=\"chapter1\"/>",
                     "<itemref idref=\"chapter1\"/>\n<itemref idref=\"chapter1\"/>");
     },
     "[ERROR_SPINE]", 7, "package.opf(16)", "spine-repeated"},
    {"SpineTocAttributeMissing", false,
     [](Files& f) { editPackage(f, "<spine toc=\"ncx\">", "<spine>"); }, "[ERROR_NAVIGATION]", 8,
     "package.opf(14)", "nav-ncx-toc"},
    {"SpineTocNamesXhtml", false,
     [](Files& f) { editPackage(f, "<spine toc=\"ncx\">", "<spine toc=\"chapter1\">"); },
     "[ERROR_NAVIGATION]", 8, "package.opf(14)", "nav-ncx-toc"},
    {"NoNavigationDocumentIn3", true, [](Files& f) { editPackage(f, " properties=\"nav\"", ""); },
     "[ERROR_NAVIGATION]", 8, "package.opf", "nav-document"},
    {"TwoNavigationDocumentsIn3", true,
     [](Files& f) {
         editPackage(f, "media-type=\"application/xhtml+xml\"/>",
                     "media-type=\"application/xhtml+xml\" properties=\"nav\"/>");
     },
     "[ERROR_NAVIGATION]", 8, "package.opf(11)", "nav-document"},
    {"NcxIdentifierDiffers", false,
     [](Files& f) {
         f["toc.ncx"] = replaceOnce(f["toc.ncx"], "content=\"urn:uuid:", "content=\"urn:isbn:");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(3)", "nav-ncx-uid"},
    {"XhtmlNotWellFormed", false,
     [](Files& f) {
         f["text/chapter1.xhtml"] =
             replaceOnce(f["text/chapter1.xhtml"], "stormy night.</p>", "stormy night.</b>");
     },
     "[ERROR_CONTENT_XML]", 9, "text/chapter1.xhtml(10)", "xml-not-well-formed"},
    {"ImageNotInManifest", false,
     [](Files& f) {
         // The path is taken from the chapter's folder: "../images/line.png" in text/ means
         // images/line.png, which no manifest item names.
         f["text/chapter1.xhtml"] =
             replaceOnce(f["text/chapter1.xhtml"], "../images/dot.png", "../images/line.png");
     },
     "[ERROR_REFERENCE]", 10, "text/chapter1.xhtml(11)", "ref-not-in-manifest"},
    {"LinkToMissingFragment", false,
     [](Files& f) {
         // A link of just a fragment points into the chapter itself, which has the id "start" but
         // not "finish".
         f["text/chapter1.xhtml"] =
             replaceOnce(f["text/chapter1.xhtml"], "href=\"#start\"", "href=\"#finish\"");
     },
     "[ERROR_REFERENCE]", 10, "text/chapter1.xhtml(11)", "ref-fragment"},
    {"MetadataMissing", false,
     [](Files& f) {
         editPackage(f,
                     f["package.opf"].substr(f["package.opf"].find("<metadata"),
                                             f["package.opf"].find("</metadata>") + 11 -
                                                 f["package.opf"].find("<metadata")),
                     "");
     },
     "[ERROR_METADATA]", 3, "package.opf(2)", "metadata-missing"},
    {"PrefixMalformed", true,
     [](Files& f) { editPackage(f, "version=\"3.0\"", "version=\"3.0\" prefix=\"se\""); },
     "[ERROR_METADATA]", 3, "package.opf(2)", "metadata-prefix"},
    {"ManifestWithoutItems", false,
     [](Files& f) {
         // These are the ids of the four items of the 2.0 manifest. An item added to the minimal
         // book must be added here as well, or the manifest would not end up empty.
         for (const char* id : {"chapter1", "css", "dot", "ncx"}) {
             std::string& opf = f["package.opf"];
             // The search for "<item id=" does not hit the spine's "<itemref idref=". If an id is
             // not found, erase gets npos and throws, so a renamed item fails the test instead of
             // slipping through.
             size_t at = opf.find(std::string("<item id=\"") + id + "\"");
             opf.erase(at, opf.find('\n', at) + 1 - at);
         }
     },
     "[ERROR_MANIFEST]", 4, "package.opf(8)", "manifest-empty"},
    {"ItemNamingOnlyAFragment", false,
     [](Files& f) { editPackage(f, "href=\"css/style.css\"", "href=\"#css\""); },
     "[ERROR_MANIFEST]", 4, "package.opf(10)", "manifest-href"},
    {"ItemNamingThePackage", false,
     [](Files& f) { editPackage(f, "href=\"css/style.css\"", "href=\"package.opf\""); },
     "[ERROR_MANIFEST]", 4, "package.opf(10)", "manifest-self"},
    {"TwoItemsNamingOneFile", false,
     [](Files& f) { editPackage(f, "href=\"images/dot.png\"", "href=\"css/style.css\""); },
     "[ERROR_MANIFEST]", 4, "package.opf(11)", "manifest-duplicate"},
    {"ItemNameWithBackslash", false,
     [](Files& f) { editPackage(f, "href=\"css/style.css\"", "href=\"css\\style.css\""); },
     "[ERROR_UNSAFE_PATH]", 6, "package.opf(10)", "unsafe-name"},
    {"NcxWithAnotherRoot", false,
     [](Files& f) {
         // Both tags are renamed together, so the file stays well-formed and the root's name is
         // what is wrong.
         f["toc.ncx"] =
             replaceOnce(replaceOnce(f["toc.ncx"], "<ncx ", "<ncy "), "</ncx>", "</ncy>");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(2)", "nav-ncx-root"},
    {"NcxIdNotAName", false,
     [](Files& f) { f["toc.ncx"] = replaceOnce(f["toc.ncx"], "id=\"np-1\"", "id=\"1np\""); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-id"},
    {"NcxPageTargetOfUnknownType", false,
     [](Files& f) {
         f["toc.ncx"] =
             replaceOnce(f["toc.ncx"], "</navMap>",
                         "</navMap>\n<pageList><pageTarget id=\"p1\" type=\"odd\" value=\"1\" "
                         "playOrder=\"2\"><navLabel><text>1</text></navLabel><content "
                         "src=\"text/chapter1.xhtml#start\"/></pageTarget></pageList>");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(8)", "nav-ncx-page-target"},
    {"NcxContentOutsideTheBook", false,
     [](Files& f) {
         // The address is a proper one, but an NCX entry has to lead to a file of the book.
         f["toc.ncx"] = replaceOnce(f["toc.ncx"], "src=\"text/chapter1.xhtml#start\"",
                                    "src=\"https://example.org/c.xhtml\"");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-target"},
    // The NCX's entries are in the loaded reference list too, judged under its status.
    {"NcxContentNotInManifest", false,
     [](Files& f) {
         f["toc.ncx"] = replaceOnce(f["toc.ncx"], "src=\"text/chapter1.xhtml#start\"",
                                    "src=\"text/none.xhtml\"");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-target"},
    {"IdUsedTwice", false,
     [](Files& f) {
         f["text/chapter1.xhtml"] =
             replaceOnce(f["text/chapter1.xhtml"], "<p>It was", "<p id=\"start\">It was");
     },
     "[ERROR_CONTENT_XML]", 9, "text/chapter1.xhtml(10)", "xml-id-repeated"},
    {"ImageOfMalformedWebAddress", false,
     [](Files& f) {
         // A scheme without "//" and a host is neither a relative path nor a usable web address;
         // it is reported as a bad address, not as a file missing from the manifest.
         f["text/chapter1.xhtml"] = replaceOnce(
             f["text/chapter1.xhtml"], "src=\"../images/dot.png\"", "src=\"http:dot.png\"");
     },
     "[ERROR_REFERENCE]", 10, "text/chapter1.xhtml(11)", "ref-bad-url"},
    {"ImageRemoteAndUndeclared", false,
     [](Files& f) {
         // The address is well formed this time, so it gets past the check of the row above and is
         // refused for not being declared.
         f["text/chapter1.xhtml"] =
             replaceOnce(f["text/chapter1.xhtml"], "src=\"../images/dot.png\"",
                         "src=\"https://example.org/dot.png\"");
     },
     "[ERROR_REFERENCE]", 10, "text/chapter1.xhtml(11)", "ref-remote-undeclared"},
    {"ImageAbovePackageFolder", false,
     [](Files& f) {
         // From text/, the first ".." reaches the package's folder and the second leaves it.
         f["text/chapter1.xhtml"] = replaceOnce(
             f["text/chapter1.xhtml"], "src=\"../images/dot.png\"", "src=\"../../dot.png\"");
     },
     "[ERROR_REFERENCE]", 10, "text/chapter1.xhtml(11)", "ref-outside"},
    {"GuideReferenceNotInManifest", false,
     [](Files& f) {
         editPackage(f, "</spine>",
                     "</spine>\n<guide><reference type=\"text\" title=\"T\" "
                     "href=\"text/chapter2.xhtml\"/></guide>");
     },
     "[ERROR_REFERENCE]", 10, "package.opf(17)", "ref-guide"},
    {"HtmlRootHoldingMoreThanHeadAndBody", true,
     [](Files& f) {
         f["text/chapter1.xhtml"] =
             replaceOnce(f["text/chapter1.xhtml"], "</head>", "</head>\n<div/>");
     },
     "[ERROR_CONTENT_MARKUP]", 21, "text/chapter1.xhtml(8)", "markup-parent"},
    {"DirectionNotKnown", true,
     [](Files& f) {
         f["text/chapter1.xhtml"] =
             replaceOnce(f["text/chapter1.xhtml"], "<p>It was", "<p dir=\"up\">It was");
     },
     "[ERROR_CONTENT_MARKUP]", 21, "text/chapter1.xhtml(10)", "markup-dir"},
    {"OverlayNamingNoItem", true,
     [](Files& f) {
         editPackage(f, "href=\"text/chapter1.xhtml\"",
                     "href=\"text/chapter1.xhtml\" media-overlay=\"nothing\"");
     },
     "[ERROR_MEDIA_OVERLAY]", 23, "package.opf(11)", "overlay-item"},
    {"StyleSheetUrlAbovePackageFolder", true,
     [](Files& f) { f["css/style.css"] = "body { background: url(../../x.png); }\n"; },
     "[ERROR_CSS]", 15, "css/style.css(1)", "css-url-outside"},
    {"StyleSheetRemoteFontUndeclared", true,
     [](Files& f) {
         // With this property the style sheet's item admits to remote resources. What is left
         // undeclared is the font itself, which no item names.
         editPackage(f, "media-type=\"text/css\"",
                     "media-type=\"text/css\" properties=\"remote-resources\"");
         f["css/style.css"] =
             "@font-face { font-family: f; src: url(https://example.org/f.woff); }\n";
     },
     "[ERROR_CSS]", 15, "css/style.css(1)", "css-remote-undeclared"},
};

// Calls can follow one another: a later edit searches the text the earlier one left.
void editNcx(Files& f, const std::string& from, const std::string& to) {
    f["toc.ncx"] = replaceOnce(f["toc.ncx"], from, to);
}

// This and kContent must match the NCX of the minimal book, where they stand side by side, since
// some rows search for them. As both are plain pointers, a concatenation needs a std::string among
// its first two operands.
const char* kLabel = "<navLabel><text>Chapter One</text></navLabel>";
// Points to an id the chapter has, so new entries built from it bring no reference error of their
// own.
const char* kContent = "<content src=\"text/chapter1.xhtml#start\"/>";

// The NCX's content models (Z39.86-2005 8): where each element stands and
// what it holds answer to nav-ncx-structure, attributes to nav-ncx-attribute.
// Lines of the NCX: ncx 2, head 3, docTitle 4, navMap 5, navPoint 6.
const Fault kNcxModel[] = {
    {"NcxWithoutNavMap", false,
     [](Files& f) {
         editNcx(f, "<navMap>", "<!--");
         editNcx(f, "</navMap>", "-->");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(2)", "nav-ncx-structure"},
    {"NcxNavPointBeforeLabel", false,
     [](Files& f) {
         editNcx(f, "</navPoint>", "</navPoint><navLabel><text>Contents</text></navLabel>");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-structure"},
    {"NcxDocTitleAfterNavMap", false,
     [](Files& f) {
         editNcx(f, "<docTitle><text>Test Book</text></docTitle>\n", "");
         editNcx(f, "</ncx>", "<docTitle><text>Test Book</text></docTitle></ncx>");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(4)", "nav-ncx-structure"},
    {"NcxContentBeforeLabel", false,
     [](Files& f) { editNcx(f, std::string(kLabel) + kContent, std::string(kContent) + kLabel); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-structure"},
    {"NcxNavPointWithoutContent", false, [](Files& f) { editNcx(f, kContent, ""); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-structure"},
    {"NcxUnknownElementInLabel", false,
     [](Files& f) { editNcx(f, "Chapter One</text>", "Chapter One</text><span/>"); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-structure"},
    {"NcxXhtmlElementInLabel", false,
     [](Files& f) {
         // An element of another namespace gets no exemption: it is refused like the unknown NCX
         // element of the row above.
         editNcx(f, "Chapter One</text>",
                 "Chapter One</text><b xmlns=\"http://www.w3.org/1999/xhtml\"/>");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-structure"},
    {"NcxTextInNavPoint", false, [](Files& f) { editNcx(f, kLabel, std::string(kLabel) + "1"); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-structure"},
    {"NcxEmptyPageList", false, [](Files& f) { editNcx(f, "</navMap>", "</navMap>\n<pageList/>"); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(8)", "nav-ncx-structure"},
    {"NcxNavListWithoutLabel", false,
     [](Files& f) {
         editNcx(f, "</navMap>",
                 "</navMap>\n<navList><navTarget id=\"t1\" playOrder=\"2\">" + std::string(kLabel) +
                     kContent + "</navTarget></navList>");
     },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(8)", "nav-ncx-structure"},
    {"NcxPlayOrderNotANumber", false,
     [](Files& f) { editNcx(f, "playOrder=\"1\"", "playOrder=\"first\""); }, "[ERROR_NAVIGATION]",
     8, "toc.ncx(6)", "nav-ncx-attribute"},
    {"NcxPlayOrderZero", false, [](Files& f) { editNcx(f, "playOrder=\"1\"", "playOrder=\"0\""); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-attribute"},
    {"NcxUnknownAttribute", false,
     [](Files& f) { editNcx(f, "playOrder=\"1\"", "playOrder=\"1\" href=\"x\""); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(6)", "nav-ncx-attribute"},
    {"NcxMetaWithoutContent", false,
     [](Files& f) { editNcx(f, "</head>", "<meta name=\"dtb:depth\"/></head>"); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(3)", "nav-ncx-attribute"},
    {"NcxOfAnotherVersion", false,
     [](Files& f) { editNcx(f, "version=\"2005-1\"", "version=\"2005-2\""); }, "[ERROR_NAVIGATION]",
     8, "toc.ncx(2)", "nav-ncx-attribute"},
    {"NcxDirectionUnknown", false,
     [](Files& f) { editNcx(f, "version=\"2005-1\"", "version=\"2005-1\" dir=\"up\""); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(2)", "nav-ncx-attribute"},
    {"NcxTextWithUnknownAttribute", false,
     [](Files& f) { editNcx(f, "<text>Test Book", "<text lang=\"en\">Test Book"); },
     "[ERROR_NAVIGATION]", 8, "toc.ncx(4)", "nav-ncx-attribute"},
};

// GoogleTest finds this by argument-dependent lookup and uses it in its messages; without it a
// failing row would be shown as raw bytes.
void PrintTo(const Fault& fault, std::ostream* os) {
    *os << fault.name;
}

// One suite for both tables: OneFaultEach and NcxModel run the same checks, so a new row needs no
// new test code.
class BrokenPackage : public ::testing::TestWithParam<Fault> {};

TEST_P(BrokenPackage, IsRefusedWithItsStatusAndNoBook) {
    const Fault& fault = GetParam();
    // A sandbox for each case keeps the log or book of one run from passing for that of another.
    Sandbox box;
    Files files = fault.opf3 ? minimalBook3() : minimalBook2();
    fault.breakIt(files);
    fs::path book = box.root() / "book";
    writeBook(book, files);

    RunResult r = box.compile(book / "package.opf");

    EXPECT_EQ(r.firstLine(), fault.status) << r.statusLog;
    EXPECT_EQ(r.exitCode, fault.exitCode);
    // Stops here if there is no second line, since the checks below index it.
    ASSERT_GE(r.lines.size(), 2u) << "the log must say what to fix";
    EXPECT_NE(r.lines[1].find(fault.blames), std::string::npos) << r.statusLog;
    EXPECT_NE(r.lines[1].find(std::string(": error [") + fault.rule + "]: "), std::string::npos)
        << r.statusLog;
    // The book would be written beside the package under the package's name, so this is where a
    // wrongly written one would show.
    EXPECT_FALSE(fs::exists(book / "package.epub"));
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, BrokenPackage, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(NcxModel, BrokenPackage, ::testing::ValuesIn(kNcxModel),
                         [](const auto& info) { return std::string(info.param.name); });

// Every structure of the NCX in its place: custom tests and metadata in the
// head, an author, navigation information and labels, nested points, a page
// list of every type and a list of other targets.
TEST(GoodPackage, NcxWithEveryStructureCompilesClean) {
    Sandbox box;
    Files files = minimalBook2();
    // A page list asks for the edition its pages come from.
    editPackage(files, "</metadata>", "<dc:source>urn:isbn:9780000000002</dc:source></metadata>");
    editNcx(files, "version=\"2005-1\"", "version=\"2005-1\" xml:lang=\"en-GB\" dir=\"ltr\"");
    // Added at the start of the head, so the identifier already there stays. The depth of 2
    // matches the one point nested in another below.
    editNcx(files, "<head>",
            "<head><smilCustomTest id=\"pn\" defaultState=\"true\" override=\"visible\" "
            "bookStruct=\"PAGE_NUMBER\"/><meta name=\"dtb:depth\" content=\"2\" scheme=\"x\"/>");
    editNcx(files, "</docTitle>",
            "</docTitle>\n<docAuthor id=\"a\"><text>A. Writer</text></docAuthor>");
    // The order inside a navMap is information first, then labels, then points; both go in
    // directly after the opening tag.
    editNcx(files, "<navMap>",
            "<navMap id=\"map\"><navInfo xml:lang=\"en\"><text>Contents</text></navInfo>"
            "<navLabel dir=\"ltr\"><text>Contents</text></navLabel>");
    // Goes in before the first point's closing tag and then restores that tag, which is why the
    // text ends with two of them.
    editNcx(files, "</navPoint>",
            "<navPoint id=\"np-2\" class=\"section\" playOrder=\"2\">" + std::string(kLabel) +
                kContent + "</navPoint></navPoint>");
    // The page list has to come before the list of other targets. The play order runs on from the
    // points: 3 and 4 for the pages, 5 for the note.
    editNcx(files, "</navMap>",
            "</navMap>\n<pageList id=\"pages\"><navLabel><text>Pages</text></navLabel>"
            "<pageTarget id=\"pi\" type=\"front\" value=\"i\" playOrder=\"3\">" +
                std::string(kLabel) + kContent +
                "</pageTarget><pageTarget id=\"p1\" type=\"normal\" value=\"1\" "
                "playOrder=\"4\">" +
                kLabel + kContent +
                "</pageTarget></pageList>\n<navList class=\"notes\"><navLabel><text>Notes</text>"
                "</navLabel><navTarget id=\"n1\" value=\"1\" playOrder=\"5\">" +
                kLabel + kContent + "</navTarget></navList>");
    writeBook(box.root() / "book", files);
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.exitCode, 0) << r.statusLog;
    // Compares the whole log, because warnings leave the exit code at 0 and would pass the check
    // above.
    EXPECT_EQ(r.statusLog, "[ERROR_NONE]\r\n");
}

// Old books often leave the NCX's head empty: no dtb:uid, no depth.
TEST(GoodPackage, NcxWithAnEmptyHeadCompilesClean) {
    Sandbox box;
    Files files = minimalBook2();
    // Without an identifier in the NCX there is nothing to compare with the package's, so its
    // absence is accepted where a different one is an error.
    editNcx(files,
            "<head><meta name=\"dtb:uid\" content=\"urn:uuid:12345678-1234-1234-1234-"
            "123456789abc\"/></head>",
            "<head/>");
    writeBook(box.root() / "book", files);
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.exitCode, 0) << r.statusLog;
    EXPECT_EQ(r.statusLog, "[ERROR_NONE]\r\n");
}

TEST(GoodPackage, Opf2AndOpf3CompileWithCleanLog) {
    for (const Files& files : {minimalBook2(), minimalBook3()}) {
        // Made inside the loop: with a shared sandbox, the first book's output could satisfy the
        // file check for the second.
        Sandbox box;
        writeBook(box.root() / "book", files);
        RunResult r = box.compile(box.root() / "book" / "package.opf");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.statusLog, "[ERROR_NONE]\r\n");
        EXPECT_TRUE(fs::is_regular_file(box.root() / "book" / "package.epub"));
    }
}

TEST(GoodPackage, WarningsFollowTheSuccessLine) {
    Sandbox box;
    Files files = minimalBook2();
    // The file has to exist as well as its item, or the run would end with a missing-file error
    // instead of a warning.
    files["extra.html"] = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>";
    editPackage(files, "</manifest>",
                "<item id=\"extra\" href=\"extra.html\" media-type=\"text/html\"/>\n</manifest>");
    writeBook(box.root(), files);
    RunResult r = box.compile(box.root() / "package.opf");
    EXPECT_EQ(r.exitCode, 0);
    // Exactly one warning after the status; the lines are indexed next, so a wrong count must stop
    // the test.
    ASSERT_EQ(r.lines.size(), 2u) << r.statusLog;
    EXPECT_EQ(r.lines[0], "[ERROR_NONE]");
    EXPECT_NE(r.lines[1].find("warning"), std::string::npos);
    EXPECT_NE(r.lines[1].find("package.opf(13)"), std::string::npos);
}

// Warnings of sound packages, each named by its rule; the book is written.
struct Warned {
    const char* name;
    bool opf3;
    // Must leave the book compilable: an edit that causes an error changes the status and fails
    // the test.
    std::function<void(Files&)> change;
    // Looked for in the whole log, so other warnings may stand before it.
    const char* rule;
};

// Both minimal books keep their chapter at this path, so it serves 2.0 and 3.0 rows.
void chapter(Files& f, const std::string& from, const std::string& to) {
    f["text/chapter1.xhtml"] = replaceOnce(f["text/chapter1.xhtml"], from, to);
}

const Warned kWarned[] = {
    {"HtmlMediaType", false,
     [](Files& f) {
         f["extra.html"] = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>";
         editPackage(f, "</manifest>",
                     "<item id=\"extra\" href=\"extra.html\" media-type=\"text/html\"/>\n"
                     "</manifest>");
     },
     "manifest-html-type"},
    {"SpinePageMap", false,
     [](Files& f) {
         // The attribute names an item that exists, so the warning is about the attribute and not
         // about a dangling id.
         editPackage(f, "<spine toc=\"ncx\">", "<spine toc=\"ncx\" page-map=\"ncx\">");
     },
     "spine-page-map"},
    {"ScriptInEpub2", false,
     [](Files& f) {
         chapter(f, "</body>", "<script type=\"text/javascript\">var a = 1;</script>\n</body>");
     },
     "markup-epub2-script"},
    {"ParagraphInHgroup", true,
     [](Files& f) {
         // The heading keeps its id, so links to "start" still resolve and the added paragraph is
         // what draws the warning.
         chapter(f, "<h1 id=\"start\">Chapter One</h1>",
                 "<hgroup><h1 id=\"start\">Chapter One</h1><p>A tale</p></hgroup>");
     },
     "markup-hgroup"},
    {"FragmentOfARasterImage", true,
     [](Files& f) { chapter(f, "src=\"../images/dot.png\"", "src=\"../images/dot.png#x\""); },
     "resource-image-fragment"},
    {"RemoteResourcesOnAScriptedDocument", true,
     [](Files& f) {
         // Both edits are needed. The script makes "scripted" true, while nothing in the chapter
         // visibly uses a remote resource; as a script might fetch one when it runs, the unused
         // property draws a warning rather than an error.
         editPackage(f, "href=\"text/chapter1.xhtml\"",
                     "href=\"text/chapter1.xhtml\" properties=\"scripted remote-resources\"");
         chapter(f, "</body>", "<script>var a = 1;</script>\n</body>");
     },
     "property-unused-may-fetch"},
};

void PrintTo(const Warned& w, std::ostream* os) {
    *os << w.name;
}

class WarnedPackage : public ::testing::TestWithParam<Warned> {};

TEST_P(WarnedPackage, CompilesAndNamesTheRule) {
    const Warned& w = GetParam();
    Sandbox box;
    Files files = w.opf3 ? minimalBook3() : minimalBook2();
    w.change(files);
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");

    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    EXPECT_TRUE(r.mentions(std::string(": warning [") + w.rule + "]: ")) << r.statusLog;
    // A warning does not hold back the book.
    EXPECT_TRUE(fs::is_regular_file(box.root() / "package.epub"));
}

INSTANTIATE_TEST_SUITE_P(OneWarningEach, WarnedPackage, ::testing::ValuesIn(kWarned),
                         [](const auto& info) { return std::string(info.param.name); });

// The book cannot take the place of what stands there: the run fails, as a
// write failure, and what stood there is kept.
TEST(Output, BookPathTakenByAFolderIsAWriteFailure) {
    Sandbox box;
    writeBook(box.root(), minimalBook2());
    // Makes package.epub a folder with a file in it, so a book file cannot simply be moved over
    // it.
    writeAll(box.root() / "package.epub" / "kept.txt", "kept");

    RunResult r = box.compile(box.root() / "package.opf");

    EXPECT_EQ(r.firstLine(), "[ERROR_WRITE]") << r.statusLog;
    EXPECT_EQ(r.exitCode, 11);
    EXPECT_TRUE(r.mentions(": error [write-failed]: ")) << r.statusLog;
    EXPECT_EQ(readAll(box.root() / "package.epub" / "kept.txt"), "kept");
}

// Only what nothing can handle reaches the last resort: here memory runs out
// while a large package is read, under an address-space bound that leaves the
// program room to start.
TEST(Reporting, RunningOutOfMemoryIsAnInternalFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the bound leaves";
#else
    Sandbox box;
    // The bulk, 30 MiB of one letter, sits in a comment, so the XML is well-formed and running out
    // of memory cannot be mistaken for a syntax error.
    writeAll(box.root() / "package.opf",
             "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
             "version=\"2.0\">\n<!-- " +
                 std::string(30u << 20, 'x') + " -->\n</package>\n");
    // The bound is in KiB, about 68 MiB of address space, little more than twice the file. The
    // shell gets the program as $0 and the package as $1, which keeps odd characters in the paths
    // out of the script. exec replaces the shell, so the exit code is the program's own.
    int exitCode = startAs("/bin/sh", "sh",
                           {"-c", "ulimit -v 70000 && exec \"$0\" \"$1\"", box.exe().string(),
                            (box.root() / "package.opf").string()},
                           box.root());
    // The program was started through the shell and not by compile, so its log is collected here
    // from the tool's folder.
    RunResult r = resultOf(exitCode, box.toolDir() / "Pagrin.log");

    EXPECT_EQ(r.firstLine(), "[ERROR_INTERNAL]") << r.statusLog;
    EXPECT_EQ(r.exitCode, 12);
    // No file of the book is to blame, so the line names the program.
    EXPECT_TRUE(r.mentions("Pagrin.exe: error [internal-failure]: ")) << r.statusLog;
#endif
}

TEST(Reporting, AllProblemsOfOneRunAreListed) {
    Sandbox box;
    Files files = minimalBook2();
    // Three unrelated problems: a file that is gone, a repeated itemref and a broken NCX.
    files.erase("images/dot.png");
    editPackage(files, "<itemref idref=\"chapter1\"/>",
                "<itemref idref=\"chapter1\"/>\n<itemref idref=\"chapter1\"/>");
    files["toc.ncx"] = replaceOnce(files["toc.ncx"], "</navMap>", "</navmap>");
    writeBook(box.root(), files);

    RunResult r = box.compile(box.root() / "package.opf");

    // One run has one status; here the missing file provides it, and the other two problems appear
    // as lines below.
    EXPECT_EQ(r.firstLine(), "[ERROR_MISSING_FILE]");
    EXPECT_TRUE(r.mentions("images/dot.png"));
    EXPECT_TRUE(r.mentions("repeats"));
    EXPECT_TRUE(r.mentions("toc.ncx(7)"));
    // The status and three problems. The count also shows that the chapter's image is not reported
    // a second time for the same missing file.
    EXPECT_EQ(r.lines.size(), 4u) << r.statusLog;
}

TEST(Reporting, EveryLogLineEndsWithCrLf) {
    Sandbox box;
    Files files = minimalBook2();
    files.erase("css/style.css");
    files.erase("images/dot.png");
    writeBook(box.root(), files);
    RunResult r = box.compile(box.root() / "package.opf");
    // The status and one line for each of the two missing files.
    ASSERT_EQ(r.lines.size(), 3u);
    std::string rebuilt;
    for (const std::string& l : r.lines) {
        // A lone CR or LF left inside a line would mean an ending of another kind was written.
        EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
        rebuilt += l + "\r\n";
    }
    // Joining the lines with CR LF must give the log back byte for byte, which covers the last
    // line's ending as well.
    EXPECT_EQ(rebuilt, r.statusLog);
}

// Without its one argument a run names no package: it prints how to call it
// and leaves the logs of the previous run alone.
TEST(Usage, WrongArgumentCountPrintsUsageAndWritesNoLog) {
    Sandbox box;
    const std::string earlier = "[ERROR_NONE]\r\n";
    // One argument too few and one too many; a single argument is the valid call.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a.opf", "b.opf"}}) {
        // Written anew for both passes, so that a change made by the first run cannot affect the
        // second.
        writeAll(box.toolDir() / "Pagrin.log", earlier);
        // Removing a file that is not there is no error. It starts each pass without log.txt, so
        // finding one afterwards means the run wrote it.
        fs::remove(box.toolDir() / "log.txt");
        std::vector<std::string> argv{box.exe().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const Ended ended = runCatchingStderr(argv, box.root());
        EXPECT_EQ(ended.exitCode, 1) << args.size();
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix and lets more text follow.
        EXPECT_EQ(ended.err.rfind("usage: Pagrin.exe PACKAGE.opf\n", 0), 0u) << ended.err;
        EXPECT_EQ(readAll(box.toolDir() / "Pagrin.log"), earlier) << args.size();
        EXPECT_FALSE(fs::exists(box.toolDir() / "log.txt")) << args.size();
        // The name the book of a.opf would have: the first of two arguments must not be compiled.
        EXPECT_FALSE(fs::exists(box.root() / "a.epub"));
    }
}

TEST(Usage, MissingPackageIsNamed) {
    Sandbox box;
    RunResult r = box.compile(box.root() / "nowhere.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_MISSING_FILE]");
    // The status is shared with a missing manifest file; the rule tells that the package itself is
    // absent.
    EXPECT_TRUE(r.mentions(": error [missing-package]: ")) << r.statusLog;
    EXPECT_TRUE(r.mentions("nowhere.opf"));
}

TEST(Output, FailedRunKeepsTheOlderBook) {
    Sandbox box;
    Files files = minimalBook2();
    writeBook(box.root(), files);
    writeAll(box.root() / "package.epub", "older book");
    // The unclosed paragraph makes the run fail on the chapter, with code 9, while an older book
    // is in place.
    writeAll(box.root() / "text/chapter1.xhtml", "<html><p></html>");

    EXPECT_EQ(box.compile(box.root() / "package.opf").exitCode, 9);
    EXPECT_EQ(readAll(box.root() / "package.epub"), "older book");

    // Restores the chapter in the same folder, so the second run has to replace the older book
    // rather than create a new one.
    writeAll(box.root() / "text/chapter1.xhtml", files["text/chapter1.xhtml"]);
    EXPECT_EQ(box.compile(box.root() / "package.opf").exitCode, 0);
    // A ZIP archive begins with the letters PK, so this shows that the older text was really
    // replaced.
    EXPECT_EQ(readAll(box.root() / "package.epub").substr(0, 2), "PK");
    // Comes after a failed and a successful run in this folder, so it covers what either of them
    // might leave behind.
    for (const auto& entry : fs::directory_iterator(box.root())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "temporary file left behind: " << entry.path();
    }
}

TEST(UntrustedXml, PublicDoctypeAndItsEntitiesNeedNoFetch) {
    // &nbsp; is declared only by the XHTML DTD, which must not be fetched;
    // the file is still well-formed because it has an external subset.
    Sandbox box;
    Files files = minimalBook2();
    // The numeric reference beside it needs no declaration; the named one is what puts the rule to
    // the test.
    files["text/chapter1.xhtml"] =
        replaceOnce(files["text/chapter1.xhtml"], "dark and stormy", "dark&nbsp;and&#160;stormy");
    writeBook(box.root(), files);
    RunResult r = box.compile(box.root() / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
}

TEST(UntrustedXml, ExternalEntityIsNeverLoaded) {
    // The entity file exists but is not well-formed: reading it would fail
    // the run, so a clean run shows it was never read.
    Sandbox box;
    Files files = minimalBook2();
    files["text/evil.ent"] = "<b>never closed";
    // The inner replacement opens an internal subset in the DOCTYPE and declares the entity there
    // by the file's full path, so it could be found from whatever folder a parser started in. The
    // outer one uses the entity in the text, so the declaration does not go unused.
    files["text/chapter1.xhtml"] =
        replaceOnce(replaceOnce(files["text/chapter1.xhtml"], "xhtml11.dtd\">",
                                "xhtml11.dtd\" [<!ENTITY evil SYSTEM \"" +
                                    (box.root() / "text" / "evil.ent").string() + "\">]>"),
                    "stormy night.", "stormy &evil;");
    writeBook(box.root(), files);
    RunResult r = box.compile(box.root() / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
}

TEST(UntrustedXml, UndeclaredEntityWithoutDtdIsMalformed) {
    Sandbox box;
    Files files = minimalBook3();
    files["nav.xhtml"] = replaceOnce(files["nav.xhtml"], "Chapter One</a>", "Chapter&nbsp;One</a>");
    writeBook(box.root(), files);
    RunResult r = box.compile(box.root() / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_CONTENT_XML]") << r.statusLog;
    EXPECT_TRUE(r.mentions("nav.xhtml(5)"));
}

} // namespace
