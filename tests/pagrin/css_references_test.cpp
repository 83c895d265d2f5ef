// The CSS of a document is scanned while it is loaded: each url(), @import
// and @font-face src joins the document's references with the context it
// stands in, its line and the CSS text that holds it, and what the scan
// finds wrong is kept beside it for the CSS checks.
#include "load/css.h"
#include "model/documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pagrin::CssFault;
using pagrin::RefContext;
using pagrin::RefUse;

std::string contextName(RefContext context) {
    switch (context) {
    case RefContext::Attribute:
        return "attribute";
    case RefContext::Instruction:
        return "instruction";
    case RefContext::CssFile:
        return "file";
    case RefContext::CssStyleElement:
        return "style-element";
    case RefContext::CssStyleAttribute:
        return "style-attribute";
    case RefContext::Ncx:
        return "ncx";
    case RefContext::Overlay:
        return "overlay";
    case RefContext::PackageItem:
    case RefContext::PackageLink:
    case RefContext::PackageRefines:
    case RefContext::PackageGuide:
        return "package";
    }
    return "?";
}

std::string useName(RefUse use) {
    switch (use) {
    case RefUse::Image:
        return "image";
    case RefUse::Stylesheet:
        return "stylesheet";
    case RefUse::Font:
        return "font";
    default:
        return "other";
    }
}

// "context use line url", and for CSS the index of its text and the
// element that holds it.
std::string describe(const pagrin::DocRef& ref) {
    std::string out = contextName(ref.context) + " " + useName(ref.use) + " " +
                      std::to_string(ref.line) + " " + ref.url;
    if (pagrin::isCss(ref.context)) {
        out += " #" + std::to_string(ref.cssText) + " <" +
               (ref.node ? pagrin::localName(ref.node) : std::string("none")) + ">";
    }
    return out;
}

std::string describe(const pagrin::CssText& text) {
    std::string out = contextName(text.context) + " <" + pagrin::localName(text.node) + ">";
    for (const pagrin::CssIssue& issue : text.issues) {
        out +=
            " " + std::to_string(static_cast<int>(issue.fault)) + "@" + std::to_string(issue.line);
    }
    return out;
}

struct DocumentCase {
    const char* name;
    const char* body; // inside <body>, from line 3
    std::vector<std::string> refs;
    std::vector<std::string> css;
};

const std::string kSyntax = std::to_string(static_cast<int>(CssFault::Syntax));
const std::string kFontFaceSrc = std::to_string(static_cast<int>(CssFault::FontFaceSrc));

const DocumentCase kDocuments[] = {
    {"UrlOfAStyleAttribute",
     "<p style=\"background: url( ../img/a.png )\">x</p>",
     {"style-attribute image 3 ../img/a.png #0 <p>"},
     {"style-attribute <p>"}},
    {"ImportAndFontOfAStyleElement",
     "<style>\n@import \"a.css\";\n@font-face { font-family: f; src: url(f.woff); }\n</style>",
     {"style-element stylesheet 4 a.css #0 <style>", "style-element font 5 f.woff #0 <style>"},
     {"style-element <style>"}},
    {"StyleOfAnSvgInThePage",
     "<svg xmlns=\"http://www.w3.org/2000/svg\"><style>\nrect { fill: url(p.svg#g) }</style>"
     "<rect style=\"filter: url(f.svg#b)\"/></svg>",
     {"style-element image 4 p.svg#g #0 <style>", "style-attribute image 4 f.svg#b #1 <rect>"},
     {"style-element <style>", "style-attribute <rect>"}},
    // The text of a <style> comes before its own style attribute, and the
    // element's other references before both.
    {"TextsOfOneElementInOrder",
     "<img src=\"i.png\" alt=\"\" STYLE=\"background: url(b.png)\"/>"
     "<style style=\"background: url(c.png)\">p { background: url(d.png) }</style>",
     {"attribute image 3 i.png", "style-attribute image 3 b.png #0 <img>",
      "style-element image 3 d.png #1 <style>", "style-attribute image 3 c.png #2 <style>"},
     {"style-attribute <img>", "style-element <style>", "style-attribute <style>"}},
    {"IssuesStayWithTheirText",
     "<p style=\"color: red; } margin: 0\">x</p>\n<style>@font-face { font-family: f; }</style>",
     {},
     {"style-attribute <p> " + kSyntax + "@3", "style-element <style> " + kFontFaceSrc + "@4"}},
    // Only a style attribute in no namespace and a <style> of XHTML or SVG
    // are CSS.
    {"NotCss",
     "<p data-style=\"background: url(a.png)\" xmlns:x=\"urn:x\" x:style=\"background: "
     "url(b.png)\">x</p><x:style xmlns:x=\"urn:x\">p { background: url(c.png) }</x:style>",
     {},
     {}},
};

class CssOfADocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(CssOfADocument, JoinsTheReferencesWithContextLineAndText) {
    const DocumentCase& c = GetParam();
    std::string page =
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head><title>t</title></head>"
        "<body>\n" +
        std::string(c.body) + "</body></html>\n";
    pagrin::XmlDoc doc = pagrin::XmlDoc::parse(page);
    ASSERT_TRUE(doc.ok()) << page;
    std::vector<pagrin::CssText> css;
    std::vector<std::string> refs;
    for (const pagrin::DocRef& ref : pagrin::referencesOf(doc.root(), css)) {
        refs.push_back(describe(ref));
    }
    std::vector<std::string> texts;
    for (const pagrin::CssText& text : css) {
        texts.push_back(describe(text));
    }
    EXPECT_EQ(refs, c.refs);
    EXPECT_EQ(texts, c.css);
}

INSTANTIATE_TEST_SUITE_P(Contexts, CssOfADocument, testing::ValuesIn(kDocuments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CssOfAStyleSheetItem, KeepsItsReferencesAndItsEncodingIssue) {
    std::string bytes = "@charset \"latin1\";\n@import url(\"base.css\");\n"
                        "body { background: url(../img/a.png); }\n"
                        "@font-face { font-family: f; src: url(); }\n";
    pagrin::StyleSheet sheet = pagrin::scanCssFile(bytes);
    std::vector<std::string> refs;
    for (const pagrin::DocRef& ref : sheet.refs) {
        refs.push_back(describe(ref));
    }
    EXPECT_EQ(refs, (std::vector<std::string>{"file stylesheet 2 base.css #0 <none>",
                                              "file image 3 ../img/a.png #0 <none>",
                                              "file font 4  #0 <none>"}));
    ASSERT_EQ(sheet.issues.size(), 1u);
    EXPECT_EQ(sheet.issues[0].fault, CssFault::Encoding);
    EXPECT_EQ(sheet.issues[0].line, 1);
}

// A sheet of blocks nested without end is read up to the bound: what came
// before it is kept, nothing after it is, and the scan says where it stopped.
TEST(CssOfAStyleSheetItem, NestedWithoutEndIsReadUpToTheBound) {
    std::string bytes = "a { background: url(before.png) }\n";
    for (int k = 0; k < 100000; ++k) {
        bytes += "@media print { ";
    }
    bytes += "\np { background: url(after.png); color: \"open\n}";
    pagrin::StyleSheet sheet = pagrin::scanCssFile(bytes);
    ASSERT_EQ(sheet.refs.size(), 1u);
    EXPECT_EQ(sheet.refs[0].url, "before.png");
    ASSERT_EQ(sheet.issues.size(), 1u);
    EXPECT_EQ(sheet.issues[0].fault, CssFault::TooDeep);
    EXPECT_EQ(sheet.issues[0].line, 2);
}

} // namespace
