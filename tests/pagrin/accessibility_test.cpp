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

bool isRequirement(const std::string& id) {
    const pagrin::Rule* rule = ruleById(id);
    return rule && rule->obligation == pagrin::Obligation::Requirement;
}

const std::string kChapter = "text/chapter1.xhtml";
const std::string kSvgMeta = "<meta property=\"schema:accessMode\">textual</meta>"
                             "<meta property=\"schema:accessMode\">visual</meta>";

struct A11yCase {
    const char* name;
    bool opf3;
    Edit breakIt;
    std::string rule;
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
    edit(f, "package.opf", "</manifest>",
         "<item id=\"page2\" href=\"text/page2.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
         "</manifest>");
    edit(f, "package.opf", "</spine>", "<itemref idref=\"page2\"/>\n</spine>");
}

const A11yCase kCases[] = {
    {"AccessModeMissing", true, [](Files& f) { edit(f, "package.opf", kSvgMeta, ""); },
     "accessibility-access-mode", "package.opf(3)"},
    {"AccessModeUnknown", true,
     [](Files& f) { edit(f, "package.opf", ">visual</meta>", ">pictures</meta>"); },
     "accessibility-access-mode", "package.opf(7)"},
    {"AccessModeMissingIn2", false,
     [](Files& f) {
         edit(f, "package.opf",
              "<meta name=\"schema:accessMode\" content=\"textual\"/>"
              "<meta name=\"schema:accessMode\" content=\"visual\"/>",
              "");
     },
     "accessibility-access-mode", "package.opf(3)"},
    {"AccessModeSufficientNotAList", true,
     [](Files& f) {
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
         inChapter(
             f, "<body>",
             "<body>\n<section epub:type=\"chapter\" xmlns:epub=\"http://www.idpf.org/2007/ops\">");
         inChapter(f, "</body>", "</section></body>");
     },
     "accessibility-epub-type-role", "text/chapter1.xhtml(9)"},
    {"PageBreaksWithoutPageList", true,
     [](Files& f) {
         inChapter(f, "<p>It was",
                   "<span role=\"doc-pagebreak\" id=\"p1\" aria-label=\"1\"/><p>It was");
     },
     "accessibility-page-list", "nav.xhtml(5)"},
    {"PageBreaksWithoutNcxPageList", false,
     [](Files& f) {
         inChapter(f, "<p>It was",
                   "<span xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"pagebreak\" "
                   "id=\"p1\" title=\"1\"/><p>It was");
     },
     "accessibility-page-list", "toc.ncx(5)"},
    {"PageBreakWithoutLabel", true,
     [](Files& f) {
         inChapter(f, "<p>It was",
                   "<span xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"pagebreak\" "
                   "role=\"doc-pagebreak\" id=\"p1\">1</span><p>It was");
     },
     "accessibility-pagebreak-label", "text/chapter1.xhtml(10)"},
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

void PrintTo(const A11yCase& c, std::ostream* os) {
    *os << c.name;
}

// The problem line of `rule` blamed on `blames`, with its severity.
bool listed(const RunResult& r, const std::string& blames, const std::string& severity,
            const std::string& rule) {
    std::string wanted = "/" + blames + ": " + severity + " [" + rule + "]: ";
    for (const std::string& line : r.lines) {
        if (line.find(wanted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class AccessibilityRule : public ::testing::TestWithParam<A11yCase> {};

TEST_P(AccessibilityRule, IsAWarningByDefaultAndFailsOnlyRequirementsWhenStrict) {
    const A11yCase& c = GetParam();
    ASSERT_NE(ruleById(c.rule), nullptr) << c.rule;
    Sandbox box;
    Files files = c.opf3 ? minimalBook3() : minimalBook2();
    c.breakIt(files);
    writeBook(box.root() / "book", files);
    const fs::path opf = box.root() / "book" / "package.opf";

    RunResult lenient = box.compile(opf);
    EXPECT_EQ(lenient.firstLine(), "[ERROR_NONE]") << lenient.statusLog;
    EXPECT_TRUE(listed(lenient, c.blames, "warning", c.rule)) << lenient.statusLog;

    writeAll(box.toolDir() / "Pagrin.ini", "AccessibilityFailures=Error\r\n");
    fs::remove(box.root() / "book" / "package.epub"); // a failed run leaves an older book alone
    RunResult strict = box.compile(opf);
    bool requirement = isRequirement(c.rule);
    EXPECT_TRUE(listed(strict, c.blames, requirement ? "error" : "warning", c.rule))
        << strict.statusLog;
    if (requirement) {
        EXPECT_EQ(strict.firstLine(), "[ERROR_ACCESSIBILITY]") << strict.statusLog;
        EXPECT_EQ(strict.exitCode, 24);
        EXPECT_FALSE(fs::exists(box.root() / "book" / "package.epub"));
    } else {
        EXPECT_EQ(strict.firstLine(), "[ERROR_NONE]") << strict.statusLog;
    }
}

INSTANTIATE_TEST_SUITE_P(OneFindingEach, AccessibilityRule, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each rule of the family is broken by at least one row above.
TEST(AccessibilityRules, EveryRuleHasACase) {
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

TEST(AccessibilityRules, FixturesAreClean) {
    for (const Files& files : {minimalBook2(), minimalBook3()}) {
        Sandbox box;
        writeAll(box.toolDir() / "Pagrin.ini", "AccessibilityFailures=Error\n");
        writeBook(box.root() / "book", files);
        RunResult r = box.compile(box.root() / "book" / "package.opf");
        EXPECT_EQ(r.statusLog, "[ERROR_NONE]\r\n");
    }
}

// Pagrin.ini in the tool folder: what each form of line means.
struct IniCase {
    const char* name;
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
    Files files = minimalBook3();
    files["package.opf"] = std::regex_replace(
        files["package.opf"],
        std::regex("<meta property=\"(schema|a11y|dcterms:conformsTo)[^<]*</meta>"), "");
    return files;
}

class Settings : public ::testing::TestWithParam<IniCase> {};

TEST_P(Settings, DecideTheSeverityOrRefuseToRun) {
    const IniCase& c = GetParam();
    Sandbox box;
    writeAll(box.toolDir() / "Pagrin.ini", c.text);
    writeBook(box.root() / "book", bookWithoutAccessibilityMetadata());

    RunResult r = box.compile(box.root() / "book" / "package.opf");

    EXPECT_EQ(r.firstLine(), c.status) << r.statusLog;
    EXPECT_EQ(fs::exists(box.root() / "book" / "package.epub"), c.status == "[ERROR_NONE]");
    if (c.status == "[ERROR_USAGE]") {
        EXPECT_EQ(r.exitCode, 1);
        ASSERT_EQ(r.lines.size(), 2u) << "nothing is checked: " << r.statusLog;
        EXPECT_NE(r.lines[1].find("/tool/" + c.blames + ": error [usage-settings]: "),
                  std::string::npos)
            << r.lines[1];
    } else {
        EXPECT_TRUE(r.mentions(" [accessibility-access-mode]: ")) << r.statusLog;
    }
}

INSTANTIATE_TEST_SUITE_P(EachForm, Settings, ::testing::ValuesIn(kIni),
                         [](const auto& info) { return std::string(info.param.name); });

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
    fs::create_symlink(box.root() / "shared" / "Pagrin.ini", box.toolDir() / "Pagrin.ini");
    writeBook(box.root() / "book", bookWithoutAccessibilityMetadata());
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_ACCESSIBILITY]") << r.statusLog;
}

TEST(SettingsFile, ThatCannotBeReadIsNamed) {
    Sandbox box;
    fs::create_directory(box.toolDir() / "Pagrin.ini");
    writeBook(box.root() / "book", minimalBook3());
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_USAGE]");
    EXPECT_TRUE(r.mentions("/tool/Pagrin.ini: error [usage-settings]: cannot read")) << r.statusLog;
}

// Accessibility runs last: an error of an earlier family keeps its status
// even when strict accessibility errors are found too.
TEST(SettingsFile, StrictModeKeepsTheStatusOfAnEarlierFamily) {
    Sandbox box;
    writeAll(box.toolDir() / "Pagrin.ini", "AccessibilityFailures=Error\n");
    Files files = minimalBook3();
    edit(files, "nav.xhtml", "<a href=\"text/chapter1.xhtml#start\">Chapter One</a>",
         "<a>Chapter One</a>");
    writeBook(box.root() / "book", files);
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    EXPECT_EQ(r.firstLine(), "[ERROR_NAVIGATION]") << r.statusLog;
    EXPECT_EQ(r.exitCode, 8);
    EXPECT_TRUE(r.mentions("/nav.xhtml(5): error [accessibility-toc]: ")) << r.statusLog;
}

// The real books carry full accessibility metadata and conform: they publish
// in both modes, with no requirement finding; advice may remain.
TEST(AccessibilityCorpus, RealBooksPublishInBothModes) {
    fs::path corpus = fs::path(PAGRIN_CORPUS) / "standardebooks";
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    for (const auto& dir : fs::directory_iterator(corpus)) {
        for (const char* ini : {"", "AccessibilityFailures=Error\n"}) {
            Sandbox box;
            writeAll(box.toolDir() / "Pagrin.ini", ini);
            fs::path copy = box.root() / "epub";
            fs::copy(dir.path() / "src" / "epub", copy, fs::copy_options::recursive);
            fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
            RunResult r = box.compile(copy / "content.opf");
            EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << dir.path() << "\n" << r.statusLog;
            const std::regex finding(R"(: (error|warning) \[(accessibility-[a-z-]+)\]: )");
            for (const std::string& line : r.lines) {
                std::smatch m;
                if (std::regex_search(line, m, finding)) {
                    EXPECT_FALSE(isRequirement(m[2])) << dir.path() << ": " << line;
                }
            }
        }
    }
}

} // namespace
} // namespace pagrin_test
