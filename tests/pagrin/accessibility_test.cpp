// The accessibility family: every rule on a small package that breaks it,
// in the default mode (warnings) and in the strict mode of Pagrin.ini
// (requirements fail with [ERROR_ACCESSIBILITY]); the settings file itself;
// and the real books, which must publish in both modes.
#include "epub3_cases.h"
#include "harness.h"
#include "base/registry.h"

#include <gtest/gtest.h>

#include <regex>

namespace pagrin_test {
namespace {

// An id that the registry does not know counts as no requirement. A test that relies on the answer
// for its expected severity must therefore check first that the rule exists.
bool isRequirement(const std::string& id) {
    const pagrin::Rule* rule = ruleById(id);
    return rule && rule->obligation == pagrin::Obligation::Requirement;
}

const std::string kChapter = "text/chapter1.xhtml";
// The two access modes stand in the EPUB 3 package side by side with nothing between them, and
// this text has to match that exactly. Taking out both leaves no accessMode at all; taking out one
// would leave a valid value behind.
const std::string kSvgMeta = "<meta property=\"schema:accessMode\">textual</meta>"
                             "<meta property=\"schema:accessMode\">visual</meta>";

// A row names the one finding it is about. The edit may cause others of the family as well: taking
// the alt text from the chapter's image serves ImageWithoutAlt and WcagClaimWhileImagesLackAlt,
// which look for different rules on different files.
struct A11yCase {
    const char* name;
    bool opf3;
    Edit breakIt;
    std::string rule;
    // The line is counted in the file after the edit, so a line break inside the inserted markup
    // moves it.
    std::string blames; // file(line), as the tail of the path in the log
};

void inChapter(Files& f, const std::string& from, const std::string& to) {
    edit(f, kChapter, from, to);
}

// A second XHTML document of the spine, for rules that hold in every page.
void addPage(Files& f, const std::string& body) {
    f["text/page2.xhtml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">\n"
                            "<head><title>Two</title></head>\n<body>\n" +
                            body + "\n</body>\n</html>\n";
    // The page needs both edits: the itemref below refers to the manifest item by its id, page2.
    edit(f, "package.opf", "</manifest>",
         "<item id=\"page2\" href=\"text/page2.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
         "</manifest>");
    edit(f, "package.opf", "</spine>", "<itemref idref=\"page2\"/>\n</spine>");
}

// Page navigation: a page-break marker in the chapter and a page-list nav
// whose one entry leads to `target`; the pages' source is given.
void withPageList(Files& f, const std::string& target = "text/chapter1.xhtml#p1") {
    // The marker has its epub:type, its role and a label, so that it breaks no rule about markers
    // itself. Its id p1 is what the default target points to; a row that passes another fragment
    // gets a list entry that leads to something other than a page break.
    inChapter(f, "<p>It was",
              "<span xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"pagebreak\" "
              "role=\"doc-pagebreak\" id=\"p1\" aria-label=\"1\"/><p>It was");
    edit(f, "nav.xhtml", "</body>",
         "<nav epub:type=\"page-list\" role=\"doc-pagelist\" hidden=\"\"><ol><li><a href=\"" +
             target + "\">1</a></li></ol></nav>\n</body>");
    // The source goes in by default, because a page list without one is a finding of its own.
    // PageListWithoutSource and PageSourceByProperty look for exactly this element to take it out
    // or replace it.
    edit(f, "package.opf", "</metadata>",
         "<dc:source>urn:isbn:9780000000002</dc:source>\n</metadata>");
}

// Something missing has no line of its own, so it is blamed on what should hold it: metadata that
// is absent gives package.opf(3). A wrong value is blamed on its own line, which is 7 in the EPUB
// 3 package and 6 in the EPUB 2 one. When a fixture gains or loses a line, the numbers here have
// to follow.
const A11yCase kCases[] = {
    {"AccessModeMissing", true, [](Files& f) { edit(f, "package.opf", kSvgMeta, ""); },
     "accessibility-access-mode", "package.opf(3)"},
    {"AccessModeUnknown", true,
     [](Files& f) { edit(f, "package.opf", ">visual</meta>", ">pictures</meta>"); },
     "accessibility-access-mode", "package.opf(7)"},
    {"AccessModeMissingIn2", false,
     [](Files& f) {
         // EPUB 2 writes the same metadata as name and content attributes. Both modes go in one
         // edit, as in the EPUB 3 row above.
         edit(f, "package.opf",
              "<meta name=\"schema:accessMode\" content=\"textual\"/>"
              "<meta name=\"schema:accessMode\" content=\"visual\"/>",
              "");
     },
     "accessibility-access-mode", "package.opf(3)"},
    {"AccessModeSufficientNotAList", true,
     [](Files& f) {
         // The value "textual" also belongs to an accessMode entry, so the search text runs on
         // into the accessibilityFeature entry that follows the right one. The new value has two
         // modes with a blank between them where the list wants a comma.
         edit(f, "package.opf", ">textual</meta><meta property=\"schema:accessibilityFeature",
              ">textual visual</meta><meta property=\"schema:accessibilityFeature");
     },
     "accessibility-access-mode-sufficient", "package.opf(7)"},
    {"FeatureUnknown", true,
     [](Files& f) { edit(f, "package.opf", ">tableOfContents<", ">tableofcontents<"); },
     "accessibility-feature", "package.opf(7)"},
    {"HazardMissing", true,
     [](Files& f) {
         edit(f, "package.opf", "<meta property=\"schema:accessibilityHazard\">none</meta>", "");
     },
     "accessibility-hazard", "package.opf(3)"},
    {"HazardUnknownIn2", false,
     [](Files& f) { edit(f, "package.opf", "content=\"none\"", "content=\"noFlashing\""); },
     "accessibility-hazard", "package.opf(6)"},
    {"SummaryMissing", true,
     [](Files& f) { edit(f, "package.opf", "schema:accessibilitySummary", "schema:description"); },
     "accessibility-summary", "package.opf(3)"},
    {"SummaryEmptyIn2", false,
     [](Files& f) { edit(f, "package.opf", "A short book; its one image is described.", " "); },
     "accessibility-summary", "package.opf(6)"},
    {"ConformsToOtherThanAccessibility", true,
     [](Files& f) {
         edit(f, "package.opf", "EPUB Accessibility 1.1 - WCAG 2.2 Level AA", "WCAG 2.2 AA");
     },
     "accessibility-conforms-to", "package.opf(7)"},
    {"ConformsToMissing", false,
     [](Files& f) { edit(f, "package.opf", "dcterms:conformsTo", "dcterms:references"); },
     "accessibility-conforms-to", "package.opf(3)"},
    {"CertifierMissing", true,
     [](Files& f) {
         // The claim itself remains. A claim without a certifier is blamed on the claim's line, 7,
         // since the thing that lacks something is the claim and not the metadata as a whole.
         edit(f, "package.opf",
              "<meta property=\"a11y:certifiedBy\" refines=\"#claim\">Folvane tests</meta>", "");
     },
     "accessibility-certifier", "package.opf(7)"},
    {"CredentialRefiningNoCertifier", true,
     [](Files& f) {
         edit(f, "package.opf", "</metadata>",
              "<meta property=\"a11y:certifierCredential\" "
              "refines=\"#claim\">Seal</meta>\n</metadata>");
     },
     "accessibility-certifier", "package.opf(8)"},
    {"HtmlWithoutLang", true, [](Files& f) { inChapter(f, " xml:lang=\"en\"", ""); },
     "accessibility-html-lang", "text/chapter1.xhtml(3)"},
    {"NavWithoutLang", true, [](Files& f) { edit(f, "nav.xhtml", " xml:lang=\"en\"", ""); },
     "accessibility-html-lang", "nav.xhtml(2)"},
    {"LangOfPartMalformed", true,
     [](Files& f) { inChapter(f, "<p>It was", "<p lang=\"en_US\">It was"); },
     "accessibility-lang-valid", "text/chapter1.xhtml(10)"},
    {"XmlLangOfHtmlMalformed", false,
     [](Files& f) { inChapter(f, "xml:lang=\"en\"", "xml:lang=\"e\""); },
     "accessibility-lang-valid", "text/chapter1.xhtml(3)"},
    {"TitleMissing", false, [](Files& f) { inChapter(f, "<title>Chapter One</title>", ""); },
     "accessibility-document-title", "text/chapter1.xhtml(4)"},
    {"SvgPageWithoutTitle", true,
     [](Files& f) {
         // An SVG file can be a page of the spine by itself, and then its title must come from a
         // title element inside the drawing. The file is one line long, hence cover.svg(1).
         f["cover.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\"><rect "
                          "width=\"1\" height=\"1\"/></svg>\n";
         edit(f, "package.opf", "</manifest>",
              "<item id=\"cover\" href=\"cover.svg\" media-type=\"image/svg+xml\"/>\n</manifest>");
         edit(f, "package.opf", "</spine>", "<itemref idref=\"cover\"/>\n</spine>");
     },
     "accessibility-document-title", "cover.svg(1)"},
    {"ImageWithoutAlt", true, [](Files& f) { inChapter(f, " alt=\"a dot\"", ""); },
     "accessibility-image-alt", "text/chapter1.xhtml(11)"},
    {"ImageMapAreaWithoutAlt", true,
     [](Files& f) {
         addPage(f, "<p><img src=\"../images/dot.png\" alt=\"map\" usemap=\"#m\"/></p>\n<map "
                    "name=\"m\"><area shape=\"rect\" coords=\"0,0,1,1\" "
                    "href=\"../text/chapter1.xhtml\"/></map>");
     },
     "accessibility-image-alt", "text/page2.xhtml(6)"},
    {"InlineSvgImageWithoutTitle", false,
     [](Files& f) {
         inChapter(f, "<p>It was",
                   "<p><svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"1\" "
                   "height=\"1\"><rect width=\"1\" height=\"1\"/></svg>It was");
     },
     "accessibility-svg-title", "text/chapter1.xhtml(10)"},
    {"HeadingSkipsALevel", true,
     [](Files& f) { inChapter(f, "<p>It was", "<h3>Deep</h3><p>It was"); },
     "accessibility-heading-order", "text/chapter1.xhtml(10)"},
    {"DataTableWithoutHeaders", true,
     [](Files& f) {
         addPage(f, "<table>\n<tr><td>a</td><td>b</td><td>c</td></tr><tr><td>1</td><td>2</"
                    "td><td>3</td></tr><tr><td>4</td><td>5</td><td>6</td></tr></table>");
     },
     "accessibility-table-headers", "text/page2.xhtml(5)"},
    {"LinkWithoutText", true, [](Files& f) { inChapter(f, ">Back to the top</a>", "></a>"); },
     "accessibility-link-name", "text/chapter1.xhtml(11)"},
    {"EpubTypeWithoutRole", true, [](Files& f) { edit(f, "nav.xhtml", " role=\"doc-toc\"", ""); },
     "accessibility-epub-type-role", "nav.xhtml(5)"},
    {"EpubTypeWithoutRoleInContent", false,
     [](Files& f) {
         // The line break after the body tag puts the section on a line of its own, 9. The prefix
         // is declared on the section because its epub:type needs it there.
         inChapter(
             f, "<body>",
             "<body>\n<section epub:type=\"chapter\" xmlns:epub=\"http://www.idpf.org/2007/ops\">");
         // The section has to be closed again, or the chapter would no longer be well-formed XML
         // and the default run could not end with [ERROR_NONE].
         inChapter(f, "</body>", "</section></body>");
     },
     "accessibility-epub-type-role", "text/chapter1.xhtml(9)"},
    {"PageBreaksWithoutPageList", true,
     [](Files& f) {
         // The marker is in the chapter, yet the finding is on the navigation document, since that
         // is where the page list is missing. The role alone makes the span a marker; it has no
         // epub:type.
         inChapter(f, "<p>It was",
                   "<span role=\"doc-pagebreak\" id=\"p1\" aria-label=\"1\"/><p>It was");
     },
     "accessibility-page-list", "nav.xhtml(5)"},
    {"PageBreaksWithoutNcxPageList", false,
     [](Files& f) {
         // In EPUB 2 the page list belongs to the NCX, so the blame goes to toc.ncx. The title
         // gives the marker its label and keeps the label rule out of this row.
         inChapter(f, "<p>It was",
                   "<span xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"pagebreak\" "
                   "id=\"p1\" title=\"1\"/><p>It was");
     },
     "accessibility-page-list", "toc.ncx(5)"},
    {"PageBreakWithoutLabel", true,
     [](Files& f) {
         // The visible "1" is not enough here: with the doc-pagebreak role the name has to come
         // from the author, by a label or a title.
         inChapter(f, "<p>It was",
                   "<span xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"pagebreak\" "
                   "role=\"doc-pagebreak\" id=\"p1\">1</span><p>It was");
     },
     "accessibility-pagebreak-label", "text/chapter1.xhtml(10)"},
    {"PageListWithoutSource", true,
     [](Files& f) {
         withPageList(f);
         // This undoes one part of withPageList and must come after it. What remains is a page
         // list whose pages have no stated source.
         edit(f, "package.opf", "<dc:source>urn:isbn:9780000000002</dc:source>", "");
     },
     "accessibility-page-source", "package.opf(3)"},
    {"NcxPageListWithoutSource", false,
     [](Files& f) {
         // The NCX counterpart of the row above: one page target and no source for the pages. The
         // target leads to the existing id start, so the new entry adds no broken link.
         edit(f, "toc.ncx", "</navMap>",
              "</navMap>\n<pageList><pageTarget id=\"pt1\" type=\"normal\" value=\"1\">"
              "<navLabel><text>1</text></navLabel><content src=\"text/chapter1.xhtml#start\"/>"
              "</pageTarget></pageList>");
     },
     "accessibility-page-source", "package.opf(3)"},
    {"PageListEntryNotABreak", true, [](Files& f) { withPageList(f, "text/chapter1.xhtml#start"); },
     "accessibility-page-list-target", "nav.xhtml(7)"},
    {"PackageWithoutLang", true, [](Files& f) { edit(f, "package.opf", " xml:lang=\"en\"", ""); },
     "accessibility-package-lang", "package.opf(2)"},
    {"LandmarksAlike", true,
     [](Files& f) {
         inChapter(f, "<p>It was",
                   "<nav><a href=\"#start\">Top</a></nav>\n<nav><a href=\"#start\">Up</a></nav>"
                   "<p>It was");
     },
     "accessibility-landmark-unique", "text/chapter1.xhtml(11)"},
    {"HeadingWithoutText", true, [](Files& f) { inChapter(f, "<p>It was", "<h2> </h2><p>It was"); },
     "accessibility-heading-empty", "text/chapter1.xhtml(10)"},
    {"HeaderCellWithoutText", false,
     [](Files& f) {
         addPage(f, "<table>\n<tr><th>a</th><th></th></tr><tr><td>1</td><td>2</td></tr></table>");
     },
     "accessibility-table-header-empty", "text/page2.xhtml(6)"},
    {"ViewportWithoutZoom", true,
     [](Files& f) {
         inChapter(f, "</title>",
                   "</title><meta name=\"viewport\" content=\"width=device-width, "
                   "user-scalable=no\"/>");
     },
     "accessibility-viewport-zoom", "text/chapter1.xhtml(5)"},
    {"NavWithoutLandmarks", true,
     [](Files& f) {
         edit(f, "nav.xhtml",
              "<nav epub:type=\"landmarks\"><ol><li><a epub:type=\"bodymatter\" "
              "href=\"text/chapter1.xhtml\">Start</a></li></ol></nav>\n",
              "");
     },
     "accessibility-landmarks", "nav.xhtml(5)"},
    {"NcxWithoutEntries", false,
     [](Files& f) {
         // The dot of this regular expression does not match a line break, so an entry has to
         // stand on one line to be removed. If the pattern matched nothing, regex_replace would
         // return the text unchanged without complaint, and the row would show that only by its
         // missing finding.
         f["toc.ncx"] =
             std::regex_replace(f["toc.ncx"], std::regex("<navPoint.*</navPoint>\n"), "");
     },
     "accessibility-toc", "toc.ncx(5)"},
    {"ControlWithoutLabel", false,
     [](Files& f) { inChapter(f, "<p>It was", "<p><input type=\"text\" name=\"q\"/> It was"); },
     "accessibility-form-label", "text/chapter1.xhtml(10)"},
    {"WcagClaimWhileImagesLackAlt", true, [](Files& f) { inChapter(f, " alt=\"a dot\"", ""); },
     "accessibility-claim-wcag", "package.opf(7)"},
    {"FeatureWithoutPageList", true,
     [](Files& f) { edit(f, "package.opf", ">tableOfContents<", ">pageNavigation<"); },
     "accessibility-claim-feature", "package.opf(7)"},
    {"AlternativeTextClaimedWithoutAlt", false,
     [](Files& f) { inChapter(f, " alt=\"a dot\"", ""); }, "accessibility-claim-feature",
     "package.opf(6)"},
};

// GoogleTest finds this through the namespace of the type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const A11yCase& c, std::ostream* os) {
    *os << c.name;
}

// The problem line of `rule` blamed on `blames`, with its severity.
bool listed(const RunResult& r, const std::string& blames, const std::string& severity,
            const std::string& rule) {
    // For example "/package.opf(3): warning [accessibility-summary]: ". The slash in front makes
    // the file name match as a whole, and the brackets do the same for the rule: without them
    // accessibility-access-mode would also be found in a line about
    // accessibility-access-mode-sufficient.
    std::string wanted = "/" + blames + ": " + severity + " [" + rule + "]: ";
    for (const std::string& line : r.lines) {
        if (line.find(wanted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class AccessibilityRule : public ::testing::TestWithParam<A11yCase> {};

// Compiles the same broken book twice in one sandbox, first without a settings file and then with
// the strict one. The finding must keep its place and its rule; a requirement turns from warning
// to error, and advice stays a warning.
TEST_P(AccessibilityRule, IsAWarningByDefaultAndFailsOnlyRequirementsWhenStrict) {
    const A11yCase& c = GetParam();
    // A misspelled id stops the test here. Further down it would pass for advice and lead to a
    // misleading failure.
    ASSERT_NE(ruleById(c.rule), nullptr) << c.rule;
    Sandbox box;
    Files files = c.opf3 ? minimalBook3() : minimalBook2();
    c.breakIt(files);
    writeBook(box.root() / "book", files);
    const fs::path opf = box.root() / "book" / "package.opf";

    RunResult lenient = box.compile(opf);
    // This also limits what a row may do: its edit must not cause an error in another family,
    // because the book still has to be published in the default mode.
    EXPECT_EQ(lenient.firstLine(), "[ERROR_NONE]") << lenient.statusLog;
    EXPECT_TRUE(listed(lenient, c.blames, "warning", c.rule)) << lenient.statusLog;

    // Written between the two runs, so that the first one sees no settings file.
    writeAll(box.toolDir() / "Pagrin.ini", "AccessibilityFailures=Error\r\n");
    fs::remove(box.root() / "book" / "package.epub"); // a failed run leaves an older book alone
    RunResult strict = box.compile(opf);
    // The expectation comes from the registry and not from the table. When a rule changes its
    // obligation, its rows follow without an edit.
    bool requirement = isRequirement(c.rule);
    EXPECT_TRUE(listed(strict, c.blames, requirement ? "error" : "warning", c.rule))
        << strict.statusLog;
    if (requirement) {
        EXPECT_EQ(strict.firstLine(), "[ERROR_ACCESSIBILITY]") << strict.statusLog;
        EXPECT_EQ(strict.exitCode, 24);
        EXPECT_FALSE(fs::exists(box.root() / "book" / "package.epub"));
    } else {
        // Strict mode leaves advice alone. A row for an advice rule must therefore not break a
        // requirement by the same edit, or the run would fail here.
        EXPECT_EQ(strict.firstLine(), "[ERROR_NONE]") << strict.statusLog;
    }
}

// GoogleTest wants names that are unique within the suite and made of letters and digits, so the
// name of a row has to keep to that.
INSTANTIATE_TEST_SUITE_P(OneFindingEach, AccessibilityRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each rule of the family is broken by at least one row above.
TEST(AccessibilityRules, EveryRuleHasACase) {
    // Goes through the registry, so a new rule of the family fails this test until kCases has a
    // row for it. Rows in the context tables further down do not count, as they check neither line
    // nor severity.
    for (const pagrin::Rule* rule : pagrin::allRules()) {
        if (rule->family != pagrin::Status::Accessibility) {
            continue;
        }
        bool found = false;
        for (const A11yCase& c : kCases) {
            found = found || c.rule == rule->id;
        }
        EXPECT_TRUE(found) << rule->id << " has no case";
    }
}

// Both fixtures must give a log of the status line and nothing else, not even a warning, with the
// strict setting on. The other tests build on this: what they find in an edited fixture comes from
// the edit.
TEST(AccessibilityRules, FixturesAreClean) {
    for (const Files& files : {minimalBook2(), minimalBook3()}) {
        Sandbox box;
        writeAll(box.toolDir() / "Pagrin.ini", "AccessibilityFailures=Error\n");
        writeBook(box.root() / "book", files);
        RunResult r = box.compile(box.root() / "book" / "package.opf");
        EXPECT_EQ(r.statusLog, "[ERROR_NONE]\r\n");
    }
}

// Where a rule applies and where it does not: each case edits a clean book
// and says whether the rule is to be found.
struct ContextCase {
    const char* name;
    bool opf3;
    Edit change;
    std::string rule;
    // The finding is looked for in the whole log, whatever its file, line or severity.
    bool found;
};

void PrintTo(const ContextCase& c, std::ostream* os) {
    *os << c.name;
}

// Starts with a blank so that it can follow a tag name directly, as in "<a" + kOps. Markup put
// into the chapter declares the epub prefix for itself this way.
const std::string kOps = " xmlns:epub=\"http://www.idpf.org/2007/ops\"";

// The markup goes in front of the paragraph, as its sibling. The text searched for is still there
// afterwards, so a second call would work and add its markup after the first.
void inBody(Files& f, const std::string& markup) {
    inChapter(f, "<p>It was", markup + "<p>It was");
}
void inHead(Files& f, const std::string& markup) {
    inChapter(f, "</title>", "</title>" + markup);
}
// Replaces the whole style sheet that the chapter links to. Nothing of the fixture's own rules is
// left to hide or show an element.
void styleSheet(Files& f, const std::string& css) {
    f["css/style.css"] = css;
}
// The navigation document outside the spine (as built) or in it.
void navInSpine(Files& f) {
    // The navigation document comes first in the spine, before the chapter, and is then a page of
    // the book as well as its table of contents.
    edit(f, "package.opf", "<itemref idref=\"chapter1\"/>",
         "<itemref idref=\"nav\"/><itemref idref=\"chapter1\"/>");
}

// These have to stay above the tables that copy them. Objects of one source file at namespace
// scope are built in the order of their definitions, so a table placed earlier would copy strings
// that do not exist yet.
const std::string kTypeRole = "accessibility-epub-type-role";
const std::string kLinkName = "accessibility-link-name";
const std::string kPagebreak = "accessibility-pagebreak-label";

// epub:type asks for its role only where ARIA in HTML lets the element take
// it: a link keeps its link role.
const ContextCase kTypeRoleCases[] = {
    {"LandmarksCoverLink", true,
     [](Files& f) { edit(f, "nav.xhtml", "epub:type=\"bodymatter\"", "epub:type=\"cover\""); },
     kTypeRole, false},
    {"TocChapterLink", true,
     [](Files& f) {
         // A chapter role would replace the link role of the a element, so the type alone is
         // accepted. ChapterSection below has the same type on a section, which can take the role,
         // and there it is reported.
         edit(f, "nav.xhtml", "<a href=\"text/chapter1.xhtml#start\">",
              "<a epub:type=\"chapter\" href=\"text/chapter1.xhtml#start\">");
     },
     kTypeRole, false},
    {"CoverLinkInContent", true,
     [](Files& f) {
         inBody(f, "<p><a" + kOps + " epub:type=\"cover\" href=\"#start\">Cover</a></p>");
     },
     kTypeRole, false},
    {"CoverSection", true,
     [](Files& f) {
         // The doc-cover role is for an image, so a section of that type is not asked for it.
         // CoverImage below is the counterpart with an img, where the role is missed.
         inBody(f, "<section" + kOps + " epub:type=\"cover\"><p>The cover.</p></section>");
     },
     kTypeRole, false},
    {"GlossTermInDefinitionList", true,
     [](Files& f) {
         // Neither the dt nor the dd is asked for a role: the definition list already says what
         // they are.
         inBody(f, "<dl" + kOps +
                       "><dt epub:type=\"glossterm\">a</dt><dd epub:type=\"glossdef\">"
                       "b</dd></dl>");
     },
     kTypeRole, false},
    {"GlossTermAsDfn", true,
     [](Files& f) { inBody(f, "<p><dfn" + kOps + " epub:type=\"glossterm\">a</dfn></p>"); },
     kTypeRole, false},
    {"NoterefLink", true,
     [](Files& f) {
         // The one link in this table that is reported. The doc-noteref role is itself a kind of
         // link, so the element loses nothing by taking it.
         inBody(f, "<p><a" + kOps + " epub:type=\"noteref\" href=\"#start\">1</a></p>");
     },
     kTypeRole, true},
    {"CoverImage", true,
     [](Files& f) {
         inBody(f, "<p><img" + kOps +
                       " epub:type=\"cover\" src=\"../images/dot.png\" alt=\"x\"/></p>");
     },
     kTypeRole, true},
    {"ChapterSection", true,
     [](Files& f) { inBody(f, "<section" + kOps + " epub:type=\"chapter\"><p>x</p></section>"); },
     kTypeRole, true},
    {"FootnoteAside", true,
     [](Files& f) { inBody(f, "<aside" + kOps + " epub:type=\"footnote\"><p>x</p></aside>"); },
     kTypeRole, true},
};

// A link the book does not show needs no name; the links of the toc,
// page-list and landmarks navs are shown by reading systems all the same.
const ContextCase kLinkNameCases[] = {
    {"HiddenAncestor", true,
     [](Files& f) { inBody(f, "<div hidden=\"\"><p><a href=\"#start\"></a></p></div>"); },
     kLinkName, false},
    {"HiddenLink", true,
     [](Files& f) { inBody(f, "<p><a hidden=\"hidden\" href=\"#start\"></a></p>"); }, kLinkName,
     false},
    {"StyleSheetClass", true,
     [](Files& f) {
         // Three things at once: the class is one of two words in the attribute, display is not
         // the first declaration and has no semicolon after it, and the hidden element is the
         // paragraph around the link, not the link.
         styleSheet(f, "p.skip { color: red; display: none }\n");
         inBody(f, "<p class=\"note skip\"><a href=\"#start\"></a></p>");
     },
     kLinkName, false},
    {"StyleSheetNamespacedAttributeAndChild", true,
     [](Files& f) {
         // The selector needs the namespace prefix, the word match in the attribute, the child
         // step and the next-sibling step all to work. It reaches the second paragraph, the one
         // with the link; the first is there to make p + p match.
         styleSheet(f, "@namespace epub \"http://www.idpf.org/2007/ops\";\n"
                       "[epub|type~=\"bridgehead\"] > p + p { display: none !important; }\n");
         inBody(f, "<div" + kOps +
                       " epub:type=\"bridgehead\"><p>a</p><p><a href=\"#start\"></a></p></div>");
     },
     kLinkName, false},
    {"StyleSheetImported", false,
     [](Files& f) {
         // The address is relative to the importing sheet, so more.css means css/more.css. The
         // rule that hides the link exists in the imported sheet alone.
         styleSheet(f, "@import url(more.css);\n");
         f["css/more.css"] = "#gone { display: none }\n";
         // A style sheet of the book belongs in the manifest even when it is reached by an import,
         // and this row needs a book that compiles without an error.
         edit(f, "package.opf", "</manifest>",
              "<item id=\"more\" href=\"css/more.css\" media-type=\"text/css\"/>\n</manifest>");
         inBody(f, "<div id=\"gone\"><p><a href=\"#start\"></a></p></div>");
     },
     kLinkName, false},
    {"StyleElementDescendant", true,
     [](Files& f) {
         // The rule comes from a style element in the head and matches the link itself, as a
         // descendant of the div with a paragraph in between.
         inHead(f, "<style>div.x a { display: none; }</style>");
         inBody(f, "<div class=\"x\"><p><a href=\"#start\"></a></p></div>");
     },
     kLinkName, false},
    {"StyleAttribute", true,
     [](Files& f) { inBody(f, "<p style=\"display:NONE\"><a href=\"#start\"></a></p>"); },
     kLinkName, false},
    {"ShownAgainInTheSameRule", true,
     [](Files& f) {
         // Of two declarations for the same property the later one counts, so display ends as
         // block, the link is shown and its missing name is reported.
         styleSheet(f, ".x { display: none; display: block }\n");
         inBody(f, "<p class=\"x\"><a href=\"#start\"></a></p>");
     },
     kLinkName, true},
    {"HiddenOnlyOnHover", true,
     [](Files& f) {
         // Both selectors of the list depend on a pseudo-class. A rule reached only through such a
         // selector is not taken as hiding the link, so the finding must stay.
         styleSheet(f, ".x:hover, .x > :first-child { display: none }\n");
         inBody(f, "<p class=\"x\"><a href=\"#start\"></a></p>");
     },
     kLinkName, true},
    {"HiddenOnlyForSomeMedia", true,
     [](Files& f) {
         // Hidden in print still means shown on a screen, so a rule inside this media block does
         // not excuse the link.
         styleSheet(f, "@media print { .x { display: none } }\n");
         inBody(f, "<p class=\"x\"><a href=\"#start\"></a></p>");
     },
     kLinkName, true},
    {"AlternateStyleSheet", true,
     [](Files& f) {
         styleSheet(f, ".x { display: none }\n");
         // An alternate sheet does not apply until the reader chooses it. The rule in it would
         // match, but the link counts as shown.
         inChapter(f, "rel=\"stylesheet\"", "rel=\"alternate stylesheet\" title=\"Plain\"");
         inBody(f, "<p class=\"x\"><a href=\"#start\"></a></p>");
     },
     kLinkName, true},
    {"OtherClass", true,
     [](Files& f) {
         // Classes are compared as whole words: .x must not match the class xx, although the text
         // contains it.
         styleSheet(f, ".x { display: none }\n");
         inBody(f, "<p class=\"xx\"><a href=\"#start\"></a></p>");
     },
     kLinkName, true},
    {"HiddenTocNav", true,
     [](Files& f) {
         // Hides the toc nav and empties its link. The hidden attribute does not excuse a link
         // here, as it would in a chapter. The empty entry is a navigation error too, which the
         // test allows for because it looks at the status only in rows that expect no finding.
         edit(f, "nav.xhtml", "role=\"doc-toc\">", "role=\"doc-toc\" hidden=\"\">");
         edit(f, "nav.xhtml", ">Chapter One</a>", "></a>");
     },
     kLinkName, true},
    {"HiddenLandmarksNavInSpine", true,
     [](Files& f) {
         // With the document in the spine its hidden parts are hidden on a page as well, and the
         // landmarks link must still have a name.
         navInSpine(f);
         edit(f, "nav.xhtml", "<nav epub:type=\"landmarks\">",
              "<nav epub:type=\"landmarks\" hidden=\"\">");
         edit(f, "nav.xhtml", ">Start</a>", "></a>");
     },
     kLinkName, true},
    {"HiddenOutsideTheNavs", true,
     [](Files& f) {
         // The exception covers the navs and not the whole navigation document: a hidden div
         // beside them follows the ordinary rule and its empty link is left alone.
         edit(f, "nav.xhtml", "</body>",
              "<div hidden=\"\"><a href=\"text/chapter1.xhtml\"></a></div>\n</body>");
     },
     kLinkName, false},
};

// A page-break marker's visible text names it, unless its role asks the
// author for a name.
const ContextCase kPagebreakCases[] = {
    {"TextWithoutRole", true,
     [](Files& f) { inBody(f, "<span" + kOps + " epub:type=\"pagebreak\" id=\"p7\">752</span>"); },
     kPagebreak, false},
    {"TextWithoutRoleIn2", false,
     [](Files& f) {
         // The visible number names the marker in EPUB 2 just as it does in EPUB 3.
         inBody(f, "<p><span" + kOps + " epub:type=\"pagebreak\" id=\"p7\">752</span></p>");
     },
     kPagebreak, false},
    {"TextWithRole", true,
     [](Files& f) {
         // Differs from TextWithoutRole in the role and the missing id. The role is what turns the
         // result around, since its name is not taken from the content.
         inBody(f, "<span" + kOps + " epub:type=\"pagebreak\" role=\"doc-pagebreak\">752</span>");
     },
     kPagebreak, true},
    {"RoleAloneWithText", true,
     [](Files& f) { inBody(f, "<span role=\"doc-pagebreak\">752</span>"); }, kPagebreak, true},
    {"EmptyWithoutRole", true,
     [](Files& f) { inBody(f, "<span" + kOps + " epub:type=\"pagebreak\" id=\"p7\"/>"); },
     kPagebreak, true},
    {"RuleWithTitle", true,
     [](Files& f) {
         // A title is a name given by the author, so it satisfies the rule even with the role
         // present.
         inBody(f, "<hr" + kOps + " epub:type=\"pagebreak\" role=\"doc-pagebreak\" title=\"7\"/>");
     },
     kPagebreak, false},
};

// The rules that need only the files: where each applies.
const ContextCase kFileRuleCases[] = {
    {"ViewportUserScalableZero", true,
     [](Files& f) {
         // The settings are separated by a semicolon here and a comma in ViewportZoomable, and
         // zero has to mean the same as no.
         inHead(f, "<meta name=\"viewport\" content=\"width=600; user-scalable=0\"/>");
     },
     "accessibility-viewport-zoom", true},
    {"ViewportMaximumScale", true,
     [](Files& f) { inHead(f, "<meta name=\"Viewport\" content=\"maximum-scale = 1.0\"/>"); },
     "accessibility-viewport-zoom", true},
    {"ViewportZoomable", true,
     [](Files& f) {
         // Zooming is allowed and the limit of 5 leaves room for it. ViewportMaximumScale, with a
         // limit of 1.0, is the case that blocks it.
         inHead(f, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, "
                   "maximum-scale=5, user-scalable=yes\"/>");
     },
     "accessibility-viewport-zoom", false},
    {"HeadingOfRole", true,
     [](Files& f) {
         // The role makes the div a heading, and an image with an empty alt gives it no text.
         // HeadingOfImage has alt text, and there the image names the heading.
         inBody(f, "<div role=\"heading\" aria-level=\"2\"><img src=\"../images/dot.png\" "
                   "alt=\"\"/></div>");
     },
     "accessibility-heading-empty", true},
    {"HeadingOfImage", true,
     [](Files& f) { inBody(f, "<h2><img src=\"../images/dot.png\" alt=\"Part two\"/></h2>"); },
     "accessibility-heading-empty", false},
    {"HeadingNamed", true, [](Files& f) { inBody(f, "<h2 aria-label=\"Part two\"></h2>"); },
     "accessibility-heading-empty", false},
    {"HeadingHidden", true, [](Files& f) { inBody(f, "<div hidden=\"\"><h2></h2></div>"); },
     "accessibility-heading-empty", false},
    {"HeaderCellNamed", true,
     [](Files& f) { inBody(f, "<table><tr><th aria-label=\"Key\"></th></tr></table>"); },
     "accessibility-table-header-empty", false},
    {"NavsNamedApart", true,
     [](Files& f) {
         // One name comes from aria-label and the other from title. Both sources count, and the
         // names differ.
         inBody(f, "<nav aria-label=\"Top\"><a href=\"#start\">a</a></nav><nav title=\"Up\"><a "
                   "href=\"#start\">b</a></nav>");
     },
     "accessibility-landmark-unique", false},
    {"NavsNamedAlike", true,
     [](Files& f) {
         // The first nav gets the name "Notes" from the paragraph it refers to, the second has "
         // notes ". They are equal once outer blanks and letter case are ignored, so the two are
         // reported as alike.
         inBody(f, "<p id=\"l\">Notes</p><nav aria-labelledby=\"l\"><a href=\"#start\">a</a></nav>"
                   "<nav aria-label=\" notes \"><a href=\"#start\">b</a></nav>");
     },
     "accessibility-landmark-unique", true},
    {"NavOneHidden", true,
     [](Files& f) {
         // A hidden nav is not compared, so the one that remains has nothing to be confused with.
         inBody(
             f,
             "<nav><a href=\"#start\">a</a></nav><nav hidden=\"\"><a href=\"#start\">b</a></nav>");
     },
     "accessibility-landmark-unique", false},
    {"AsidesInSections", true,
     [](Files& f) {
         // Inside a section of its own an aside is not a landmark of the page. AsidesOfThePage has
         // the same two without the sections, and there they are reported.
         inBody(f, "<section><aside><p>a</p></aside></section><section><aside><p>b</p></aside></"
                   "section>");
     },
     "accessibility-landmark-unique", false},
    {"AsidesOfThePage", true,
     [](Files& f) { inBody(f, "<aside><p>a</p></aside><aside><p>b</p></aside>"); },
     "accessibility-landmark-unique", true},
    {"ChapterSectionsAlike", true,
     [](Files& f) {
         // Several chapters with the same role are normal in one document, so these sections may
         // go without names although doc-chapter is a landmark role.
         inBody(f, "<section role=\"doc-chapter\"><p>a</p></section><section "
                   "role=\"doc-chapter\"><p>b</p></section>");
     },
     "accessibility-landmark-unique", false},
    {"HeadersOfArticles", true,
     [](Files& f) {
         // A header within an article belongs to that article and is not the banner of the page,
         // so two of them do not clash.
         inBody(f, "<article><header><p>a</p></header></article><article><header><p>b</p></header>"
                   "</article>");
     },
     "accessibility-landmark-unique", false},
    {"NavigationDocumentOutOfSpine", true,
     [](Files& f) { edit(f, "nav.xhtml", " role=\"doc-toc\"", ""); },
     "accessibility-landmark-unique", true},
    {"PageSourceByProperty", true,
     [](Files& f) {
         // The page list stays and the source is given in another form. Either the dc:source
         // element or the a11y property is enough for the rule.
         withPageList(f);
         edit(f, "package.opf", "<dc:source>urn:isbn:9780000000002</dc:source>",
              "<meta property=\"a11y:pageBreakSource\">urn:isbn:9780000000002</meta>");
     },
     "accessibility-page-source", false},
    {"PageListToABreak", true, [](Files& f) { withPageList(f); }, "accessibility-page-list-target",
     false},
    {"PageListToADocument", true, [](Files& f) { withPageList(f, "text/chapter1.xhtml"); },
     "accessibility-page-list-target", true},
    {"PackageLangIn2", false, [](Files&) {}, "accessibility-package-lang", false},
};

class RuleContext : public ::testing::TestWithParam<ContextCase> {};

// Compiles the edited fixture in the default mode and checks one thing, whether the rule is
// mentioned. The same test serves four tables, and the suite names keep their rows apart in the
// results.
TEST_P(RuleContext, FindsTheRuleWhereItApplies) {
    const ContextCase& c = GetParam();
    // Needed most by the rows that expect silence: a misspelled id would never appear in the log,
    // and such a row would pass without testing anything.
    ASSERT_NE(ruleById(c.rule), nullptr) << c.rule;
    Sandbox box;
    Files files = c.opf3 ? minimalBook3() : minimalBook2();
    c.change(files);
    writeBook(box.root() / "book", files);
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    // Where the rule is not to be found, the book must be sound, or the
    // silence proves nothing; an empty link of a nav is also a navigation error.
    if (!c.found) {
        EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    }
    // Works in both directions. The blank, the brackets and the colon make the id match as a
    // whole, so a longer id that begins the same way does not count.
    EXPECT_EQ(r.mentions(" [" + c.rule + "]: "), c.found) << r.statusLog;
}

INSTANTIATE_TEST_SUITE_P(EpubTypeRole, RuleContext, ::testing::ValuesIn(kTypeRoleCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(LinkName, RuleContext, ::testing::ValuesIn(kLinkNameCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(PagebreakLabel, RuleContext, ::testing::ValuesIn(kPagebreakCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(FileRules, RuleContext, ::testing::ValuesIn(kFileRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pagrin.ini in the tool folder: what each form of line means.
struct IniCase {
    const char* name;
    // The exact bytes of the file, line ends and byte order mark included.
    std::string text;
    std::string status; // of a book without accessibility metadata
    std::string blames; // "Pagrin.ini(N)" for a malformed file
};

void PrintTo(const IniCase& c, std::ostream* os) {
    *os << c.name;
}

const IniCase kIni[] = {
    {"Strict", "AccessibilityFailures=Error\n", "[ERROR_ACCESSIBILITY]", ""},
    {"StrictInAnyCaseWithBlanks", "  accessibilityfailures = ERROR  \r\n", "[ERROR_ACCESSIBILITY]",
     ""},
    {"SectionCommentsAndDefault",
     "\xEF\xBB\xBF[Pagrin]\n; strict later\n# not yet\n\nAccessibilityFailures=Warning\n",
     "[ERROR_NONE]", ""},
    {"Empty", "", "[ERROR_NONE]", ""},
    {"UnknownValue", "AccessibilityFailures=Fatal\n", "[ERROR_USAGE]", "Pagrin.ini(1)"},
    {"UnknownKey", "; settings\nAccessibilityFailure=Error\n", "[ERROR_USAGE]", "Pagrin.ini(2)"},
    {"Garbage", "[Pagrin]\nAccessibilityFailures=Error\nstrict please\n", "[ERROR_USAGE]",
     "Pagrin.ini(3)"},
    {"OtherSection", "[Folvane]\nAccessibilityFailures=Error\n", "[ERROR_USAGE]", "Pagrin.ini(1)"},
    {"KeyTwice", "AccessibilityFailures=Error\nAccessibilityFailures=Warning\n", "[ERROR_USAGE]",
     "Pagrin.ini(2)"},
};

// A book whose markup is fine but which says nothing of its accessibility.
Files bookWithoutAccessibilityMetadata() {
    // Takes out the metas whose property begins with schema or a11y, and dcterms:conformsTo. That
    // one is spelled out in full because EPUB 3 requires another dcterms entry, dcterms:modified.
    // The pattern stops at the next angle bracket, so a match covers a single meta.
    Files files = minimalBook3();
    files["package.opf"] = std::regex_replace(
        files["package.opf"],
        std::regex("<meta property=\"(schema|a11y|dcterms:conformsTo)[^<]*</meta>"), "");
    return files;
}

class Settings : public ::testing::TestWithParam<IniCase> {};

// The book lacks required metadata, so its status shows which severity the file has chosen:
// [ERROR_NONE] for warnings, [ERROR_ACCESSIBILITY] for errors, and [ERROR_USAGE] when the file is
// refused.
TEST_P(Settings, DecideTheSeverityOrRefuseToRun) {
    const IniCase& c = GetParam();
    Sandbox box;
    writeAll(box.toolDir() / "Pagrin.ini", c.text);
    writeBook(box.root() / "book", bookWithoutAccessibilityMetadata());

    RunResult r = box.compile(box.root() / "book" / "package.opf");

    EXPECT_EQ(r.firstLine(), c.status) << r.statusLog;
    // The book must exist exactly when the status is [ERROR_NONE]; a refused settings file and
    // strict errors both leave none behind.
    EXPECT_EQ(fs::exists(box.root() / "book" / "package.epub"), c.status == "[ERROR_NONE]");
    if (c.status == "[ERROR_USAGE]") {
        EXPECT_EQ(r.exitCode, 1);
        // The status line and one message, no more. It is an ASSERT because the next check reads
        // the second line, which might not exist.
        ASSERT_EQ(r.lines.size(), 2u) << "nothing is checked: " << r.statusLog;
        EXPECT_NE(r.lines[1].find("/tool/" + c.blames + ": error [usage-settings]: "),
                  std::string::npos)
            << r.lines[1];
    } else {
        // In both severities the finding has to be in the log, which proves that the checks ran
        // and that the setting changes how a finding is reported, not whether it is.
        EXPECT_TRUE(r.mentions(" [accessibility-access-mode]: ")) << r.statusLog;
    }
}

INSTANTIATE_TEST_SUITE_P(EachForm, Settings, ::testing::ValuesIn(kIni),
                         [](const auto& info) { return std::string(info.param.name); });

// Having no settings file means the same as the Warning value: the book is published and the gaps
// in its metadata are listed as warnings.
TEST(SettingsFile, WithoutItNothingChanges) {
    Sandbox box;
    writeBook(box.root() / "book", bookWithoutAccessibilityMetadata());
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.mentions(": error ["));
    EXPECT_TRUE(r.mentions(": warning [accessibility-summary]: ")) << r.statusLog;
}

// Worker folders link the tool folder's files; the link is followed.
TEST(SettingsFile, IsReadThroughASymbolicLink) {
    Sandbox box;
    writeAll(box.root() / "shared" / "Pagrin.ini", "AccessibilityFailures=Error\n");
    // The strict value is in the shared file alone, so the accessibility status below can come
    // only from following the link.
    fs::create_symlink(box.root() / "shared" / "Pagrin.ini", box.toolDir() / "Pagrin.ini");
    writeBook(box.root() / "book", bookWithoutAccessibilityMetadata());
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_ACCESSIBILITY]") << r.statusLog;
}

TEST(SettingsFile, ThatCannotBeReadIsNamed) {
    Sandbox box;
    // A folder with the file's name exists but cannot be read as a file, even by root, whom
    // permission bits would not stop. It must end in a usage error and not pass for a missing
    // file, which would quietly mean the default.
    fs::create_directory(box.toolDir() / "Pagrin.ini");
    writeBook(box.root() / "book", minimalBook3());
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_USAGE]");
    // No line number follows the name, unlike the messages about a malformed line.
    EXPECT_TRUE(r.mentions("/tool/Pagrin.ini: error [usage-settings]: cannot read")) << r.statusLog;
}

// Accessibility runs last: an error of an earlier family keeps its status
// even when strict accessibility errors are found too.
TEST(SettingsFile, StrictModeKeepsTheStatusOfAnEarlierFamily) {
    Sandbox box;
    writeAll(box.toolDir() / "Pagrin.ini", "AccessibilityFailures=Error\n");
    Files files = minimalBook3();
    // An entry of the table of contents without its href is an error twice over, once for the
    // navigation family and, in strict mode, once for accessibility.
    edit(files, "nav.xhtml", "<a href=\"text/chapter1.xhtml#start\">Chapter One</a>",
         "<a>Chapter One</a>");
    writeBook(box.root() / "book", files);
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_NAVIGATION]") << r.statusLog;
    // The exit code goes with the status: 8 for navigation, where strict accessibility errors
    // alone give 24.
    EXPECT_EQ(r.exitCode, 8);
    // The accessibility error is still listed; it just does not take over the status line.
    EXPECT_TRUE(r.mentions("/nav.xhtml(5): error [accessibility-toc]: ")) << r.statusLog;
}

// The real books carry full accessibility metadata and conform: they publish
// in both modes, with no requirement finding; advice may remain.
TEST(AccessibilityCorpus, RealBooksPublishInBothModes) {
    fs::path corpus = fs::path(PAGRIN_CORPUS) / "standardebooks";
    // Without the corpus the test is skipped and not failed, so the rest can run on a machine that
    // does not have the books.
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    for (const auto& dir : fs::directory_iterator(corpus)) {
        // An empty settings file stands for the default mode, as the Empty row of kIni shows.
        for (const char* ini : {"", "AccessibilityFailures=Error\n"}) {
            Sandbox box;
            writeAll(box.toolDir() / "Pagrin.ini", ini);
            // Works on a copy, because the compiler writes its book next to the package file and
            // the corpus has to stay as it is.
            fs::path copy = box.root() / "epub";
            fs::copy(dir.path() / "src" / "epub", copy, fs::copy_options::recursive);
            // The copy takes over the modes of its source. From a read-only corpus the new folder
            // would be read-only too, and the compiler could not create the book in it. The rights
            // are added to this folder alone, not to what is inside.
            fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
            RunResult r = box.compile(copy / "content.opf");
            EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << dir.path() << "\n" << r.statusLog;
            // The second group is the id of the rule, the first its severity, so the same pattern
            // serves both modes.
            const std::regex finding(R"(: (error|warning) \[(accessibility-[a-z-]+)\]: )");
            for (const std::string& line : r.lines) {
                std::smatch m;
                if (std::regex_search(line, m, finding)) {
                    // Adds something in the default mode above all: there a broken requirement is
                    // only a warning and would leave the status at [ERROR_NONE]. Advice may appear
                    // without failing the test.
                    EXPECT_FALSE(isRequirement(m[2])) << dir.path() << ": " << line;
                }
            }
        }
    }
}

} // namespace
} // namespace pagrin_test
