// Reading order and the navigation document of EPUB 3 books: where links may
// lead, non-linear documents, and the shape of the toc, page-list and
// landmarks lists.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

// A second chapter in the manifest; `itemref` is added to the spine when not empty.
void addChapter2(Files& f, const std::string& itemref) {
    // The h1 carries the id "two" so that a case can link to chapter2.xhtml#two and reach a
    // fragment that exists.
    f["text/chapter2.xhtml"] =
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\"><head><title>Two</title>"
        "</head><body><h1 id=\"two\">Two</h1></body></html>\n";
    // The item takes one line of package.opf, so everything from </manifest> on moves down by one.
    edit(f, "package.opf", "</manifest>",
         "<item id=\"chapter2\" href=\"text/chapter2.xhtml\" "
         "media-type=\"application/xhtml+xml\"/>\n</manifest>");
    if (!itemref.empty()) {
        edit(f, "package.opf", "</spine>", itemref + "\n</spine>");
    }
}

void linkFromChapter1(Files& f, const std::string& href) {
    edit(f, "text/chapter1.xhtml", "<a href=\"#start\">", "<a href=\"" + href + "\">");
}

// The whole toc nav is the text searched for, so it must match the nav.xhtml of the base book to
// the letter. `body` has to bring its own epub:type, since nothing of the old element is kept.
void setNav(Files& f, const std::string& body) {
    edit(f, "nav.xhtml",
         "<nav epub:type=\"toc\" id=\"toc\" role=\"doc-toc\"><ol><li><a "
         "href=\"text/chapter1.xhtml#start\">Chapter One</a></li></ol></nav>",
         body);
}

// A row holds the test name, the edit that puts the fault into the base book, and the status,
// place and message code expected for it. An edit that adds lines before the expected place shifts
// its number.
const Refused kRefused[] = {
    {"HyperlinkToDocumentOutsideSpine",
     [](Files& f) {
         addChapter2(f, "");
         linkFromChapter1(f, "chapter2.xhtml");
     },
     "[ERROR_READING_ORDER]", "text/chapter1.xhtml(11)", "order-not-in-spine"},
    {"HyperlinkToImage", [](Files& f) { linkFromChapter1(f, "../images/dot.png"); },
     "[ERROR_READING_ORDER]", "text/chapter1.xhtml(11)", "order-link-type"},
    {"NavLinksOutsideSpine",
     [](Files& f) {
         addChapter2(f, "");
         edit(f, "nav.xhtml", "</li></ol>",
              "</li><li><a href=\"text/chapter2.xhtml\">Two</a></li></ol>");
     },
     "[ERROR_READING_ORDER]", "nav.xhtml(5)", "order-not-in-spine"},
    {"NonLinearNeverLinked",
     [](Files& f) { addChapter2(f, "<itemref idref=\"chapter2\" linear=\"no\"/>"); },
     "[ERROR_READING_ORDER]", "package.opf(18)", "order-nonlinear-unreached"},
    {"SecondToc",
     [](Files& f) {
         edit(f, "nav.xhtml", "</nav>",
              "</nav>\n<nav epub:type=\"toc\"><ol><li><a "
              "href=\"text/chapter1.xhtml\">Again</a></li></ol></nav>");
     },
     "[ERROR_NAVIGATION]", "nav.xhtml(6)", "nav-count"},
    {"TocWithoutList", [](Files& f) { setNav(f, "<nav epub:type=\"toc\"><p>Nothing</p></nav>"); },
     "[ERROR_NAVIGATION]", "nav.xhtml(5)", "nav-list"},
    // A nav a reader knows only by its title must have one.
    {"OtherNavWithoutHeading",
     [](Files& f) {
         edit(f, "nav.xhtml", "</body>",
              "<nav epub:type=\"lot\"><ol><li><a href=\"text/chapter1.xhtml\">Table 1</a>"
              "</li></ol></nav>\n</body>");
     },
     "[ERROR_NAVIGATION]", "nav.xhtml(7)", "nav-list"},
    {"EntryWithoutLabel", [](Files& f) { edit(f, "nav.xhtml", "Chapter One</a>", "</a>"); },
     "[ERROR_NAVIGATION]", "nav.xhtml(5)", "nav-list"},
    {"SpanHeadingWithoutSublist",
     [](Files& f) {
         // A span is a heading for a list inside the same li. With an inner ol it is accepted, as
         // in NestedListsHeadingAndLandmarks.
         edit(f, "nav.xhtml", "</li></ol>", "</li><li><span>Part Two</span></li></ol>");
     },
     "[ERROR_NAVIGATION]", "nav.xhtml(5)", "nav-list"},
    {"ListItemHoldingParagraph",
     [](Files& f) { edit(f, "nav.xhtml", "</li></ol>", "</li><li><p>Loose</p></li></ol>"); },
     "[ERROR_NAVIGATION]", "nav.xhtml(5)", "nav-list"},
    {"TocLinksToRemoteAddress",
     [](Files& f) {
         edit(f, "nav.xhtml", "</li></ol>",
              "</li><li><a href=\"https://example.org/more.html\">More</a></li></ol>");
     },
     "[ERROR_NAVIGATION]", "nav.xhtml(5)", "nav-remote"},
    {"LandmarkWithoutType",
     [](Files& f) { edit(f, "nav.xhtml", "<a epub:type=\"bodymatter\" href", "<a href"); },
     "[ERROR_NAVIGATION]", "nav.xhtml(6)", "nav-landmarks"},
    {"LandmarkListedTwice",
     [](Files& f) {
         edit(f, "nav.xhtml", "Start</a></li>",
              "Start</a></li><li><a epub:type=\"bodymatter\" "
              "href=\"text/chapter1.xhtml\">Again</a></li>");
     },
     "[ERROR_NAVIGATION]", "nav.xhtml(6)", "nav-landmarks"},
};

