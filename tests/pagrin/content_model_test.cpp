// The content models of XHTML, SVG and MathML as the markup tables write them,
// one small document per case: each rule in every context it applies to (an
// XHTML page, SVG inside it, an SVG page, MathML), and newer valid forms that
// must not be refused.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

// Where a case's markup goes.
enum class Place {
    Body,    // the body of an XHTML page, from line 9
    Head,    // the head of the page, on line 6
    SvgPage, // an SVG spine item; the markup is the whole file, line 1 its first line
    Page,    // the whole XHTML page
};

struct Doc {
    const char* name;
    Place place;
    std::string markup;
    // The rule of the problem the page must show; "" when it must compile
    // without markup problems, "warning:" then an id when it must compile
    // with that warning.
    std::string rule;
    long line = 0; // where the problem is; 0: the first line of the markup
};

void PrintTo(const Doc& d, std::ostream* os) {
    *os << d.name;
}

const char* kPageStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
    "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"en\" lang=\"en\">\n"
    "<head>\n"
    "<title>Chapter One</title>\n";

std::string page(const std::string& head, const std::string& body) {
    return std::string(kPageStart) + head + "\n</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

// The manifest properties a page's markup asks for, so that a case breaks one rule only.
std::string propertiesFor(const std::string& markup) {
    std::string out;
    auto has = [&](const char* text) { return markup.find(text) != std::string::npos; };
    if (has("<math") || has(":math")) {
        out += " mathml";
    }
    if (has("<svg") || has(":svg")) {
        out += " svg";
    }
    if (has("<script") || has("<form") || has("<input") || has("<button") || has("<select") ||
        has("<textarea") || has(" onclick=")) {
        out += " scripted";
    }
    if (has("<epub:switch")) {
        out += " switch";
    }
    return out;
}

Files bookWith(const Doc& d) {
    Files files = minimalBook3();
    // The pages of the cases have no id "start" for the navigation document to point to.
    edit(files, "nav.xhtml", "text/chapter1.xhtml#start", "text/chapter1.xhtml");
    std::string& opf = files["package.opf"];
    if (d.place == Place::SvgPage) {
        files["text/page.svg"] = d.markup;
        opf = replaceOnce(opf, "</manifest>",
                          "<item id=\"page\" href=\"text/page.svg\" media-type=\"image/svg+xml\"" +
                              std::string(d.markup.find(":math") != std::string::npos ||
                                                  d.markup.find("<math") != std::string::npos
                                              ? " properties=\"mathml\""
                                              : "") +
                              "/>\n</manifest>");
        opf = replaceOnce(opf, "</spine>", "<itemref idref=\"page\"/>\n</spine>");
        return files;
    }
    std::string text = d.place == Place::Page   ? d.markup
                       : d.place == Place::Head ? page(d.markup, "<p>x</p>")
                                                : page("", d.markup);
    files["text/chapter1.xhtml"] = text;
    std::string properties = propertiesFor(text);
    if (!properties.empty()) {
        opf = replaceOnce(opf, "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\"",
                          "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\" "
                          "properties=\"" +
                              properties.substr(1) + "\"");
    }
    return files;
}

long firstLineOf(const Doc& d) {
    switch (d.place) {
    case Place::Body:
        return 9;
    case Place::Head:
        return 6;
    default:
        return 1;
    }
}

std::string fileOf(const Doc& d) {
    return d.place == Place::SvgPage ? "text/page.svg" : "text/chapter1.xhtml";
}

class ContentModel : public ::testing::TestWithParam<Doc> {};

TEST_P(ContentModel, GivesItsVerdict) {
    const Doc& d = GetParam();
    Sandbox box;
    writeBook(box.root() / "book", bookWith(d));
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    std::string file = fileOf(d);
    if (d.rule.empty() || d.rule.rfind("warning:", 0) == 0) {
        EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
        EXPECT_FALSE(r.mentions(": error [")) << r.statusLog;
        if (d.rule.empty()) {
            EXPECT_FALSE(r.mentions("[markup-")) << r.statusLog;
        } else {
            EXPECT_TRUE(r.mentions(": warning [" + d.rule.substr(8) + "]: ")) << r.statusLog;
        }
        return;
    }
    long line = d.line ? d.line : firstLineOf(d);
    EXPECT_EQ(r.firstLine(), "[ERROR_CONTENT_MARKUP]") << r.statusLog;
    EXPECT_TRUE(r.mentions(file + "(" + std::to_string(line) + "): error [" + d.rule + "]: "))
        << "expected " << d.rule << " on line " << line << "\n"
        << r.statusLog;
}

const Doc kDocs[] = {
    // The root element, and its own content: head, then body.
    {"RootIsNotHtml", Place::Page,
     "<?xml version=\"1.0\"?>\n<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>x</p></body>\n",
     "markup-html-root", 2},
    {"HtmlWithoutBody", Place::Page, std::string(kPageStart) + "</head>\n</html>\n",
     "markup-content", 3},
    {"HtmlWithTwoHeads", Place::Page,
     std::string(kPageStart) + "</head>\n<head><title>x</title></head>\n<body/>\n</html>\n",
     "markup-parent", 7},
    {"ElementBetweenHeadAndBody", Place::Page,
     std::string(kPageStart) + "</head>\n<div/>\n<body/>\n</html>\n", "markup-parent", 7},
};

INSTANTIATE_TEST_SUITE_P(Tables, ContentModel, ::testing::ValuesIn(kDocs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
