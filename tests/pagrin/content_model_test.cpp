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
    // The markup comes after the title that kPageStart already holds, and the body is a single
    // short paragraph. A case that brings a title of its own therefore gives the page two, which
    // is what TwoTitles relies on.
    Head,    // the head of the page, on line 6
    SvgPage, // an SVG spine item; the markup is the whole file, line 1 its first line
    // For cases about the skeleton of a page, such as its root element or the order of head and
    // body, which the wrapper of page() would otherwise supply. Nothing is put around the markup,
    // so these rows count their lines from the start of the file and state them.
    Page,    // the whole XHTML page
};

// What the book must come to.
enum class Verdict {
    // The run must begin with [ERROR_CONTENT_MARKUP] and must mention an error with the expected
    // file, line and rule together. Further errors beside the expected one do not fail the case.
    Refused, // the rule's error on the line
    // The run must begin with [ERROR_NONE], mention no error and mention a warning with the rule's
    // id. The file and line of the warning are not compared, and warnings of other rules are
    // tolerated.
    Warned,  // compiles, with the rule's warning
    // No message may carry an id that begins with markup-, whether error or warning; a warning
    // with another kind of id is accepted. Rows of the table do not write this value: the test
    // derives it from a row that names no rule.
    Clean,   // compiles without any markup problem
};