class ReadingOrderFault : public ::testing::TestWithParam<Refused> {};
TEST_P(ReadingOrderFault, IsRefusedWithItsStatusAndNoBook) {
    expectRefused(GetParam());
}
// GoogleTest ends each test name with the row's name, so names must be unique within the table and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, ReadingOrderFault, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

const Accepted kAccepted[] = {
    {"OtherNavWithHeading",
     [](Files& f) {
         edit(f, "nav.xhtml", "</body>",
              "<nav epub:type=\"lot\"><h2>Tables</h2><ol><li><a href=\"text/chapter1.xhtml\">"
              "Table 1</a></li></ol></nav>\n</body>");
     },
     // Two unnamed navigation landmarks in one document: advice only.
     "accessibility-landmark-unique"},
    // A position given as a CFI counts from the package document, which is
    // no manifest item.
    {"NavLinkWithCfiIntoPackage",
     [](Files& f) {
         edit(f, "nav.xhtml", "</li></ol>",
              "</li><li><a href=\"package.opf#epubcfi(/6/2!/4/2[start])\">Start</a></li></ol>");
     },
     ""},
    {"NonLinearReachedByLink",
     [](Files& f) {
         addChapter2(f, "<itemref idref=\"chapter2\" linear=\"no\"/>");
         // The link goes to a fragment inside chapter 2, which counts as reaching the document.
         linkFromChapter1(f, "chapter2.xhtml#two");
     },
     ""},
    // A script may open it; where scripts run, only a warning is left.
    {"NonLinearUnlinkedInScriptedBookWarns",
     [](Files& f) {
         addChapter2(f, "<itemref idref=\"chapter2\" linear=\"no\"/>");
         edit(f, "text/chapter1.xhtml", "</body>",
              "<script>window.open('chapter2.xhtml');</script>\n</body>");
         // The chapter now holds a script, so its manifest item has to say "scripted"; otherwise
         // the case would bring in a second fault.
         edit(f, "package.opf", "href=\"text/chapter1.xhtml\"",
              "href=\"text/chapter1.xhtml\" properties=\"scripted\"");
     },
     "order-nonlinear-scripted"},
    {"NestedListsHeadingAndLandmarks",
     [](Files& f) {
         // The inner link has no text of its own. The alt text of its image serves as the label,
         // while an entry with neither is refused in EntryWithoutLabel.
         setNav(f, "<nav epub:type=\"toc\" role=\"doc-toc\"><h1>Contents</h1><ol><li><span>Part "
                   "One</span><ol><li><a href=\"text/chapter1.xhtml\"><img src=\"images/dot.png\" "
                   "alt=\"Chapter One\"/></a></li></ol></li></ol></nav>");
     },
     ""},
    {"TocAgainstSpineOrderWarns",
     [](Files& f) {
         addChapter2(f, "<itemref idref=\"chapter2\"/>");
         // The spine runs chapter 1, chapter 2, but this list names Two before One. The order is
         // reported and the book still compiles.
         setNav(f, "<nav epub:type=\"toc\"><ol><li><a href=\"text/chapter2.xhtml\">Two</a></li>"
                   "<li><a href=\"text/chapter1.xhtml\">One</a></li></ol></nav>");
     },
     "nav-toc-order"},
};

class ReadingOrderAccepted : public ::testing::TestWithParam<Accepted> {};
TEST_P(ReadingOrderAccepted, Compiles) {
    expectAccepted(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Valid, ReadingOrderAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
