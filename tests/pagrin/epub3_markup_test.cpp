// XHTML content documents of EPUB 3 books: elements and attributes in their
// place, language attributes, id references, epub:type prefixes, SVG use
// references, style sheet links, and document type declarations.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

// Chapter 1 lines: 2 doctype, 3 <html>, 6 style sheet link, 10 first
// paragraph, 11 the paragraph with the image and the link.
void chapter(Files& f, const std::string& from, const std::string& to) {
    // The text to find must match the fixture to the letter, quotes and attribute order included.
    // A replacement without a line break leaves the blamed lines below it where they were.
    edit(f, "text/chapter1.xhtml", from, to);
}

void paragraph(Files& f, const std::string& replacement) {
    chapter(f, "<p>It was a dark and stormy night.</p>", replacement);
}

void addSvgImage(Files& f, const std::string& prolog) {
    f["images/shape.svg"] = prolog +
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\">"
                            "<rect id=\"r\" width=\"4\" height=\"4\"/></svg>\n";
    edit(
        f, "package.opf", "</manifest>",
        "<item id=\"shape\" href=\"images/shape.svg\" media-type=\"image/svg+xml\"/>\n</manifest>");
}

// Rules named xml-* go with [ERROR_CONTENT_XML] and rules named markup-* with
// [ERROR_CONTENT_MARKUP], so a row that changes its rule family must change its status too. The
// rows try to keep the rest of the book sound: AriaReferenceToMissingId, for example, lists
// "start", which exists, beside "nowhere", which does not.
const Refused kRefused[] = {
    {"UnknownElement", [](Files& f) { paragraph(f, "<p>It was <blinking>dark</blinking>.</p>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-element-unknown"},
    {"ObsoleteElement", [](Files& f) { paragraph(f, "<center>It was dark.</center>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-element-obsolete"},
    {"DefinitionInsideDefinition",
     [](Files& f) { paragraph(f, "<p><dfn>a <dfn>night</dfn></dfn></p>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-nesting"},
    {"LinkInsideLink",
     [](Files& f) {
         // Both links point to the existing id "start", so the references resolve and the nesting
         // is what remains to be refused.
         chapter(f, "<a href=\"#start\">Back to the top</a>",
                 "<a href=\"#start\">Back <a href=\"#start\">up</a></a>");
     },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(11)", "markup-nesting"},
    {"AttributeTheElementDoesNotTake",
     [](Files& f) { paragraph(f, "<p colspan=\"2\">It was dark.</p>"); }, "[ERROR_CONTENT_MARKUP]",
     "text/chapter1.xhtml(10)", "markup-attribute-unknown"},
    {"LangDisagreesWithXmlLang",
     [](Files& f) { chapter(f, "xml:lang=\"en\">", "xml:lang=\"en\" lang=\"fr\">"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(3)", "markup-lang"},
    {"AriaReferenceToMissingId",
     [](Files& f) { paragraph(f, "<p aria-describedby=\"start nowhere\">It was dark.</p>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-idref"},
    {"BdoWithoutDirection", [](Files& f) { paragraph(f, "<p><bdo>dark</bdo></p>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-required-attribute"},
    {"UndeclaredEpubTypePrefix",
     [](Files& f) {
         // The epub namespace is declared, which keeps the document well formed. What has no
         // declaration is the prefix "foo" inside the attribute's value.
         paragraph(f, "<p xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                      "epub:type=\"foo:verse\">It was dark.</p>");
     },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-epub-type-prefix"},
    {"StyleSheetLinkWithFragment",
     [](Files& f) { chapter(f, "href=\"../css/style.css\"", "href=\"../css/style.css#main\""); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(6)", "markup-stylesheet-fragment"},
    {"SvgUseWithoutFragment",
     [](Files& f) {
         addSvgImage(f, "");
         // Declares in the manifest that the chapter contains SVG, so that a missing property does
         // not become the first problem reported.
         edit(f, "package.opf", "media-type=\"application/xhtml+xml\"/>",
              "media-type=\"application/xhtml+xml\" properties=\"svg\"/>");
         // The reference names the whole file. The accepted row SvgUseWithFragmentAndAllowedDtd
         // differs here by adding "#r".
         paragraph(f, "<p><svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><use "
                      "xlink:href=\"../images/shape.svg\"/></svg></p>");
     },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-svg-use"},
    {"ListItemOutsideList", [](Files& f) { paragraph(f, "<p><li>dark</li></p>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-parent"},
    {"CellOutsideRow", [](Files& f) { paragraph(f, "<table><td>dark</td></table>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-parent"},
    {"AreaOutsideMap", [](Files& f) { paragraph(f, "<p><area alt=\"x\" href=\"#start\"/></p>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-parent"},
    {"UsemapNamingNoMap",
     [](Files& f) { chapter(f, "alt=\"a dot\"", "alt=\"a dot\" usemap=\"#nowhere\""); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(11)", "markup-usemap"},
    {"IdWithBlank", [](Files& f) { paragraph(f, "<p id=\"two words\">It was dark.</p>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-id"},
    {"DataAttributeInUpperCase",
     [](Files& f) { paragraph(f, "<p data-Note=\"1\">It was dark.</p>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-data-attribute"},
    {"CharsetOtherThanUtf8",
     [](Files& f) { chapter(f, "<title>", "<meta charset=\"iso-8859-1\"/><title>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(5)", "markup-meta-charset"},
    // The http-equiv pragma declares the encoding as <meta charset> does.
    {"PragmaOtherThanUtf8",
     [](Files& f) {
         chapter(f, "<title>",
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=latin1\"/>"
                 "<title>");
     },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(5)", "markup-meta-charset"},
    {"PragmaAndCharsetBoth",
     [](Files& f) {
         chapter(f, "<title>",
                 "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n"
                 "<meta charset=\"utf-8\"/><title>");
     },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(6)", "markup-meta-charset"},
    {"CharsetTwice",
     [](Files& f) {
         chapter(f, "<title>", "<meta charset=\"utf-8\"/>\n<meta charset=\"UTF-8\"/><title>");
     },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(6)", "markup-meta-charset"},
    {"XmlDeclarationOtherThanUtf8",
     [](Files& f) { chapter(f, "encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\""); },
     "[ERROR_CONTENT_XML]", "text/chapter1.xhtml(1)", "xml-encoding"},
    {"EntityKeptInAnotherFile",
     [](Files& f) {
         chapter(f, "<!DOCTYPE html>", "<!DOCTYPE html [ <!ENTITY ext SYSTEM \"ext.txt\"> ]>");
     },
     "[ERROR_CONTENT_XML]", "text/chapter1.xhtml(2)", "xml-external-entity"},
    {"PackageWithDoctype",
     [](Files& f) {
         edit(f, "package.opf", "<package ",
              "<!DOCTYPE package SYSTEM \"http://example.org/opf.dtd\">\n<package ");
     },
     "[ERROR_CONTENT_XML]", "package.opf(2)", "xml-doctype"},
    {"EmptyTitle", [](Files& f) { chapter(f, "<title>Chapter One</title>", "<title> </title>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(5)", "markup-title-empty"},
    {"StyleInBody", [](Files& f) { paragraph(f, "<style>p { color: red; }</style>"); },
     "[ERROR_CONTENT_MARKUP]", "text/chapter1.xhtml(10)", "markup-parent"},
    {"XhtmlWithExternalDtd",
     [](Files& f) {
         chapter(f, "<!DOCTYPE html>",
                 "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                 "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">");
     },
     "[ERROR_CONTENT_XML]", "text/chapter1.xhtml(2)", "xml-doctype"},
    {"SvgWithDtdOfAnotherVersion",
     [](Files& f) {
         addSvgImage(f, "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.0//EN\" "
                        "\"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\n");
     },
     "[ERROR_CONTENT_XML]", "images/shape.svg(2)", "xml-doctype"},
};

class MarkupFault : public ::testing::TestWithParam<Refused> {};
TEST_P(MarkupFault, IsRefusedWithItsStatusAndNoBook) {
    expectRefused(GetParam());
}
// Row names end up in the test names, so they must be unique in the table and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, MarkupFault, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// No row here expects a warning; several are the counterpart of a refused row and differ from it
// by the one detail that decides.
const Accepted kAccepted[] = {
    {"PragmaDeclaringUtf8",
     [](Files& f) {
         // Written without a blank after the semicolon and in capitals, to show that neither
         // spacing nor letter case of the charset matters.
         chapter(f, "<title>",
                 "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=UTF-8\"/><title>");
     },
     ""},
    {"GlobalMicrodataRdfaAriaAndDataAttributes",
     [](Files& f) {
         // The description points to "start", which exists, and lang agrees with the xml:lang "en"
         // on the root, so neither markup-idref nor markup-lang has a reason to fire.
         paragraph(f,
                   "<p class=\"x\" property=\"dc:description\" itemprop=\"text\" data-note=\"1\" "
                   "aria-label=\"opening\" role=\"note\" aria-describedby=\"start\" "
                   "lang=\"en\">It was dark.</p>");
     },
     ""},
    {"LabelForAnExistingControl",
     [](Files& f) {
         paragraph(f, "<p><label for=\"q\">Name</label> <input id=\"q\" type=\"text\"/></p>");
     },
     ""},
    {"DeclaredAndReservedEpubTypes",
     [](Files& f) {
         // The namespace and the prefix are both declared on the root, which covers the z3998
         // value used in the paragraph below. Without epub:prefix that value would be like
         // "foo:verse" in the refused row.
         chapter(f, "xml:lang=\"en\">",
                 "xml:lang=\"en\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
                 "epub:prefix=\"z3998: http://www.daisy.org/z3998/2012/vocab/structure/\">");
         // One value uses the declared prefix, the other has none and comes from the default
         // vocabulary.
         paragraph(f, "<p epub:type=\"z3998:verse bodymatter\">It was dark.</p>");
     },
     ""},
    {"SvgUseWithFragmentAndAllowedDtd",
     [](Files& f) {
         addSvgImage(f, "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n");
         // The chapter is about to embed an <svg>, so its manifest item has to say so.
         edit(f, "package.opf", "media-type=\"application/xhtml+xml\"/>",
              "media-type=\"application/xhtml+xml\" properties=\"svg\"/>");
         paragraph(f, "<p><svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><use "
                      "xlink:href=\"../images/shape.svg#r\"/></svg></p>");
     },
     ""},
    {"ListsTablesRubyAndImageMaps",
     [](Files& f) {
         chapter(f, "alt=\"a dot\"", "alt=\"a dot\" usemap=\"#m\"");
         // The whole paragraph is replaced, so the list, table, ruby paragraph and map stand as
         // siblings and not inside a <p>, which could not hold them.
         paragraph(f, "<dl><div><dt>a</dt><dd>b</dd></div></dl>"
                      "<table><caption>c</caption><tbody><tr><th>h</th><td>d</td></tr></tbody>"
                      "</table><p><ruby>x<rp>(</rp><rt>y</rt><rp>)</rp></ruby></p>"
                      "<map name=\"m\"><area alt=\"top\" href=\"#start\"/></map>");
     },
     ""},
    {"HtmlLegacyDoctype",
     [](Files& f) {
         chapter(f, "<!DOCTYPE html>", "<!DOCTYPE html SYSTEM \"about:legacy-compat\">");
     },
     ""},
};

// Where each kind of XML document Pagrin reads gets its prolog: `prolog` goes
// on line 2, after the XML declaration.
const struct {
    // Serves both as the key into the book's files and as the start of the expected "file(line)"
    // text, so it must be the path exactly as the compiler prints it.
    const char* file;
    // Adds the prolog and, for a document the minimal book lacks, the file itself with the
    // manifest entries that make the compiler read it. An empty prolog must still give a book that
    // compiles, since the encoding test relies on it.
    std::function<void(Files&, const std::string&)> put;
} kPrologs[] = {
    {"text/chapter1.xhtml",
     [](Files& f, const std::string& prolog) { chapter(f, "<!DOCTYPE html>\n", prolog); }},
    {"nav.xhtml",
     [](Files& f, const std::string& prolog) { edit(f, "nav.xhtml", "<html", prolog + "<html"); }},
    {"package.opf",
     [](Files& f, const std::string& prolog) {
         edit(f, "package.opf", "<package ", prolog + "<package ");
     }},
    {"images/shape.svg",
     [](Files& f, const std::string& prolog) {
         addSvgImage(f, "<?xml version=\"1.0\"?>\n" + prolog);
     }},
    {"toc.ncx",
     [](Files& f, const std::string& prolog) {
         // The EPUB 3 book has no NCX, so the one of the minimal EPUB 2 book is borrowed.
         f["toc.ncx"] = minimalBook2()["toc.ncx"];
         edit(f, "toc.ncx", "<ncx ", prolog + "<ncx ");
         edit(f, "package.opf", "</manifest>",
              "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
              "</manifest>");
         // The toc attribute names the id given to the manifest item just above; the two must stay
         // the same.
         edit(f, "package.opf", "<spine>", "<spine toc=\"ncx\">");
     }},
    {"text/notes.smil",
     [](Files& f, const std::string& prolog) {
         f["text/notes.smil"] = "<?xml version=\"1.0\"?>\n" + prolog +
                                "<smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body>"
                                "<par id=\"p1\"><text src=\"chapter1.xhtml#start\"/></par>"
                                "</body></smil>\n";
         // The total and the overlay's own duration are both one second, so the sum agrees and
         // brings no warning.
         edit(f, "package.opf", "</metadata>",
              "<meta property=\"media:duration\">0:00:01</meta>\n"
              "<meta property=\"media:duration\" refines=\"#notes\">0:00:01</meta>\n</metadata>");
         // The overlay narrates chapter 1, so the chapter's item must point back to it by the id
         // "notes".
         edit(f, "package.opf", "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\"",
              "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\" "
              "media-overlay=\"notes\"");
         edit(f, "package.opf", "</manifest>",
              "<item id=\"notes\" href=\"text/notes.smil\" media-type=\"application/smil+xml\"/>"
              "\n</manifest>");
     }},
};

// A document type declaration is what the parser reads as one: a leading
// comment that quotes an old one declares nothing, while a real one after
// such a comment, or spread over two lines, is blamed on the line it starts.
TEST(Doctypes, AreTheParsersNotTheTextsInEveryKindOfDocument) {
    // Holds no two hyphens in a row, which XML forbids inside a comment; the first prolog below
    // quotes it in one.
    const std::string oldDoctype = "<!DOCTYPE x PUBLIC \"-//Example//DTD Old//EN\" "
                                   "\"http://example.org/old.dtd\">";
    const struct {
        const char* name;
        std::string prolog;
        long blamedLine; // 0: the book compiles
    } prologs[] = {
        {"comment quoting a DOCTYPE", "<!-- was: " + oldDoctype + " -->\n", 0},
        {"DOCTYPE after a comment", "<!-- converted -->\n" + oldDoctype + "\n", 3},
        {"DOCTYPE over two lines",
         "<!DOCTYPE x PUBLIC \"-//Example//DTD Old//EN\"\n  \"http://example.org/old.dtd\">\n", 2},
    };
    // Six documents with three prologs each make 18 books, all compiled within this one test; a
    // failed expectation does not stop the others.
    for (const auto& document : kPrologs) {
        for (const auto& p : prologs) {
            // A new sandbox and a new copy of the book for each pair keep the edits and output of
            // one run out of the next.
            Sandbox box;
            Files files = minimalBook3();
            document.put(files, p.prolog);
            writeBook(box.root(), files);

            RunResult r = box.compile(box.root() / "package.opf");

            // Goes with each expectation, since the loops would otherwise not show which document
            // and prolog failed.
            std::string where = std::string(document.file) + ", " + p.name + ":\n" + r.statusLog;
            if (p.blamedLine == 0) {
                EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << where;
                // The rule id is searched without a file or severity, so neither an error nor a
                // warning about the DOCTYPE may appear, for any file of the book.
                EXPECT_FALSE(r.mentions("[xml-doctype]")) << where;
            } else {
                EXPECT_EQ(r.firstLine(), "[ERROR_CONTENT_XML]") << where;
                // The full text is matched, for example "toc.ncx(3): error [xml-doctype]", so the
                // file, line, severity and rule must stand together in one message.
                EXPECT_TRUE(r.mentions(std::string(document.file) + "(" +
                                       std::to_string(p.blamedLine) + "): error [xml-doctype]"))
                    << where;
            }
        }
    }
}

// The document's text in another encoding, with the XML declaration
// `declaration` ("" for none) in place of its own. The fixtures are ASCII.
std::string encoded(std::string text, const std::string& declaration, const std::string& form) {
    // Removes an existing declaration up to and including "?>" and then the line breaks after it,
    // as the new declaration brings its own. A text that does not start with "<?xml" is kept
    // whole.
    if (text.rfind("<?xml", 0) == 0) {
        text.erase(0, text.find("?>") + 2);
        text.erase(0, text.find_first_not_of("\r\n"));
    }
    // Joined before the encoding step, so the declaration is written in the same form as the rest
    // of the text; the byte order mark is added in front of it afterwards.
    text = declaration + text;
    std::string out;
    if (form == "UTF-8 mark") {
        out = "\xEF\xBB\xBF" + text;
    } else if (form == "UTF-16LE mark" || form == "UTF-16LE") {
        // The two little-endian forms differ by the two bytes FF FE alone; without them the parser
        // has to recognise the encoding from the first characters.
        out = form == "UTF-16LE mark" ? std::string("\xFF\xFE") : "";
        for (char c : text) {
            // The low byte comes first, so "<" becomes 3C 00. Putting a zero beside each char is
            // right for ASCII text and would garble anything else. The braces append the zero as a
            // byte, where a C string would end at it.
            out += {c, '\0'};
        }
    } else if (form == "UTF-16BE mark") {
        out = "\xFE\xFF";
        for (char c : text) {
            // Big-endian puts the high byte first: "<" becomes 00 3C.
            out += {'\0', c};
        }
    } else if (form == "UTF-32LE mark") {
        // The length is given because the literal contains zero bytes. Without it the string would
        // stop after FF FE, which is the mark of UTF-16LE.
        out = std::string("\xFF\xFE\0\0", 4);
        for (char c : text) {
            out += {c, '\0', '\0', '\0'};
        }
    } else {
        // An empty form leaves the text as plain bytes. So does any name not tested above, which
        // means that the form names in the case table must match these strings exactly.
        out = text;
    }
    return out;
}

// What XML allows a book's documents (UTF-8 or UTF-16, XML 1.0), by the
// parser's reading of the declaration and the byte order mark, in every kind
// of XML document; XHTML documents are UTF-8, as HTML requires.
TEST(Encodings, XmlAllowsUtf8AndUtf16AndHtmlOnlyUtf8InEveryKindOfDocument) {
    // Nine cases in six kinds of document make 54 books. A case changes the declaration, the
    // bytes, or both, so that they can agree, disagree or leave one side unsaid.
    const struct {
        const char* name;
        const char* declaration;
        const char* form;
        const char* xhtmlRule; // "": compiles without a word on the encoding
        // Used for the package, SVG, NCX and SMIL documents. The value "UTF-32LE" in these two
        // columns is not a rule id but selects a looser check further down.
        const char* otherRule;
    } cases[] = {
        {"UTF-8 with a mark", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "UTF-8 mark", "", ""},
        {"UTF-8 without a declaration", "", "", "", ""},
        {"UTF-16 with a mark, declared", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n",
         "UTF-16LE mark", "xml-encoding-xhtml", "xml-encoding-utf16"},
        {"UTF-16BE with a mark, undeclared", "<?xml version=\"1.0\"?>\n", "UTF-16BE mark",
         "xml-encoding-xhtml", "xml-encoding-utf16"},
        {"UTF-16 without a mark", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n", "UTF-16LE",
         "xml-encoding-xhtml", "xml-encoding-utf16"},
        {"UTF-16 mark, UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
         "UTF-16LE mark", "xml-encoding", "xml-encoding"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "",
         "xml-encoding", "xml-encoding"},
        {"XML 1.1", "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n", "", "xml-version",
         "xml-version"},
        {"UTF-32 with a mark", "<?xml version=\"1.0\"?>\n", "UTF-32LE mark", "UTF-32LE",
         "UTF-32LE"},
    };
    for (const auto& document : kPrologs) {
        // True for the chapter and the navigation document, the two paths with this ending.
        bool xhtml = std::string(document.file).find(".xhtml") != std::string::npos;
        for (const auto& c : cases) {
            Sandbox box;
            Files files = minimalBook3();
            // The empty prolog is still needed: it creates the SVG, NCX or SMIL file and its
            // manifest entries. In the chapter it removes the DOCTYPE line.
            document.put(files, "");
            // Encoding comes last, because the edits search for plain text and would not find it
            // in UTF-16 or UTF-32.
            files[document.file] = encoded(files[document.file], c.declaration, c.form);
            writeBook(box.root(), files);

            RunResult r = box.compile(box.root() / "package.opf");

            std::string rule = xhtml ? c.xhtmlRule : c.otherRule;
            std::string where = std::string(document.file) + ", " + c.name + ":\n" + r.statusLog;
            // UTF-16 outside XHTML draws a warning and the book is still made; the other rules
            // stop it.
            bool warningOnly = rule.empty() || rule == "xml-encoding-utf16";
            // Checks in both directions: the book compiles exactly when no error is expected.
            // Which error status appears is left open here.
            EXPECT_EQ(r.firstLine() == "[ERROR_NONE]", warningOnly) << where;
            if (rule.empty()) {
                // The bracket is left unclosed on purpose, so the search also covers
                // xml-encoding-xhtml and xml-encoding-utf16.
                EXPECT_FALSE(r.mentions("[xml-encoding")) << where;
            } else if (rule == "UTF-32LE") {
                EXPECT_TRUE(r.mentions(std::string(document.file) + "(1): error [") &&
                            r.mentions("encoded in UTF-32LE"))
                    << where;
            } else {
                // The same UTF-16 case reads "nav.xhtml(1): error [xml-encoding-xhtml]" for one
                // document and "package.opf(1): warning [xml-encoding-utf16]" for another.
                EXPECT_TRUE(r.mentions(std::string(document.file) + "(1): " +
                                       (warningOnly ? "warning [" : "error [") + rule + "]"))
                    << where;
            }
        }
    }
}

class MarkupAccepted : public ::testing::TestWithParam<Accepted> {};
TEST_P(MarkupAccepted, Compiles) {
    expectAccepted(GetParam());
}
// The prefix "Valid" and the suite name keep these tests apart from the faults, so a row here may
// share its name with a refused one.
INSTANTIATE_TEST_SUITE_P(Valid, MarkupAccepted, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