// One row of kDocs: what goes into the book and what must come out of the compile. Rows are filled
// by position, so a row may stop after the rule and take the defaults, but one that sets the
// verdict has to write a line before it. Several rows write 0 there to keep the default line.
struct Doc {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // characters GoogleTest accepts in a name, such as letters and digits. It must not be null,
    // because a std::string is built from it.
    const char* name;
    Place place;
    // Inserted as written, with no escaping, so a character such as < inside an attribute value
    // has to be given as an entity already. Body and Head markup can use the epub prefix, which
    // kPageStart declares; prefixes such as m, ev or ssml must be declared in the markup itself.
    std::string markup;
    // Compared as the complete id between the brackets of a message, so it has to include the
    // markup- prefix. The check for clean pages looks for that same prefix.
    const char* rule; // the id of the rule the page breaks; "" when it is clean
    long line = 0;    // where the problem is; 0: the first line of the markup
    // Has an effect only in a row that names a rule. A clean row keeps this default, and the test
    // replaces it with Clean, so it need not be set there.
    Verdict verdict = Verdict::Refused;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as Doc. Without it a failing case would show its parameter as raw bytes instead of its
// name.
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

// A default namespace for an svg element written inside XHTML. It holds for the descendants too,
// so an unprefixed element inside that svg is an SVG element unless it declares another namespace.
const std::string kSvgNs = "xmlns=\"http://www.w3.org/2000/svg\"";
// Switches back to XHTML inside SVG or MathML, as for the content of a foreignObject, an SVG title
// or an annotation-xml. Without it a nested div or body would take on the surrounding namespace,
// and the case would test a different rule.
const std::string kXhtmlNs = "xmlns=\"http://www.w3.org/1999/xhtml\"";
// Makes math and its unprefixed descendants MathML. MathMlTokensAndTables binds a prefix instead,
// which leaves XHTML as the default namespace, so the span inside its m:mtext needs no declaration
// of its own.
const std::string kMathNs = "xmlns=\"http://www.w3.org/1998/Math/MathML\"";
// An SVG page: line 1, the svg element; its content from line 2.
const std::string kSvgStart = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                              "xmlns:epub=\"http://www.idpf.org/2007/ops\" viewBox=\"0 0 9 9\">\n";

std::string page(const std::string& head, const std::string& body) {
    // The conversion to std::string comes first so that the additions after it are string
    // concatenations that start from an owned copy of kPageStart.
    return std::string(kPageStart) + head + "\n</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

// The manifest properties a page's markup asks for, so that a case breaks one rule only.
std::string propertiesFor(const std::string& markup) {
    // Each name found is added with a space in front, so the result is either empty or starts with
    // a space. A page with both math and svg gives " mathml svg", and bookWith() drops the first
    // character.
    std::string out;
    // A plain, case-sensitive substring search, not a parse. It does not take the MathML namespace
    // URL for an element, because that is written Math and has no < or colon directly before it,
    // but a match inside text or a comment would count like a real tag.
    auto has = [&](const char* text) { return markup.find(text) != std::string::npos; };
    // The second search finds a prefixed root such as m:math, where the < is not directly before
    // the name.
    if (has("<math") || has(":math")) {
        out += " mathml";
    }
    // Inline SVG is found at any depth: XhtmlAndSvgAnnotations has its svg inside a MathML
    // annotation and so gets both mathml and svg.
    if (has("<svg") || has(":svg")) {
        out += " svg";
    }
    // EPUB counts HTML form elements as scripted content, so controls are looked for as well as
    // script elements and the onclick handler. Other event attributes and other controls are not
    // searched for, so a case that uses one alone would need it added here.
    if (has("<script") || has("<form") || has("<input") || has("<button") || has("<select") ||
        has("<textarea") || has(" onclick=")) {
        out += " scripted";
    }
    // Only the switch element itself counts. CaseOutsideSwitch has an epub:case but no switch, so
    // it gets no property and its page breaks just the rule it is about. SwitchOfMathML contains
    // both elements and gets "mathml switch".
    if (has("<epub:switch")) {
        out += " switch";
    }
    // The leading space is left in place, so a caller has to test for an empty result before
    // cutting it off.
    return out;
}

// Turns a case into a complete book: the minimal EPUB 3 book with the case's markup either in
// place of its chapter or added as an SVG spine item. The manifest is adjusted to match the
// markup, so that a complaint about undeclared properties does not hide the verdict on the markup.
Files bookWith(const Doc& d) {
    // The minimal book is the valid base; what is changed below is the navigation link, the page
    // under test and the package entries that the page needs.
    Files files = minimalBook3();
    // The pages of the cases have no id "start" for the navigation document to point to.
    edit(files, "nav.xhtml", "text/chapter1.xhtml#start", "text/chapter1.xhtml");
    // This reference stays in use after another entry of files is written, on both paths below.
    // Files therefore has to keep references valid when an entry is inserted, as std::map does.
    std::string& opf = files["package.opf"];
    // Handled apart from the XHTML places because the page is a new file. It needs its own
    // manifest item and spine reference, while the chapter is listed in the package already.
    if (d.place == Place::SvgPage) {
        files["text/page.svg"] = d.markup;
        // propertiesFor() is not used here, since it would find the root element and add svg to an
        // item that is an SVG document by its media type. Only embedded MathML is declared, again
        // with or without a prefix.
        opf = replaceOnce(opf, "</manifest>",
                          "<item id=\"page\" href=\"text/page.svg\" media-type=\"image/svg+xml\"" +
                              std::string(d.markup.find(":math") != std::string::npos ||
                                                  d.markup.find("<math") != std::string::npos
                                              ? " properties=\"mathml\""
                                              : "") +
                              "/>\n</manifest>");
        // Inserted before the closing tag, so the SVG page comes last in the reading order. The
        // idref has to equal the id given to the manifest item above.
        opf = replaceOnce(opf, "</spine>", "<itemref idref=\"page\"/>\n</spine>");
        return files;
    }
    std::string text = d.place == Place::Page   ? d.markup
                       : d.place == Place::Head ? page(d.markup, "<p>x</p>")
                                                : page("", d.markup);
    files["text/chapter1.xhtml"] = text;
    // Searches the finished page rather than the case's markup. The two give the same answer,
    // because the text page() adds contains none of the strings searched for.
    std::string properties = propertiesFor(text);
    // Without a property the manifest item stays as the minimal book wrote it. The test is also
    // needed for the substr(1) below, which throws std::out_of_range on an empty string.
    if (!properties.empty()) {
        // Finds the chapter's item by its href followed directly by its media type, so the minimal
        // book must keep these two attributes adjacent and in this order. The replacement repeats
        // both and appends the list: " mathml svg" becomes properties="mathml svg".
        opf = replaceOnce(opf, "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\"",
                          "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\" "
                          "properties=\"" +
                              properties.substr(1) + "\"");
    }
    return files;
}

// The line a refused case expects when its row gives none. The numbers mirror the layout made by
// kPageStart and page(); they are not computed from it, so a change there has to be carried over
// here.
long firstLineOf(const Doc& d) {
    switch (d.place) {
    case Place::Body:
        // Five lines of kPageStart, the head line as the sixth, the closing head tag as the
        // seventh and the opening body tag as the eighth.
        return 9;
    case Place::Head:
        return 6;
    default:
        return 1;
    }
}

// The name under which the message must report the page, relative to the package file. It has to
// match the key that bookWith() stores the page under, or refused cases would look for a file that
// is not in the book.
std::string fileOf(const Doc& d) {
    return d.place == Place::SvgPage ? "text/page.svg" : "text/chapter1.xhtml";
}

// Carries no state of its own. It exists to hand one row of kDocs to each run of the test below.
class ContentModel : public ::testing::TestWithParam<Doc> {};

// Writes the case's book, compiles it and compares the outcome with the row. Accepted cases, clean
// or warned, are judged first and leave early; what follows them is for refused cases. Each
// expectation prints the status log when it fails, so that the compiler's actual messages can be
// read beside the case.
TEST_P(ContentModel, GivesItsVerdict) {
    const Doc& d = GetParam();
    Sandbox box;
    // The book is unpacked into a folder of the sandbox, and the compiler is then given the path
    // of the package file in it, not the folder.
    writeBook(box.root() / "book", bookWith(d));
    RunResult r = box.compile(box.root() / "book" / "package.opf");
    std::string file = fileOf(d);
    std::string rule = d.rule;
    // A row without a rule counts as clean whatever its verdict field says, since that field
    // defaults to Refused. RolesOfEveryVocabulary, for instance, names no rule and so must compile
    // without a markup message.
    Verdict verdict = rule.empty() ? Verdict::Clean : d.verdict;
    if (verdict != Verdict::Refused) {
        EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
        // Checked in addition to the status, so a run that reports success but still lists an
        // error fails the case.
        EXPECT_FALSE(r.mentions(": error [")) << r.statusLog;
        if (verdict == Verdict::Clean) {
            // Looks for the prefix shared by the markup ids, with no severity in front, so one
            // check covers both errors and warnings from any markup rule.
            EXPECT_FALSE(r.mentions("[markup-")) << r.statusLog;
        } else {
            // Requires the severity as well as the id: the same rule reported as an error would
            // not match. TitleMissing, for example, needs ": warning [markup-title-missing]: "
            // somewhere in the output.
            EXPECT_TRUE(r.mentions(": warning [" + rule + "]: ")) << r.statusLog;
        }
        // The expectations below demand a failed compile, so an accepted case must not reach them.
        return;
    }
    // Zero means that the row gave no line; it cannot clash with a real one, as lines count from
    // 1. A Body case without a line is expected on 9 and a Head case on 6.
    long line = d.line ? d.line : firstLineOf(d);
    EXPECT_EQ(r.firstLine(), "[ERROR_CONTENT_MARKUP]") << r.statusLog;
    // File, line, severity and rule are matched as one string, so they must come from the same
    // message. ParagraphInPhrasing gives "text/chapter1.xhtml(9): error [markup-parent]: ". The
    // text after the id is not compared and may be reworded freely.
    EXPECT_TRUE(r.mentions(file + "(" + std::to_string(line) + "): error [" + rule + "]: "))
        << "expected " << rule << " on line " << line << "\n"
        << r.statusLog;
}

// Many rows concatenate the namespace strings above while this array is being initialized. Those
// are std::string objects set up at run time in order of definition, so they have to stay above
// the table in this file. A new row should break one rule only, and a line break in its markup
// moves what follows it to the next line of the page. An accepted form may still name a rule:
// DetailsFiguresAndHeadingGroups compiles but must give the markup-hgroup warning.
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

    // Where an element stands: its parent's content model, or the parents HTML names for it.
    {"ParagraphInPhrasing", Place::Body, "<p><span><p>x</p></span></p>", "markup-parent"},
    {"DivInParagraph", Place::Body, "<p><div>x</div></p>", "markup-parent"},
    {"ListItemInDiv", Place::Body, "<div><li>x</li></div>", "markup-parent"},
    {"CellInDiv", Place::Body, "<div><td>x</td></div>", "markup-parent"},
    {"TitleInBody", Place::Body, "<p>x</p><title>y</title>", "markup-parent"},
    {"StyleInBody", Place::Body, "<style>p { color: red; }</style>", "markup-parent"},
    {"ParagraphInList", Place::Body, "<ul><p>x</p></ul>", "markup-parent"},
    {"ParagraphInDefinitionList", Place::Body, "<dl><p>x</p></dl>", "markup-parent"},
    {"TableHeadAfterBody", Place::Body,
     "<table><tbody><tr><td>x</td></tr></tbody><thead><tr><th>h</th></tr></thead></table>",
     "markup-parent"},
    {"ColumnOutsideItsGroup", Place::Body, "<table><col/><tr><td>x</td></tr></table>",
     "markup-parent"},
    {"SummaryNotFirst", Place::Body, "<details><p>x</p><summary>s</summary></details>",
     "markup-parent"},
    {"CaptionInMiddleOfFigure", Place::Body,
     "<figure><p>a</p><figcaption>c</figcaption><p>b</p></figure>", "markup-parent"},
    {"ElementInEmptyElement", Place::Body, "<p>x<br><span>y</span></br></p>", "markup-parent"},
    {"ElementInTextOnlyElement", Place::Head, "<style><b>p</b></style>", "markup-parent"},
    {"BlockInLinkInParagraph", Place::Body, "<p><a href=\"#x\" id=\"x\"><div>y</div></a></p>",
     "markup-parent"},
    {"BlockThroughTwoTransparentElements", Place::Body, "<p><ins><del><div>y</div></del></ins></p>",
     "markup-parent"},
    {"SourceAfterFallback", Place::Body,
     "<video controls=\"\"><p>no video</p><source src=\"../images/dot.png\" "
     "type=\"image/png\"/></video>",
     "markup-parent"},
    {"ElementOfAnotherNamespaceInParagraph", Place::Body,
     "<p><x:note xmlns:x=\"http://example.org/notes\">n</x:note></p>", "markup-parent"},
    {"TextInList", Place::Body, "<ul>loose text<li>x</li></ul>", "markup-content"},
    {"TextInTable", Place::Body, "<table>text<tr><td>x</td></tr></table>", "markup-content"},
    {"DetailsWithoutSummary", Place::Body, "<details></details>", "markup-content"},
    {"PictureWithoutImage", Place::Body,
     "<picture><source srcset=\"../images/dot.png\" type=\"image/png\"/></picture>",
     "markup-content"},
    {"HeadingGroupWithoutHeading", Place::Body, "<hgroup><p>x</p></hgroup>", "markup-content"},
    {"DefinitionListNameWithoutValue", Place::Body, "<dl><dt>a</dt></dl>", "markup-content"},
    {"TwoTitles", Place::Head, "<title>Again</title>", "markup-content", 4},
    // Descendants a content model excludes.
    {"LinkInLink", Place::Body, "<p><a href=\"#x\" id=\"x\">a<a href=\"#x\">b</a></a></p>",
     "markup-nesting"},
    {"ButtonInLink", Place::Body, "<p><a href=\"#x\" id=\"x\"><button>b</button></a></p>",
     "markup-nesting"},
    {"TabindexInLink", Place::Body,
     "<p><a href=\"#x\" id=\"x\"><span tabindex=\"0\">b</span></a></p>", "markup-nesting"},
    {"InteractiveInButton", Place::Body, "<p><button><input type=\"text\"/></button></p>",
     "markup-nesting"},
    {"FooterInHeader", Place::Body, "<header><footer>x</footer></header>", "markup-nesting"},
    {"HeadingInAddress", Place::Body, "<address><h2>x</h2></address>", "markup-nesting"},
    {"TableInCaption", Place::Body,
     "<table><caption><table><tr><td>x</td></tr></table></caption><tr><td>y</td></tr></table>",
     "markup-nesting"},
    {"MainInSection", Place::Body, "<section><main><p>x</p></main></section>", "markup-nesting"},
    {"MediaInMedia", Place::Body, "<video controls=\"\"><audio controls=\"\"></audio></video>",
     "markup-nesting"},
    {"HeadingInTermName", Place::Body, "<dl><dt><h3>x</h3></dt><dd>y</dd></dl>", "markup-nesting"},
    // Ancestors an element needs.
    {"AreaOutsideMap", Place::Body, "<p><area alt=\"x\" href=\"#x\" id=\"x\"/></p>",
     "markup-parent"},
    {"ServerMapOutsideLink", Place::Body,
     "<p><img src=\"../images/dot.png\" alt=\"d\" "
     "ismap=\"ismap\"/></p>",
     "markup-parent"},
    // Attributes an element needs.
    {"BdoWithoutDirection", Place::Body, "<p><bdo>x</bdo></p>", "markup-required-attribute"},
    {"ImageWithoutSource", Place::Body, "<p><img alt=\"x\"/></p>", "markup-required-attribute"},
    {"MetaNameWithoutContent", Place::Head, "<meta name=\"author\"/>", "markup-required-attribute"},
    {"LinkWithoutRelation", Place::Head, "<link href=\"../css/style.css\"/>",
     "markup-required-attribute"},
    {"DataWithoutValue", Place::Body, "<p><data>x</data></p>", "markup-required-attribute"},
    {"ImageButtonWithoutAlternative", Place::Body,
     "<form><input type=\"image\" src=\"../images/dot.png\"/></form>", "markup-required-attribute"},
    // What HTML made obsolete.
    {"CenteredText", Place::Body, "<center>x</center>", "markup-element-obsolete"},
    {"FontElement", Place::Body, "<p><font>x</font></p>", "markup-element-obsolete"},
    {"RubyBaseElement", Place::Body, "<p><ruby><rb>x</rb><rt>y</rt></ruby></p>",
     "markup-element-obsolete"},
    {"KeyGenerator", Place::Body, "<form><keygen name=\"k\"/></form>", "markup-element-obsolete"},
    {"UnknownElement", Place::Body, "<p><blink2>x</blink2></p>", "markup-element-unknown"},
    {"AlignedParagraph", Place::Body, "<p align=\"center\">x</p>", "markup-attribute-obsolete"},
    {"NamedAnchor", Place::Body, "<p><a name=\"here\">x</a></p>", "markup-attribute-obsolete"},
    {"PublicationDate", Place::Body, "<p><time pubdate=\"\">2009-08-21</time></p>",
     "markup-attribute-obsolete"},
    {"TableSummary", Place::Body, "<table summary=\"s\"><tr><td>x</td></tr></table>",
     "markup-attribute-obsolete"},
    {"ContextMenu", Place::Body, "<div contextmenu=\"m\">x</div>", "markup-attribute-obsolete"},
    {"DropZone", Place::Body, "<div dropzone=\"copy\">x</div>", "markup-attribute-obsolete"},
    {"TypeMustMatch", Place::Body,
     "<object data=\"../images/dot.png\" type=\"image/png\" typemustmatch=\"\">x</object>",
     "markup-attribute-obsolete"},
    {"AttributeOfAnotherElement", Place::Body, "<p href=\"#x\" id=\"x\">x</p>",
     "markup-attribute-unknown"},
    // Keywords, booleans and numbers.
    {"TableBorderOtherThanOne", Place::Body, "<table border=\"2\"><tr><td>x</td></tr></table>",
     "markup-attribute-value"},
    {"HiddenTrue", Place::Body, "<p hidden=\"true\">x</p>", "markup-attribute-value"},
    {"UnknownInputType", Place::Body, "<form><input type=\"colour\"/></form>",
     "markup-attribute-value"},
    {"UnknownListNumbering", Place::Body, "<ol type=\"z\"><li>x</li></ol>",
     "markup-attribute-value"},
    {"BooleanWithOtherValue", Place::Body,
     "<video controls=\"yes\" src=\"../images/dot.png\"></video>", "markup-attribute-value"},
    {"ZeroColumnSpan", Place::Body, "<table><tr><td colspan=\"0\">x</td></tr></table>",
     "markup-attribute-value"},
    {"TabindexNotANumber", Place::Body, "<p tabindex=\"first\">x</p>", "markup-attribute-value"},
    {"WidthInPercent", Place::Body,
     "<p><img src=\"../images/dot.png\" alt=\"d\" width=\"100%\"/></p>", "markup-attribute-value"},
    {"MeterValueNotANumber", Place::Body, "<p><meter value=\"half\">1/2</meter></p>",
     "markup-attribute-value"},
    {"TitleMissing", Place::Page,
     "<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
     "xml:lang=\"en\" lang=\"en\">\n<head><meta charset=\"utf-8\"/></head>\n<body><p>x</p>"
     "</body>\n</html>\n",
     "markup-title-missing", 4, Verdict::Warned},
    // Valid forms, older and newer, that must compile.
    {"TablesListsRubyAndMaps", Place::Body,
     "<table border=\"1\"><caption>c</caption><colgroup><col span=\"2\"/></colgroup><thead><tr>"
     "<th scope=\"col\">h</th><th>i</th></tr></thead><tbody><tr><td colspan=\"2\">d</td></tr>"
     "</tbody><tfoot><tr><td>f</td><td>g</td></tr></tfoot></table>"
     "<dl><div><dt>a</dt><dd>b</dd></div></dl><dl><dt>c</dt><dt>d</dt><dd>e</dd></dl>"
     "<ol reversed=\"\" start=\"3\" type=\"A\"><li value=\"2\">x</li></ol>"
     "<p><ruby>x<rp>(</rp><rt>y</rt><rp>)</rp></ruby></p>"
     "<map name=\"m\"><area alt=\"a\" href=\"#m1\" shape=\"rect\" coords=\"0,0,1,1\"/></map>"
     "<p id=\"m1\"><img src=\"../images/dot.png\" alt=\"d\" usemap=\"#m\"/></p>",
     ""},
    {"TransparentElementsInTheirContext", Place::Body,
     "<p><a href=\"#t\" id=\"t\"><em>x</em></a><ins>y</ins></p><a href=\"#t\"><div>z</div></a>"
     "<del><p>w</p></del><object data=\"../images/dot.png\" type=\"image/png\"><param "
     "name=\"p\" value=\"v\"/><p>fallback</p></object>"
     "<video controls=\"\"><source src=\"../images/dot.png\" type=\"image/png\"/><p>no video</p>"
     "</video>",
     ""},
    {"DetailsFiguresAndHeadingGroups", Place::Body,
     "<details name=\"g\" open=\"\"><summary>s</summary><p>x</p></details>"
     "<figure><img src=\"../images/dot.png\" alt=\"d\"/><figcaption>c</figcaption></figure>"
     "<hgroup><p>before</p><h2>heading</h2><p>after</p></hgroup>"
     "<hgroup><h2>title</h2><h3>subtitle</h3></hgroup>",
     "markup-hgroup", 9, Verdict::Warned},
    {"NewerHtmlForms", Place::Body,
     "<search><p>x</p></search><dialog closedby=\"any\"><p>d</p></dialog>"
     "<div popover=\"auto\" id=\"pop\">p</div><p hidden=\"until-found\" inert=\"\">h</p>"
     "<p writingsuggestions=\"false\" autocorrect=\"off\">w</p>"
     "<p><img src=\"../images/dot.png\" alt=\"d\" loading=\"lazy\" decoding=\"async\" "
     "fetchpriority=\"high\"/></p>"
     "<form><select name=\"s\"><button><selectedcontent/></button><option>a</option><hr/>"
     "<optgroup label=\"g\"><legend>g</legend><option>b</option></optgroup></select>"
     "<button popovertarget=\"pop\" popovertargetaction=\"show\">o</button></form>",
     ""},
    {"MicrodataAndRdfaInBody", Place::Body,
     "<div itemscope=\"\"><meta itemprop=\"a\" content=\"b\"/><link itemprop=\"c\" "
     "href=\"#m2\"/></div><p id=\"m2\"><span property=\"dc:title\">t</span></p>"
     "<meta property=\"dc:creator\" content=\"x\"/><link property=\"dc:source\" "
     "resource=\"urn:isbn:0000000000\"/>",
     ""},

    // SVG, as a page and inside XHTML: its ids, where EPUB restricts it (errors)
    // and where only SVG does (warnings).
    {"SvgPageIdNotAnXmlName", Place::SvgPage, kSvgStart + std::string("<g id=\"1\"/></svg>\n"),
     "markup-id", 2},
    {"InlineSvgIdsAreHtmlIds", Place::Body, "<p><svg " + kSvgNs + "><g id=\"1\"/></svg></p>", ""},
    {"UnknownSvgElementOnPage", Place::SvgPage, kSvgStart + std::string("<shape/></svg>\n"),
     "markup-svg-content", 2, Verdict::Warned},
    {"HtmlOutsideForeignObject", Place::Body, "<svg " + kSvgNs + "><p>x</p></svg>",
     "markup-svg-content", 9, Verdict::Warned},
    {"BodyInForeignObjectInXhtml", Place::Body,
     "<svg " + kSvgNs + "><foreignObject width=\"9\" height=\"9\"><body " + kXhtmlNs +
         "><p>x</p></body></foreignObject></svg>",
     "markup-svg-foreign-object"},
    {"TwoBodiesInForeignObject", Place::SvgPage,
     kSvgStart + std::string("<foreignObject width=\"9\" height=\"9\">\n<body ") + kXhtmlNs +
         "><p>x</p></body>\n<body " + kXhtmlNs + "><p>y</p></body></foreignObject></svg>\n",
     "markup-svg-foreign-object", 4},
    {"OneBodyInForeignObjectOnSvgPage", Place::SvgPage,
     kSvgStart +
         std::string("<foreignObject width=\"9\" height=\"9\" "
                     "requiredExtensions=\"http://example.org/ext\"><body ") +
         kXhtmlNs + "><p>x</p></body></foreignObject></svg>\n",
     ""},
    {"FlowInForeignObject", Place::Body,
     "<svg " + kSvgNs + "><switch><foreignObject width=\"9\" height=\"9\"><div " + kXhtmlNs +
         "><p>x</p><ul><li>y</li></ul></div></foreignObject><rect width=\"1\" height=\"1\"/>"
         "</switch></svg>",
     ""},
    {"ForeignElementInSvgTitle", Place::Body,
     "<svg " + kSvgNs + "><title><x:b xmlns:x=\"http://example.org/x\">t</x:b></title></svg>",
     "markup-svg-title"},
    {"BlockInSvgTitleOnPage", Place::SvgPage,
     kSvgStart + std::string("<title><div ") + kXhtmlNs + ">t</div></title></svg>\n",
     "markup-svg-title", 2},
    {"PhrasingInSvgTitleAndRdfInMetadata", Place::Body,
     "<svg " + kSvgNs + "><title><em " + kXhtmlNs +
         ">t</em> title</title><metadata>"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description/>"
         "</rdf:RDF></metadata><desc>d</desc></svg>",
     ""},
    // MathML: presentation markup in math, content markup only in its annotation.
    {"ContentMathMlInMath", Place::Body,
     "<p><math " + kMathNs + "><apply><plus/><ci>a</ci><ci>b</ci></apply></math></p>",
     "markup-mathml-content"},
    {"ContentMathMlAnnotatingItself", Place::Body,
     "<p><math " + kMathNs + "><semantics><apply><plus/><ci>a</ci></apply></semantics></math></p>",
     "markup-mathml-content"},
    {"ContentMathMlAnnotation", Place::Body,
     "<p><math " + kMathNs +
         "><semantics><mi>a</mi><annotation-xml encoding=\"MathML-Content\" "
         "name=\"contentequiv\"><ci>a</ci></annotation-xml><annotation encoding=\"TeX\">a"
         "</annotation></semantics></math></p>",
     ""},
    {"ContentMathMlAnnotationWithoutName", Place::Body,
     "<p><math " + kMathNs +
         "><semantics><mi>a</mi><annotation-xml encoding=\"MathML-Content\">"
         "<ci>a</ci></annotation-xml></semantics></math></p>",
     "markup-mathml-annotation"},
    {"ContentMathMlAnnotationAsPresentation", Place::Body,
     "<p><math " + kMathNs +
         "><semantics><mi>a</mi><annotation-xml "
         "encoding=\"MathML-Presentation\" name=\"contentequiv\"><ci>a</ci></annotation-xml>"
         "</semantics></math></p>",
     "markup-mathml-annotation"},
    {"XhtmlAnnotationOfWrongEncoding", Place::Body,
     "<p><math " + kMathNs +
         "><semantics><mi>a</mi><annotation-xml encoding=\"application/xml\" "
         "name=\"alternate-representation\"><span " +
         kXhtmlNs +
         ">a</span></annotation-xml>"
         "</semantics></math></p>",
     "markup-mathml-annotation"},
    {"XhtmlAndSvgAnnotations", Place::Body,
     "<p><math " + kMathNs +
         "><semantics><mi>a</mi><annotation-xml encoding=\"text/html\">"
         "<span " +
         kXhtmlNs +
         ">a</span></annotation-xml><annotation-xml encoding=\"SVG1.1\">"
         "<svg " +
         kSvgNs +
         "><rect width=\"1\" height=\"1\"/></svg></annotation-xml></semantics>"
         "</math></p>",
     ""},
    {"SvgAnnotationWithoutEncoding", Place::Body,
     "<p><math " + kMathNs + "><semantics><mi>a</mi><annotation-xml><svg " + kSvgNs +
         "/></annotation-xml></semantics></math></p>",
     "markup-mathml-annotation"},
    {"MathInMath", Place::Body, "<p><math " + kMathNs + "><math><mn>1</mn></math></math></p>",
     "markup-parent"},
    {"FractionOfThreeParts", Place::Body,
     "<p><math " + kMathNs + "><mfrac><mn>1</mn><mn>2</mn><mn>3</mn></mfrac></math></p>",
     "markup-parent"},
    {"FractionOfOnePart", Place::Body,
     "<p><math " + kMathNs + "><mfrac><mn>1</mn></mfrac></math></p>", "markup-content"},
    {"UnknownMathMlElement", Place::Body, "<p><math " + kMathNs + "><mbox>1</mbox></math></p>",
     "markup-element-unknown"},
    {"MathMlTokensAndTables", Place::Body,
     "<p><m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\" alttext=\"x\"><m:mrow><m:msubsup>"
     "<m:mi>x</m:mi><m:mn>1</m:mn><m:mn>2</m:mn></m:msubsup><m:mtext><span>in words</span>"
     "</m:mtext><m:mtable><m:mtr><m:mtd><m:mn>1</m:mn></m:mtd></m:mtr></m:mtable>"
     "<m:mmultiscripts><m:mi>R</m:mi><m:mi>i</m:mi><m:none/><m:mprescripts/><m:mi>j</m:mi>"
     "<m:none/></m:mmultiscripts></m:mrow></m:math></p>",
     ""},
    // EPUB's own elements: the switch and its cases, the trigger.
    {"SwitchWithoutCase", Place::Body,
     "<epub:switch><epub:default><p>x</p></epub:default></epub:switch>", "markup-epub-switch"},
    {"SwitchWithTwoDefaults", Place::Body,
     "<epub:switch><epub:case required-namespace=\"http://www.w3.org/1998/Math/MathML\">c"
     "</epub:case><epub:default>a</epub:default><epub:default>b</epub:default></epub:switch>",
     "markup-epub-switch"},
    {"CaseOutsideSwitch", Place::Body,
     "<div><epub:case required-namespace=\"http://example.org/x\">c</epub:case></div>",
     "markup-epub-switch"},
    {"CaseWithoutRequiredNamespace", Place::Body,
     "<epub:switch><epub:case>c</epub:case><epub:default>d</epub:default></epub:switch>",
     "markup-required-attribute"},
    {"SwitchOfMathML", Place::Body,
     "<epub:switch><epub:case required-namespace=\"http://www.w3.org/1998/Math/MathML\"><math " +
         kMathNs +
         "><mi>x</mi></math></epub:case><epub:default><p>x</p></epub:default>"
         "</epub:switch>",
     "markup-deprecated", 9, Verdict::Warned},
    {"TriggerNamingNoElement", Place::Head,
     "<epub:trigger xmlns:ev=\"http://www.w3.org/2001/xml-events\" ev:observer=\"nothing\" "
     "ev:event=\"click\" action=\"pause\" ref=\"nothing\"/>",
     "markup-idref"},
    {"TriggerObserverNamingNoElement", Place::Body,
     "<p><video id=\"v\" controls=\"\"></video><span id=\"b\">pause</span>"
     "<epub:trigger xmlns:ev=\"http://www.w3.org/2001/xml-events\" ev:observer=\"nothing\" "
     "ev:event=\"click\" action=\"pause\" ref=\"v\"/></p>",
     "markup-epub-trigger"},
    {"TriggerWithoutEvent", Place::Body,
     "<p><video id=\"v\" controls=\"\"></video><span id=\"b\">pause</span>"
     "<epub:trigger xmlns:ev=\"http://www.w3.org/2001/xml-events\" ev:observer=\"b\" "
     "action=\"pause\" ref=\"v\"/></p>",
     "markup-epub-trigger"},
    // Attributes of other namespaces.
    {"CustomAttributeUnderW3", Place::Body,
     "<p xmlns:w=\"http://tools.w3.org/ns\" w:mark=\"1\">x</p>", "markup-custom-attribute"},
    {"CustomAttributeUnderIdpf", Place::Body,
     "<p xmlns:i=\"https://example.idpf.org/ns\" i:mark=\"1\">x</p>", "markup-custom-attribute"},
    {"XlinkOnXhtml", Place::Body,
     "<p xmlns:xlink=\"http://www.w3.org/1999/xlink\" xlink:href=\"#x\" id=\"x\">x</p>",
     "markup-custom-attribute"},
    {"CustomAttributesOfOtherDomains", Place::Body,
     "<p xmlns:c=\"http://example.org/w3.org/ns\" c:mark=\"1\" its-term=\"yes\" "
     "its-locale-filter-list=\"*-CH\">x</p>",
     ""},
    {"UnknownEpubAttribute", Place::Body, "<p epub:kind=\"note\">x</p>", "markup-epub-attribute"},
    {"UnknownEpubAttributeInSvg", Place::Body, "<svg " + kSvgNs + " epub:kind=\"note\"/>",
     "markup-epub-attribute"},
    {"PronunciationInsidePronunciation", Place::Body,
     "<p xmlns:ssml=\"http://www.w3.org/2001/10/synthesis\" ssml:ph=\"a\"><span "
     "ssml:ph=\"b\">x</span></p>",
     "markup-ssml"},
    {"XmlSpaceOfUnknownValue", Place::Body, "<pre xml:space=\"keep\">x</pre>",
     "markup-attribute-value"},

    // Alternative style sheets are chosen by their titles.
    {"AlternateStylesheetWithoutTitle", Place::Head,
     "<link href=\"../css/style.css\" rel=\"alternate stylesheet\" type=\"text/css\"/>",
     "markup-alternate-stylesheet-title"},
    {"AlternateStylesheetWithEmptyTitle", Place::Head,
     "<link href=\"../css/style.css\" rel=\"Stylesheet Alternate\" title=\" \"/>",
     "markup-alternate-stylesheet-title"},
    {"AlternateStylesheetWithTitle", Place::Head,
     "<link href=\"../css/style.css\" rel=\"alternate stylesheet\" title=\"Night\"/>", ""},
    // Microdata: an element whose value is a URL names it when it is a property.
    {"PropertyLinkWithoutHref", Place::Body, "<p itemscope=\"\"><a itemprop=\"url\">x</a></p>",
     "markup-required-attribute"},
    {"PropertyObjectWithoutData", Place::Body,
     "<div itemscope=\"\"><object type=\"image/png\" itemprop=\"image\">x</object></div>",
     "markup-required-attribute"},
    {"PropertyVideoWithoutSource", Place::Body,
     "<div itemscope=\"\"><video itemprop=\"video\" controls=\"\"></video></div>",
     "markup-required-attribute"},
    {"PropertiesWithTheirUrls", Place::Body,
     "<div itemscope=\"\"><a itemprop=\"url\" href=\"https://example.org/\">x</a>"
     "<object data=\"../images/dot.png\" type=\"image/png\" itemprop=\"image\">y</object>"
     "<span itemprop=\"name\">n</span><a href=\"https://example.org/\">z</a></div>",
     ""},
    // URLs: what cannot stand for one, wherever an attribute takes a URL.
    {"UrlWithBlankInside", Place::Body, "<p><a href=\"https://example.org/a b\">x</a></p>",
     "markup-url"},
    {"UrlWithBlankInFragment", Place::Body, "<p><q cite=\"https://example.org/#a b\">x</q></p>",
     "markup-url"},
    {"UrlOfSpecialSchemeWithoutSlashes", Place::Body,
     "<p><a href=\"https:www.example.org/\">x</a></p>", "markup-url"},
    {"UrlOfSpecialSchemeWithOneSlash", Place::Body, "<p><q cite=\"http:/example.org/a\">x</q></p>",
     "markup-url"},
    {"UrlHostWithForbiddenCodePoint", Place::Body,
     "<p><a href=\"https://exa&lt;mple.org/\">x</a></p>", "markup-url"},
    {"UrlHostWithEncodedBlank", Place::Body, "<p><a href=\"https://exa%20mple.org/\">x</a></p>",
     "markup-url"},
    {"UrlInCiteWithBlank", Place::Body,
     "<blockquote cite=\"https://example.org/a b\"><p>x</p>"
     "</blockquote>",
     "markup-url"},
    {"UrlOfOtherSchemeWithBlank", Place::Body, "<p><a href=\"mailto:a b@example.org\">x</a></p>",
     "markup-url"},
    {"UrlsTheBrowsersTake", Place::Body,
     "<p><a href=\"  https://example.org  \">a</a><a href=\"https://w_w.example.com\">b</a>"
     "<a href=\"https://\xC3\xBC.example.org/\">c</a><a href=\"https://%C3%BC.example.org/\">d</a>"
     "<a href=\"irc://irc.example.org\">e</a><a href=\"https://[::1]:8080/x?a=b%20c\">f</a>"
     "<a href=\"https://example.org/#epubcfi(/6/2[c]!/4)\">g</a>"
     "<img src=\"data:image/png;base64,iVBORw0K\n  GgoAAAAN\" alt=\"\"/></p>",
     ""},
    // MIME types, language tags, dates and times.
    {"MimeTypeWithoutSubtype", Place::Body,
     "<p><object type=\"image\" data=\"../images/dot.png\">x</object></p>", "markup-mime"},
    {"MimeTypeWithBlank", Place::Body,
     "<p><a href=\"https://example.org/\" type=\"text html\">x</a></p>", "markup-mime"},
    {"MimeTypesWithParameters", Place::Body,
     "<p><a href=\"https://example.org/\" type=\"text/html; charset=&quot;utf-8&quot;\">x</a>"
     "</p>",
     ""},
    {"LanguageTagMalformed", Place::Body, "<p lang=\"en_US\">x</p>", "markup-language-tag", 0,
     Verdict::Warned},
    {"XmlLanguageTagMalformed", Place::Body, "<p xml:lang=\"en--GB\">x</p>", "markup-language-tag",
     0, Verdict::Warned},
    {"HreflangMalformed", Place::Body,
     "<p><a href=\"https://example.org/\" hreflang=\"en_US\">x</a></p>", "markup-language-tag", 0,
     Verdict::Warned},
    {"LanguageTagInSvgMalformed", Place::Body,
     "<svg " + kSvgNs + " xml:lang=\"en_US\"><title>t</title></svg>", "markup-language-tag", 0,
     Verdict::Warned},
    {"LanguageTagsWellFormed", Place::Body,
     "<p lang=\"\">a</p><p lang=\"zh-Hant-TW\">b</p><p xml:lang=\"en-GB-oed\">c</p>"
     "<p lang=\"sl-rozaj-biske\">d</p><p lang=\"x-klingon\">e</p><p lang=\"de-CH-1901\">f</p>",
     ""},
    {"TimeWithMonthThirteen", Place::Body, "<p><time datetime=\"2011-13-18\">x</time></p>",
     "markup-datetime"},
    {"TimeWithDayPastMonthEnd", Place::Body, "<p><time datetime=\"2023-02-29\">x</time></p>",
     "markup-datetime"},
    {"TimeWithWeekTheYearHasNot", Place::Body, "<p><time datetime=\"2011-W53\">x</time></p>",
     "markup-datetime"},
    {"TimeOfWords", Place::Body, "<p><time datetime=\"next week\">x</time></p>", "markup-datetime"},
    {"InsertionAtLocalTime", Place::Body, "<p><ins datetime=\"2011-11-18T14:54\">x</ins></p>",
     "markup-datetime"},
    {"DeletionWithTimeOnly", Place::Body, "<p><del datetime=\"14:54\">x</del></p>",
     "markup-datetime"},
    {"TimesOfEveryForm", Place::Body,
     "<p><time datetime=\"2011-11\">a</time><time datetime=\"2011-11-18\">b</time>"
     "<time datetime=\"11-18\">c</time><time datetime=\"14:54:39.929\">d</time>"
     "<time datetime=\"2011-11-18T14:54:39.929Z\">e</time>"
     "<time datetime=\"2011-11-18 14:54-05:00\">f</time><time datetime=\"+05:30\">g</time>"
     "<time datetime=\"2015-W53\">h</time><time datetime=\"2011\">i</time>"
     "<time datetime=\"P2DT3H\">j</time><time datetime=\"4h 18m 3.5s\">k</time>"
     "<time datetime=\"2024-02-29\">l</time><ins datetime=\"2011-11-18\">m</ins>"
     "<del datetime=\"2011-11-18T14:54Z\">n</del></p>",
     ""},
    // WAI-ARIA.
    {"RoleUnknown", Place::Body, "<p role=\"sidebar\">x</p>", "markup-aria-role", 0,
     Verdict::Warned},
    {"RoleAbstract", Place::Body, "<div role=\"widget\">x</div>", "markup-aria-role", 0,
     Verdict::Warned},
    {"RoleUnknownInSvg", Place::Body, "<svg " + kSvgNs + " role=\"picture\"><title>t</title></svg>",
     "markup-aria-role", 0, Verdict::Warned},
    {"RoleUnknownOnSvgPage", Place::SvgPage,
     kSvgStart + "<title>t</title><g role=\"picture\"/></svg>\n", "markup-aria-role", 0,
     Verdict::Warned},
    {"RoleDeprecated", Place::Body, "<section role=\"doc-endnote\"><p>x</p></section>",
     "markup-aria-role-deprecated", 0, Verdict::Warned},
    {"RolesOfEveryVocabulary", Place::Body,
     "<section role=\"doc-chapter\"><p role=\"note\">a</p><p role=\"doc-pagebreak\" "
     "aria-label=\"2\"/><svg " +
         kSvgNs + " role=\"graphics-document\"><title>t</title></svg></section>",
     ""},
    {"AriaAttributeUnknown", Place::Body, "<p aria-colour=\"red\">x</p>", "markup-aria-attribute",
     0, Verdict::Warned},
    {"AriaAttributeUnknownInSvg", Place::Body,
     "<svg " + kSvgNs + " aria-colour=\"red\"><title>t</title></svg>", "markup-aria-attribute", 0,
     Verdict::Warned},
    {"AriaReferenceToNoElement", Place::Body, "<p aria-describedby=\"nothing\">x</p>",
     "markup-idref"},
    {"AriaStateOfUnknownValue", Place::Body, "<p aria-hidden=\"maybe\">x</p>",
     "markup-attribute-value"},
    {"AriaAttributesOfNewerVersions", Place::Body,
     "<p id=\"d\" aria-braillelabel=\"x\" aria-description=\"d\">x</p>"
     "<p aria-details=\"d\" aria-level=\"2\" role=\"heading\">y</p>",
     ""},
};

// Registers one test per row, so each case passes or fails on its own and can be selected by name,
// as in Tables/ContentModel.GivesItsVerdict/TwoTitles. The last argument takes the name from the
// row; otherwise GoogleTest would number the cases, and the numbers would shift whenever a row is
// inserted.
INSTANTIATE_TEST_SUITE_P(Tables, ContentModel, ::testing::ValuesIn(kDocs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
