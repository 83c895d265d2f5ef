// What EPUB 3 content loads (media types, fallbacks, remote and data:
// resources, image bytes), the manifest properties that announce what the
// content does, and the style sheets.
#include "epub3_cases.h"

#include <gtest/gtest.h>

using namespace pagrin_test;

namespace {

// The chapter lies in the text folder, so markup put into it reaches images, audio and scripts
// through "../".
const char* kChapter = "text/chapter1.xhtml";
const char* kLine10 = "<p>It was a dark and stormy night.</p>";

// Line 10 of the chapter becomes `markup`.
void body(Files& f, const std::string& markup) {
    edit(f, kChapter, kLine10, markup);
}

void addItem(Files& f, const std::string& item) {
    edit(f, "package.opf", "</manifest>", item + "\n</manifest>");
}

void chapterProperties(Files& f, const std::string& properties) {
    edit(f, "package.opf", "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\"",
         "href=\"text/chapter1.xhtml\" media-type=\"application/xhtml+xml\" properties=\"" +
             properties + "\"");
}

void css(Files& f, const std::string& text) {
    f["css/style.css"] = text;
}

// The file and its manifest item are both there, so a reference to it is not refused as
// undeclared. What remains to be judged is the type, which has no fallback. The chapter does not
// show the image until the case sets a body.
void foreignImage(Files& f) {
    f["images/pic.xyz"] = "xyz image data";
    addItem(f, "<item id=\"pic\" href=\"images/pic.xyz\" media-type=\"image/vnd.xyz\"/>");
}

// An SVG picture, `inside` on its line 2; line 10 of the chapter becomes
// `shownBy`.
void svgPicture(Files& f, const std::string& inside, const std::string& before = "",
                const std::string& shownBy = "<p><img src=\"../images/pic.svg\" alt=\"\"/></p>") {
    f["images/pic.svg"] =
        before +
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" height=\"8\">\n" +
        inside + "\n<rect id=\"r\" width=\"8\" height=\"8\"/></svg>\n";
    addItem(f, "<item id=\"pic\" href=\"images/pic.svg\" media-type=\"image/svg+xml\"/>");
    body(f, shownBy);
}

// A style sheet declared in the manifest but kept on the network.
void remoteStyleSheet(Files& f) {
    // Being declared, the address is not refused for lack of a manifest item, and the rows can
    // test the rule on remote style sheets alone.
    addItem(f, "<item id=\"r\" href=\"https://example.org/s.css\" media-type=\"text/css\"/>");
}

void headStyle(Files& f, const std::string& text) {
    edit(f, kChapter, "<title>Chapter One</title>",
         "<title>Chapter One</title><style>" + text + "</style>");
}

// Line 10 of the chapter shows a foreign image that falls back to another
// foreign one, which falls back to `last`.
void foreignChainOfTwo(Files& f, const std::string& last) {
    // Both files exist and have items, so the outcome depends on the chain alone. With `last` as
    // "dot" it runs pic, alt, dot and ends at the PNG; with "pic" it runs pic, alt, pic and never
    // ends.
    f["images/pic.xyz"] = "xyz image data";
    f["images/alt.abc"] = "abc image data";
    addItem(f, "<item id=\"pic\" href=\"images/pic.xyz\" media-type=\"image/vnd.xyz\" "
               "fallback=\"alt\"/>");
    addItem(f, "<item id=\"alt\" href=\"images/alt.abc\" media-type=\"image/vnd.abc\" fallback=\"" +
                   last + "\"/>");
    body(f, "<p><img src=\"../images/pic.xyz\" alt=\"\"/></p>");
}

// Line 10 of the chapter shows a foreign image without fallback, `name`
// beside the chapter, by its bare name.
void foreignImageNamed(Files& f, const std::string& name) {
    // In the manifest the name follows "text/", so its colon comes after a slash and cannot end a
    // scheme. In the chapter the name stands bare, and there the colon has to be told from that of
    // a URL.
    f["text/" + name] = "xyz image data";
    addItem(f, "<item id=\"pic\" href=\"text/" + name + "\" media-type=\"image/vnd.xyz\"/>");
    body(f, "<p><img src=\"" + name + "\" alt=\"\"/></p>");
}

void foreignAudio(Files& f) {
    f["audio/a.foreign"] = "audio data";
    addItem(f, "<item id=\"a\" href=\"audio/a.foreign\" media-type=\"audio/foreign\"/>");
}

// Rows about what may be loaded. Apart from the fault they test, the edits keep the book in order:
// files get manifest items and the chapter gets the properties its content calls for, so that no
// other rule answers first.
const Refused kResources[] = {
    {"ForeignImageWithoutFallback",
     [](Files& f) {
         foreignImage(f);
         body(f, "<p><img src=\"../images/pic.xyz\" alt=\"\"/></p>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-fallback"},
    {"ForeignImgOfPicture",
     [](Files& f) {
         foreignImage(f);
         // The source before it is a good PNG, but that does not help: the img of a picture is
         // judged by itself, under a code of its own and not under resource-fallback.
         body(f, "<picture><source srcset=\"../images/dot.png\" type=\"image/png\"/>"
                 "<img src=\"../images/pic.xyz\" alt=\"\"/></picture>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-picture-img"},
    // A picture's img must be a core image in srcset too: a manifest fallback
    // does not stand in there.
    {"ForeignImgSrcsetOfPictureDespiteFallback",
     [](Files& f) {
         // The item is written out here because `foreignImage` declares none with a fallback, and
         // the fallback is the point of the row.
         f["images/pic.xyz"] = "xyz image data";
         addItem(f, "<item id=\"pic\" href=\"images/pic.xyz\" media-type=\"image/vnd.xyz\" "
                    "fallback=\"dot\"/>");
         // The src is a PNG and passes; only the candidate in srcset is foreign.
         body(f, "<picture><img src=\"../images/dot.png\" srcset=\"../images/pic.xyz 2x\" "
                 "alt=\"\"/></picture>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-picture-img"},
    {"ForeignSrcsetCandidate",
     [](Files& f) {
         foreignImage(f);
         // A good src does not excuse the srcset: each candidate in it needs a core type or a
         // fallback too.
         body(f,
              "<p><img src=\"../images/dot.png\" srcset=\"../images/pic.xyz 2x\" alt=\"\"/></p>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-fallback"},
    {"AudioWithOnlyForeignSourceAndText",
     [](Files& f) {
         foreignAudio(f);
         // The text and the b element inside audio do not count as a fallback for its source. For
         // an object such inner content does count, as ForeignObjectWithFallbackContent shows.
         body(f, "<audio><source src=\"../audio/a.foreign\"/>No <b>audio</b></audio>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-media-playable"},
    {"ForeignEmbed",
     [](Files& f) {
         foreignImage(f);
         body(f, "<p><embed src=\"../images/pic.xyz\"/></p>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-fallback"},
    {"ForeignMathAltimg",
     [](Files& f) {
         foreignImage(f);
         // Without "mathml" the formula itself would be a property fault, and the altimg would not
         // be the only thing wrong.
         chapterProperties(f, "mathml");
         body(f, "<p><math xmlns=\"http://www.w3.org/1998/Math/MathML\" "
                 "altimg=\"../images/pic.xyz\"><mi>x</mi></math></p>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-fallback"},
    {"RemoteStyleSheetByInstructionInXhtml",
     [](Files& f) {
         remoteStyleSheet(f);
         chapterProperties(f, "remote-resources");
         edit(f, kChapter, "?>\n", "?>\n<?xml-stylesheet href=\"https://example.org/s.css\"?>\n");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(2)", "resource-remote"},
    {"RemoteStyleSheetByInstructionInSvgPicture",
     [](Files& f) {
         remoteStyleSheet(f);
         svgPicture(f, "", "<?xml-stylesheet href=\"https://example.org/s.css\"?>\n");
     },
     "[ERROR_RESOURCE]", "images/pic.svg(1)", "resource-remote"},
    {"RemoteItemInSpine",
     [](Files& f) {
         addItem(f, "<item id=\"r\" href=\"https://example.org/c.xhtml\" "
                    "media-type=\"application/xhtml+xml\"/>");
         edit(f, "package.opf", "</spine>", "<itemref idref=\"r\"/>\n</spine>");
     },
     "[ERROR_SPINE]", "package.opf(18)", "spine-item-type"},
    {"ForeignSourceOfPictureWithoutType",
     [](Files& f) {
         foreignImage(f);
         // The item now falls back to the PNG and would pass as a plain image, but a foreign
         // source in a picture has to state its type as well. This edit must follow
         // `foreignImage`, which writes the text it searches for.
         edit(f, "package.opf", "media-type=\"image/vnd.xyz\"",
              "media-type=\"image/vnd.xyz\" fallback=\"dot\"");
         body(f, "<picture><source srcset=\"../images/pic.xyz\"/>"
                 "<img src=\"../images/dot.png\" alt=\"\"/></picture>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-picture-source-type"},
    {"RemoteImage",
     [](Files& f) {
         // The property and the item are both given, so the image is refused for being remote and
         // not for being unannounced. Remote audio declared in the same way is accepted in
         // RemoteAudioDeclared.
         chapterProperties(f, "remote-resources");
         addItem(f, "<item id=\"r\" href=\"https://example.org/a.png\" media-type=\"image/png\"/>");
         body(f, "<p><img src=\"https://example.org/a.png\" alt=\"\"/></p>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-remote"},
    {"RemoteStyleSheetImported",
     [](Files& f) {
         // This comes before `addItem` brings in a second item with the type text/css, which the
         // same search would match. The property belongs on the book's own style sheet, as that is
         // the file with the import.
         edit(f, "package.opf", "media-type=\"text/css\"",
              "media-type=\"text/css\" properties=\"remote-resources\"");
         addItem(f, "<item id=\"r\" href=\"https://example.org/a.css\" media-type=\"text/css\"/>");
         css(f, "@import url(https://example.org/a.css);\n");
     },
     "[ERROR_RESOURCE]", "css/style.css(1)", "resource-remote"},
    {"RemoteScript",
     [](Files& f) {
         // One call sets both properties: "scripted" for the script element and "remote-resources"
         // for its address.
         chapterProperties(f, "scripted remote-resources");
         addItem(f, "<item id=\"r\" href=\"https://example.org/a.js\" "
                    "media-type=\"application/javascript\"/>");
         body(f, "<script src=\"https://example.org/a.js\"></script>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-remote"},
    {"HyperlinkToDataUrl",
     [](Files& f) { body(f, "<p><a href=\"data:text/html,hello\">open</a></p>"); },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-data-url-link"},
    {"FileUrlInStyleSheet",
     [](Files& f) { css(f, "body { background: url(file:///tmp/x.png); }\n"); }, "[ERROR_RESOURCE]",
     "css/style.css(1)", "resource-file-url"},
    {"JpegDeclaredAsPng",
     [](Files& f) { f["images/dot.png"] = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11); },
     "[ERROR_RESOURCE]", "package.opf(13)", "resource-image-bytes"},
    {"JpegCutShortBeforeItsFrameHeader",
     [](Files& f) {
         // The length is given because the fifth byte is zero, and a string built from the bare
         // literal would stop there. All 20 bytes must reach the file for the case to test the end
         // of the data and not an early cut.
         f["images/photo.jpg"] = std::string(
             "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
         addItem(f, "<item id=\"photo\" href=\"images/photo.jpg\" media-type=\"image/jpeg\"/>");
     },
     "[ERROR_RESOURCE]", "package.opf(14)", "resource-image-bytes"},
    // A remote item is judged by what it is even where no content loads it.
    {"RemoteDocumentOnlyHyperlinked",
     [](Files& f) {
         addItem(f, "<item id=\"r\" href=\"https://example.org/c.xhtml\" "
                    "media-type=\"application/xhtml+xml\"/>");
         body(f, "<p><a href=\"https://example.org/c.xhtml\">more</a></p>");
     },
     "[ERROR_RESOURCE]", "package.opf(14)", "resource-remote"},
    {"RemoteImageNothingNames",
     [](Files& f) {
         addItem(f, "<item id=\"r\" href=\"https://example.org/a.png\" media-type=\"image/png\"/>");
     },
     "[ERROR_RESOURCE]", "package.opf(14)", "resource-remote"},
    {"AudioOnlyInOggOfUnsaidCodec",
     [](Files& f) {
         // AudioInOggOpus has the same bytes and the same markup and is accepted. The two differ
         // only in the media type of the manifest, so the verdict rests on the declared codec and
         // not on the content of the file.
         f["audio/a.ogg"] = "OggS audio";
         addItem(f, "<item id=\"a\" href=\"audio/a.ogg\" media-type=\"audio/ogg\"/>");
         body(f, "<audio src=\"../audio/a.ogg\">No audio</audio>");
     },
     "[ERROR_RESOURCE]", "text/chapter1.xhtml(10)", "resource-media-playable"},
    {"CorruptPng", [](Files& f) { f["images/dot.png"] = "not an image at all"; },
     "[ERROR_RESOURCE]", "package.opf(13)", "resource-image-bytes"},
    // A scheme starts with a letter: "1abc:" and ".x:" begin relative paths
    // to files of the book, which are judged like any other.
    {"ForeignImageWhosePathStartsWithDigitAndColon",
     [](Files& f) { foreignImageNamed(f, "1abc:pic.xyz"); }, "[ERROR_RESOURCE]",
     "text/chapter1.xhtml(10)", "resource-fallback"},
    {"ForeignImageWhosePathStartsWithDotAndColon",
     [](Files& f) { foreignImageNamed(f, ".x:pic.xyz"); }, "[ERROR_RESOURCE]",
     "text/chapter1.xhtml(10)", "resource-fallback"},
};

// Properties are compared with what the content does in both directions: doing something
// unannounced is property-missing, announcing something not done is property-unused. The fault is
// placed at the manifest item, so the expected line is in package.opf even when the cause is in
// the chapter.
const Refused kProperties[] = {
    {"ScriptWithoutScripted", [](Files& f) { body(f, "<script>var a = 1;</script>"); },
     "[ERROR_PROPERTY]", "package.opf(11)", "property-missing"},
    {"FormWithoutScripted",
     [](Files& f) { body(f, "<form action=\"#start\"><p>Name?</p></form>"); }, "[ERROR_PROPERTY]",
     "package.opf(11)", "property-missing"},
    {"ScriptedButNoScript", [](Files& f) { chapterProperties(f, "scripted"); }, "[ERROR_PROPERTY]",
     "package.opf(11)", "property-unused"},
    {"MathWithoutMathml",
     [](Files& f) {
         body(f, "<p><math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi></math></p>");
     },
     "[ERROR_PROPERTY]", "package.opf(11)", "property-missing"},
    {"InlineSvgWithoutSvg",
     [](Files& f) { body(f, "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>"); },
     "[ERROR_PROPERTY]", "package.opf(11)", "property-missing"},
    {"SvgButNoSvgAnywhere", [](Files& f) { chapterProperties(f, "svg"); }, "[ERROR_PROPERTY]",
     "package.opf(11)", "property-unused"},
    {"SwitchWithoutSwitch",
     [](Files& f) {
         // The prefix epub has to be bound before `body` uses it; an unbound prefix would be an
         // XML error and hide the missing property.
         edit(f, kChapter, "<html ", "<html xmlns:epub=\"http://www.idpf.org/2007/ops\" ");
         body(f, "<epub:switch id=\"s\"><epub:case required-namespace=\"http://example.org/x\">"
                 "c</epub:case><epub:default><p>x</p></epub:default></epub:switch>");
     },
     "[ERROR_PROPERTY]", "package.opf(11)", "property-missing"},
    {"RemoteAudioWithoutRemoteResources",
     [](Files& f) {
         // Audio may be remote, so with the item declared the absent "remote-resources" is the
         // only fault left.
         addItem(f,
                 "<item id=\"r\" href=\"https://example.org/a.mp3\" media-type=\"audio/mpeg\"/>");
         body(f, "<audio src=\"https://example.org/a.mp3\"></audio>");
     },
     "[ERROR_PROPERTY]", "package.opf(11)", "property-missing"},
    {"RemoteFontInStyleSheetWithoutRemoteResources",
     [](Files& f) {
         addItem(f,
                 "<item id=\"r\" href=\"https://example.org/f.woff\" media-type=\"font/woff\"/>");
         css(f, "@font-face { font-family: f; src: url(https://example.org/f.woff); }\n");
     },
     "[ERROR_PROPERTY]", "package.opf(12)", "property-missing"},
    {"RemoteResourcesButNothingRemote", [](Files& f) { chapterProperties(f, "remote-resources"); },
     "[ERROR_PROPERTY]", "package.opf(11)", "property-unused"},
    {"UnknownProperty", [](Files& f) { chapterProperties(f, "glossy"); }, "[ERROR_PROPERTY]",
     "package.opf(11)", "property-unknown"},
    {"ReservedPrefixProperty",
     [](Files& f) { chapterProperties(f, "rendition:layout-pre-paginated"); }, "[ERROR_PROPERTY]",
     "package.opf(11)", "property-unknown"},
    {"UndeclaredPrefix", [](Files& f) { chapterProperties(f, "acme:glossy"); }, "[ERROR_PROPERTY]",
     "package.opf(11)", "property-unknown"},
    {"TwoCoverImages",
     [](Files& f) {
         // The first cover is marked before `addItem` writes a second item with the same media
         // type, which this search would match as well.
         edit(f, "package.opf", "media-type=\"image/png\"",
              "media-type=\"image/png\" properties=\"cover-image\"");
         addItem(f, "<item id=\"d2\" href=\"images/dot2.png\" media-type=\"image/png\" "
                    "properties=\"cover-image\"/>");
         f["images/dot2.png"] = f["images/dot.png"];
     },
     "[ERROR_PROPERTY]", "package.opf(14)", "property-applies"},
    {"CoverImageOnADocument", [](Files& f) { chapterProperties(f, "cover-image"); },
     "[ERROR_PROPERTY]", "package.opf(11)", "property-applies"},
};

const Refused kStyleSheets[] = {
    {"BracketNeverClosed", [](Files& f) { css(f, "p { color: rgb(1, 2, 3; }\n"); }, "[ERROR_CSS]",
     "css/style.css(1)", "css-syntax"},
    {"StrayBraceInStyleAttribute",
     [](Files& f) { body(f, "<p style=\"color: red; } margin: 0\">x</p>"); }, "[ERROR_CSS]",
     "text/chapter1.xhtml(10)", "css-syntax"},
    {"StrayBraceInStyleElement",
     [](Files& f) { headStyle(f, "p { color: red; } } h1 { margin: 0; }"); }, "[ERROR_CSS]",
     "text/chapter1.xhtml(5)", "css-syntax"},
    {"DirectionInStyleAttribute",
     [](Files& f) { body(f, "<p style=\"color: red; direction: rtl\">x</p>"); }, "[ERROR_CSS]",
     "text/chapter1.xhtml(10)", "css-direction"},
    {"Utf16DeclaredWithoutByteOrderMark",
     [](Files& f) { css(f, "@charset \"UTF-16\";\np { margin: 0; }\n"); }, "[ERROR_CSS]",
     "css/style.css(1)", "css-encoding"},
    {"BlockWithoutSelector", [](Files& f) { css(f, "p { color: red; }\n{ margin: 0; }\n"); },
     "[ERROR_CSS]", "css/style.css(2)", "css-syntax"},
    {"EscapeBeforeLineEnd", [](Files& f) { css(f, "p { color: red; }\n\\\np { margin: 0; }\n"); },
     "[ERROR_CSS]", "css/style.css(2)", "css-syntax"},
    {"FontFaceEmptySource",
     [](Files& f) { css(f, "@font-face {\n  font-family: x;\n  src: ;\n}\n"); }, "[ERROR_CSS]",
     "css/style.css(3)", "css-font-face-url-empty"},
    {"FontFaceEmptyUrl",
     [](Files& f) { css(f, "@font-face {\n  font-family: x;\n  src: url();\n}\n"); }, "[ERROR_CSS]",
     "css/style.css(3)", "css-font-face-url-empty"},
    {"FontFaceEmptyUrlInStyleElement",
     [](Files& f) { headStyle(f, "@font-face { font-family: x; src: url(\"\"); }"); },
     "[ERROR_CSS]", "text/chapter1.xhtml(5)", "css-font-face-url-empty"},
    {"DirectionProperty", [](Files& f) { css(f, "p { direction: rtl; }\n"); }, "[ERROR_CSS]",
     "css/style.css(1)", "css-direction"},
    {"UnicodeBidiInStyleElement",
     [](Files& f) {
         edit(f, kChapter, "<title>Chapter One</title>",
              "<title>Chapter One</title><style>p { unicode-bidi: embed; }</style>");
     },
     "[ERROR_CSS]", "text/chapter1.xhtml(5)", "css-direction"},
    {"Latin1Declared", [](Files& f) { css(f, "@charset \"ISO-8859-1\";\nbody { margin: 0; }\n"); },
     "[ERROR_CSS]", "css/style.css(1)", "css-encoding"},
    {"NotUtf8", [](Files& f) { css(f, "body { font-family: \"Caf\xE9\"; }\n"); }, "[ERROR_CSS]",
     "css/style.css(1)", "css-encoding"},
    {"StrayClosingBrace", [](Files& f) { css(f, "body { margin: 0; }\n}\n"); }, "[ERROR_CSS]",
     "css/style.css(2)", "css-syntax"},
    {"DeclarationWithoutColon", [](Files& f) { css(f, "body {\n  margin 0;\n}\n"); }, "[ERROR_CSS]",
     "css/style.css(2)", "css-syntax"},
    {"StringBrokenByLineEnd", [](Files& f) { css(f, "p::after {\n  content: \"abc\n}\n"); },
     "[ERROR_CSS]", "css/style.css(2)", "css-syntax"},
    {"UrlNotInManifest",
     [](Files& f) { css(f, "body { background: url(../images/none.png); }\n"); }, "[ERROR_CSS]",
     "css/style.css(1)", "css-url-not-in-manifest"},
    {"ImportOfUndeclaredStyleSheet",
     [](Files& f) {
         // The file is put into the book but gets no manifest item. The import is refused all the
         // same: the manifest decides what belongs to the book, not the presence of a file.
         f["css/other.css"] = "p { margin: 0; }\n";
         css(f, "@import \"other.css\";\n");
     },
     "[ERROR_CSS]", "css/style.css(1)", "css-url-not-in-manifest"},
    {"FontSizeWithoutUnit", [](Files& f) { css(f, "p { font-size: 20; }\n"); }, "[ERROR_CSS]",
     "css/style.css(1)", "css-font-size"},
    {"FontSizeWithoutUnitInStyleAttribute",
     [](Files& f) { body(f, "<p style=\"font-size: 20\">x</p>"); }, "[ERROR_CSS]",
     "text/chapter1.xhtml(10)", "css-font-size"},
    {"FontSizeWithoutUnitInStyleElement",
     [](Files& f) {
         // Here the 20 stands in HTML content and is refused. The same kind of bare number styling
         // SVG content only brings advice, as the rows of SvgFontSizeWithoutUnit show.
         edit(f, kChapter, "<title>Chapter One</title>",
              "<title>Chapter One</title><style>p { font-size: 20; }</style>");
     },
     "[ERROR_CSS]", "text/chapter1.xhtml(5)", "css-font-size"},
};

// What content references must exist, in every element and attribute that
// references something.
const Refused kReferences[] = {
    {"AltimgMissing",
     [](Files& f) {
         // The formula is announced and has its alttext, which leaves the absent altimg file as
         // the one fault.
         chapterProperties(f, "mathml");
         body(f, "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" altimg=\"../images/none.png\" "
                 "alttext=\"one\"><mn>1</mn></math>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"SrcsetCandidateMissing",
     [](Files& f) {
         // The src exists and only the 2x candidate does not, so the row fails if srcset is not
         // read candidate by candidate.
         body(f,
              "<p><img src=\"../images/dot.png\" srcset=\"../images/dot2.png 2x\" alt=\"\"/></p>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"PictureSourceCandidateMissing",
     [](Files& f) {
         body(f, "<picture><source srcset=\"../images/none.png\" type=\"image/png\"/>"
                 "<img src=\"../images/dot.png\" alt=\"\"/></picture>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"ImageOfMissingSvgFragment",
     [](Files& f) {
         // The picture exists and is declared; only the fragment is wrong, as the ids in it are
         // limited to "r". Hence ref-fragment and not ref-not-in-manifest.
         svgPicture(f, "", "", "<p><img src=\"../images/pic.svg#none\" alt=\"\"/></p>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-fragment"},
    {"InlineSvgUseOfMissingFragment",
     [](Files& f) {
         chapterProperties(f, "svg");
         svgPicture(f, "", "",
                    "<svg xmlns=\"http://www.w3.org/2000/svg\"><use "
                    "href=\"../images/pic.svg#none\"/></svg>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-fragment"},
    {"SvgPictureUseWithoutFragment",
     [](Files& f) { svgPicture(f, "<use xlink:href=\"pic.svg\"/>"); }, "[ERROR_CONTENT_MARKUP]",
     "images/pic.svg(2)", "markup-svg-use"},
    {"SvgPictureImageMissing",
     [](Files& f) { svgPicture(f, "<image xlink:href=\"none.png\" width=\"8\" height=\"8\"/>"); },
     "[ERROR_REFERENCE]", "images/pic.svg(2)", "ref-not-in-manifest"},
    // A picture that only a picture points into is read like the others.
    {"PictureReachedThroughAPicture",
     [](Files& f) {
         // The path has three steps: the chapter points to pic.svg#r, pic.svg uses b.svg#s, and
         // b.svg links to #nope. The first two targets exist, so only a check that goes on into
         // b.svg finds the last one.
         svgPicture(f, "<use xlink:href=\"b.svg#s\"/>", "",
                    "<p><img src=\"../images/pic.svg#r\" alt=\"\"/></p>");
         f["images/b.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                             "<g id=\"s\"><a xlink:href=\"#nope\"><rect/></a></g></svg>\n";
         addItem(f, "<item id=\"b\" href=\"images/b.svg\" media-type=\"image/svg+xml\"/>");
     },
     "[ERROR_REFERENCE]", "images/b.svg(2)", "ref-fragment"},
    // Documents are parsed before any reference is judged, so a broken
    // picture that a page points into comes first, whatever the page says.
    {"PointedPictureNotWellFormed",
     [](Files& f) {
         // Two things are wrong at once: the g is never closed, and the page links to none.xhtml.
         // The XML status is expected, which pins the order of the two stages. The place ends at
         // the bracket and so leaves the line open.
         svgPicture(f, "<g>", "",
                    "<p><a href=\"none.xhtml\">x</a><img src=\"../images/pic.svg#r\" "
                    "alt=\"\"/></p>");
     },
     "[ERROR_CONTENT_XML]", "images/pic.svg(", "xml-not-well-formed"},
};

// A reference to a file the manifest does not list is refused in every
// context of the reference table (load/documents.cpp): one row each, so a row
// that went missing from the table fails here.
const Refused kEveryReferenceContext[] = {
    {"HyperlinkOfA", [](Files& f) { body(f, "<p><a href=\"none.xhtml\">on</a></p>"); },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"HyperlinkOfArea",
     [](Files& f) {
         // The image and the map it uses are both there; only the href of the area leads to a file
         // that is not in the book.
         body(f, "<p><img src=\"../images/dot.png\" alt=\"map\" usemap=\"#m\"/><map name=\"m\">"
                 "<area shape=\"rect\" coords=\"0,0,1,1\" href=\"none.xhtml\" alt=\"on\"/>"
                 "</map></p>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"ImgOfPicture",
     [](Files& f) { body(f, "<picture><img src=\"../images/none.png\" alt=\"\"/></picture>"); },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"ImgSrcsetOfPicture",
     [](Files& f) {
         // With a good src the fault can come only from the srcset, so this context is tested
         // apart from the src of ImgOfPicture.
         body(f, "<picture><img src=\"../images/dot.png\" srcset=\"../images/none.png 2x\" "
                 "alt=\"\"/></picture>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"AudioSource",
     [](Files& f) {
         body(f, "<audio controls=\"controls\"><source src=\"../audio/none.mp3\" "
                 "type=\"audio/mpeg\"/></audio>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"AudioSrc",
     [](Files& f) { body(f, "<audio controls=\"controls\" src=\"../audio/none.mp3\"></audio>"); },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"VideoSrc",
     [](Files& f) { body(f, "<video controls=\"controls\" src=\"../video/none.mp4\"></video>"); },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"VideoPoster",
     [](Files& f) {
         body(f, "<video controls=\"controls\" poster=\"../images/none.png\"></video>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"TrackSrc",
     [](Files& f) {
         // The track is the only reference in this video, which has neither src nor poster.
         body(f, "<video controls=\"controls\"><track kind=\"captions\" srclang=\"en\" "
                 "src=\"../none.vtt\"/></video>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"ScriptSrc",
     [](Files& f) {
         // "scripted" is needed even though the script file is absent, because the element itself
         // counts as a script.
         chapterProperties(f, "scripted");
         body(f, "<script src=\"../js/none.js\"></script>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"EmbedSrc", [](Files& f) { body(f, "<p><embed src=\"../images/none.png\"/></p>"); },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"IframeSrc",
     [](Files& f) { body(f, "<p><iframe src=\"none.xhtml\" title=\"t\"></iframe></p>"); },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"ObjectData",
     [](Files& f) {
         // The text inside the object is a fallback for a type a reader cannot show, not for a
         // file that does not exist.
         body(f, "<p><object data=\"../images/none.png\" type=\"image/png\">dot</object></p>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"InputOfTypeImage",
     [](Files& f) {
         // A form calls for "scripted" too, as FormWithoutScripted shows, so the property is set
         // to leave the image as the only fault.
         chapterProperties(f, "scripted");
         body(f, "<form action=\"#\"><p><input type=\"image\" src=\"../images/none.png\" "
                 "alt=\"go\"/></p></form>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(10)", "ref-not-in-manifest"},
    {"StyleSheetLink",
     [](Files& f) {
         edit(f, kChapter, "<title>Chapter One</title>",
              "<title>Chapter One</title><link rel=\"stylesheet\" type=\"text/css\" "
              "href=\"../css/none.css\"/>");
     },
     "[ERROR_REFERENCE]", "text/chapter1.xhtml(5)", "ref-not-in-manifest"},
    {"HyperlinkOfSvgA",
     [](Files& f) { svgPicture(f, "<a xlink:href=\"none.xhtml\"><text>on</text></a>"); },
     "[ERROR_REFERENCE]", "images/pic.svg(2)", "ref-not-in-manifest"},
    {"SvgFontFaceUri",
     [](Files& f) {
         svgPicture(f, "<font-face font-family=\"f\"><font-face-src><font-face-uri "
                       "xlink:href=\"none.svg#f\"/></font-face-src></font-face>");
     },
     "[ERROR_REFERENCE]", "images/pic.svg(2)", "ref-not-in-manifest"},
    {"SvgScript", [](Files& f) { svgPicture(f, "<script xlink:href=\"none.js\"/>"); },
     "[ERROR_REFERENCE]", "images/pic.svg(2)", "ref-not-in-manifest"},
    {"SvgStyleSheetInstruction",
     [](Files& f) {
         svgPicture(f, "", "<?xml-stylesheet href=\"none.css\" type=\"text/css\"?>\n");
     },
     "[ERROR_REFERENCE]", "images/pic.svg(1)", "ref-not-in-manifest"},
};

// One fixture serves five tables. The first argument of each instantiation below starts the test
// name, as in References/ResourceFault, so row names must be unique only within their own table,
// and one table can be run alone with a filter. A new table needs its own instantiation, or its
// rows never run.
class ResourceFault : public ::testing::TestWithParam<Refused> {};
TEST_P(ResourceFault, IsRefusedWithItsStatusAndNoBook) {
    expectRefused(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Resources, ResourceFault, ::testing::ValuesIn(kResources),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ManifestProperties, ResourceFault, ::testing::ValuesIn(kProperties),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(References, ResourceFault, ::testing::ValuesIn(kReferences),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(EveryReferenceContext, ResourceFault,
                         ::testing::ValuesIn(kEveryReferenceContext),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(StyleSheets, ResourceFault, ::testing::ValuesIn(kStyleSheets),
                         [](const auto& info) { return std::string(info.param.name); });

// These rows are the other side of the refused ones: many repeat a refused edit with the one
// change that makes it valid. The last field holds the code of the advice or warning a case should
// bring.
const Accepted kAccepted[] = {
    // An SVG link is followed, not drawn: it may lead to the web, where an
    // image may not come from.
    {"SvgHyperlinkToTheWeb",
     [](Files& f) {
         svgPicture(f, "<a xlink:href=\"https://example.org/\"><rect width=\"2\" "
                       "height=\"2\"/></a>");
     },
     ""},
    // An SVG script is loaded whatever its type, like an XHTML one; as an
    // image the same file would need a fallback.
    {"SvgScriptOfAnyType",
     [](Files& f) {
         f["js/s.js"] = "var x = 1;\n";
         addItem(f, "<item id=\"js\" href=\"js/s.js\" media-type=\"text/x-custom-script\"/>");
         // The path is resolved from the images folder, where the picture lies, hence "../js/".
         svgPicture(f, "<script xlink:href=\"../js/s.js\"/>");
         // The script is in the picture, so the picture's own item must say "scripted", not the
         // chapter's. The edit has to follow `svgPicture`, which adds that item.
         edit(f, "package.opf", "media-type=\"image/svg+xml\"",
              "media-type=\"image/svg+xml\" properties=\"scripted\"");
     },
     ""},
    {"RemoteDataABookScriptMayFetch",
     [](Files& f) {
         chapterProperties(f, "scripted");
         addItem(f, "<item id=\"r\" href=\"https://example.org/data\" "
                    "media-type=\"application/vnd.data\"/>");
         // The address is only a string inside the script; no element or style loads it. The
         // chapter says "scripted" and needs no "remote-resources" for it.
         body(f, "<script>var data = \"https://example.org/data\";</script>");
     },
     ""},
    {"AudioInOggOpus",
     [](Files& f) {
         // The content is a placeholder text, not real audio; "codecs=opus" in the media type is
         // what makes it playable here.
         f["audio/a.ogg"] = "OggS audio";
         addItem(f, "<item id=\"a\" href=\"audio/a.ogg\" "
                    "media-type=\"audio/ogg; codecs=opus\"/>");
         body(f, "<audio src=\"../audio/a.ogg\">No audio</audio>");
     },
     ""},
    {"ForeignImageWithManifestFallback",
     [](Files& f) {
         f["images/pic.xyz"] = "xyz image data";
         addItem(f, "<item id=\"pic\" href=\"images/pic.xyz\" media-type=\"image/vnd.xyz\" "
                    "fallback=\"dot\"/>");
         // The markup is that of ForeignImageWithoutFallback. Only the fallback attribute on the
         // item turns the refusal into acceptance.
         body(f, "<p><img src=\"../images/pic.xyz\" alt=\"\"/></p>");
     },
     ""},
    // A reader follows the chain as far as it must: a foreign image may fall
    // back to another foreign one that falls back to a core image.
    {"ForeignImageWithFallbackChainOfTwo", [](Files& f) { foreignChainOfTwo(f, "dot"); }, ""},
    {"ForeignSourceOfPictureWithType",
     [](Files& f) {
         foreignImage(f);
         // The type on the source lets a reader skip it without loading it and take the img, so
         // the foreign image needs no fallback in the manifest.
         body(f, "<picture><source srcset=\"../images/pic.xyz\" type=\"image/vnd.xyz\"/>"
                 "<img src=\"../images/dot.png\" alt=\"\"/></picture>");
     },
     ""},
    {"ForeignObjectWithFallbackContent",
     [](Files& f) {
         foreignImage(f);
         // The paragraph inside the object is what a reader shows when it cannot show the image,
         // and it stands in for a manifest fallback.
         body(f, "<object data=\"../images/pic.xyz\"><p>A picture</p></object>");
     },
     ""},
    {"AnyVideoType",
     [](Files& f) {
         f["video/v.avi"] = "avi data";
         addItem(f, "<item id=\"v\" href=\"video/v.avi\" media-type=\"video/avi\"/>");
         // Neither a fallback nor inner text is given: video is not held to a list of types, as
         // audio is in AudioWithOnlyForeignSourceAndText.
         body(f, "<video src=\"../video/v.avi\"></video>");
     },
     ""},
    {"ScriptDataBlockNeedsNoScripted",
     [](Files& f) { body(f, "<script type=\"application/json\">{\"a\": 1}</script>"); }, ""},
    // SVG renderers read a bare number as user units, in every place SVG
    // content is styled; the same in HTML content is refused (above).
    {"SvgFontSizeWithoutUnitInSvgFile",
     [](Files& f) {
         f["images/a.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\"><title>S</title><text "
                             "style=\"font-size:8.5\">S</text></svg>";
         addItem(f, "<item id=\"s\" href=\"images/a.svg\" media-type=\"image/svg+xml\"/>");
         // The SVG file becomes a document of the reading order by itself, so its style is checked
         // without any page that shows it.
         edit(f, "package.opf", "</spine>", "<itemref idref=\"s\"/>\n</spine>");
     },
     "css-font-size-svg"},
    {"SvgFontSizeWithoutUnitInInlineSvg",
     [](Files& f) {
         chapterProperties(f, "svg");
         // The chapter is HTML content, but the text element belongs to SVG, and that decides:
         // advice here, an error for the p in FontSizeWithoutUnitInStyleAttribute.
         body(f, "<svg xmlns=\"http://www.w3.org/2000/svg\"><text style=\"font-size:8.5\">S"
                 "</text></svg>");
     },
     "css-font-size-svg"},
    {"SvgFontSizeWithoutUnitInSvgStyleElement",
     [](Files& f) {
         chapterProperties(f, "svg");
         body(f, "<svg xmlns=\"http://www.w3.org/2000/svg\"><style>text { font-size: 8.5 }"
                 "</style><text>S</text></svg>");
     },
     "css-font-size-svg"},
    {"SvgPropertyForLinkedSvg",
     [](Files& f) {
         f["images/a.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>";
         addItem(f, "<item id=\"s\" href=\"images/a.svg\" media-type=\"image/svg+xml\"/>");
         chapterProperties(f, "svg");
         // The chapter has no svg element, only an img that shows an SVG file. That is enough for
         // the property not to count as unused.
         body(f, "<p><img src=\"../images/a.svg\" alt=\"\"/></p>");
     },
     ""},
    {"RemoteAudioDeclared",
     [](Files& f) {
         chapterProperties(f, "remote-resources");
         addItem(f,
                 "<item id=\"r\" href=\"https://example.org/a.mp3\" media-type=\"audio/mpeg\"/>");
         body(f, "<audio src=\"https://example.org/a.mp3\"></audio>");
     },
     ""},
    {"RemoteFontOverPlainHttp",
     [](Files& f) {
         // The font is named by the style sheet, so "remote-resources" goes on the style sheet's
         // item. Leaving it out gives the error of RemoteFontInStyleSheetWithoutRemoteResources.
         edit(f, "package.opf", "media-type=\"text/css\"",
              "media-type=\"text/css\" properties=\"remote-resources\"");
         addItem(f, "<item id=\"r\" href=\"http://example.org/f.woff\" media-type=\"font/woff\"/>");
         // The address starts with http and not https, and that alone is what the expected warning
         // is about.
         css(f, "@font-face { font-family: f; src: url(\"http://example.org/f.woff\"); }\n");
     },
     "resource-remote-http"},
    {"RemoteAudioInObject",
     [](Files& f) {
         chapterProperties(f, "remote-resources");
         addItem(f,
                 "<item id=\"r\" href=\"https://example.org/a.mp3\" media-type=\"audio/mpeg\"/>");
         // A remote file in an object is judged by its type: as audio it may stay on the network,
         // just as in an audio element.
         body(f, "<p><object data=\"https://example.org/a.mp3\" type=\"audio/mpeg\"></object></p>");
     },
     ""},
    {"SvgFragmentThatExists",
     [](Files& f) {
         // Both references lead to the rect that `svgPicture` always writes: the use from inside
         // the same file, the img from the chapter.
         svgPicture(f, "<use xlink:href=\"#r\"/>", "",
                    "<p><img src=\"../images/pic.svg#r\" alt=\"\"/></p>");
     },
     ""},
    {"TypeAttributeDiffersFromManifest",
     [](Files& f) { body(f, "<p><embed src=\"../images/dot.png\" type=\"image/gif\"/></p>"); },
     "resource-type-mismatch"},
    {"JpegWithFrameHeader",
     [](Files& f) {
         // The length is given because the literal holds zero bytes, the first of them in fifth
         // place. All 17 bytes are needed, since the frame header lies beyond that point.
         f["images/photo.jpg"] = std::string(
             "\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00\xFF\xD9", 17);
         addItem(f, "<item id=\"photo\" href=\"images/photo.jpg\" media-type=\"image/jpeg\"/>");
         body(f, "<p><img src=\"../images/photo.jpg\" alt=\"\"/></p>");
     },
     ""},
    {"DataUrlImage",
     [](Files& f) { body(f, "<p><img src=\"data:image/png;base64,iVBORw0KGgo=\" alt=\"\"/></p>"); },
     ""},
    {"Utf16StyleSheet",
     [](Files& f) {
         // The text starts with the byte order mark FF FE, the sign of little-endian UTF-16, in
         // which the low byte of each character comes first.
         std::string text = "\xFF\xFE";
         // ASCII characters have a high byte of zero, so adding a zero after each one is the whole
         // conversion: "p" becomes 70 00. The 17 characters and the mark make 36 bytes. Text
         // outside ASCII could not be converted in this way.
         for (char c : std::string("p { margin: 0; }\n")) {
             text += c;
             text += '\0';
         }
         css(f, text);
     },
     "css-utf16"},
    {"ModernStyleSheet",
     [](Files& f) {
         // The sheet packs in syntax that a strict parser might trip over: nested rules, last
         // declarations without a semicolon, and a font-size of 0, which needs no unit while 20
         // does. The @namespace rule stands first because CSS allows it only before ordinary
         // rules.
         css(f, "@namespace epub url(http://www.idpf.org/2007/ops);\n"
                "@media screen and (min-width: 30em) { p { margin: 0 } }\n"
                "div { & p { color: red; } a:hover { color: blue } }\n"
                ":is(h1, h2):not(.x) { font-size: 1.2em; margin: 0 !important }\n"
                "p { font-size: 0; font: 600 12px/14px serif; filter: url(#f) }\n"
                "@keyframes k { from { opacity: 0 } to { opacity: 1 } }\n");
     },
     ""},
    {"OldHacksAndOpenEnds",
     [](Files& f) { css(f, "p { *zoom: 1; color: red }\nh1 { margin: 0\n/* left open"); }, ""},
    {"FontFaceWithoutSource", [](Files& f) { css(f, "@font-face {\n  font-family: x;\n}\n"); },
     "css-font-face-src"},
    {"EmptyUrl", [](Files& f) { css(f, "body { background: url(\"\"); }\n"); }, "css-url-empty"},
    {"DeprecatedSwitchDeclared",
     [](Files& f) {
         // The markup is that of SwitchWithoutSwitch; with the property given, only the advice on
         // the deprecated element is left.
         chapterProperties(f, "switch");
         edit(f, kChapter, "<html ", "<html xmlns:epub=\"http://www.idpf.org/2007/ops\" ");
         body(f, "<epub:switch id=\"s\"><epub:case required-namespace=\"http://example.org/x\">"
                 "c</epub:case><epub:default><p>x</p></epub:default></epub:switch>");
     },
     "markup-deprecated"},
    {"BlankInFileName",
     [](Files& f) {
         // The file name holds a real blank, while the href below writes it as %20. The two match
         // only if the href is decoded before the file is looked up.
         f["images/a dot.png"] = f["images/dot.png"];
         addItem(f, "<item id=\"d2\" href=\"images/a%20dot.png\" media-type=\"image/png\"/>");
     },
     "resource-file-name-blank"},
};

// GoogleTest wants one fixture class for each suite name, so this one must not share its name with
// the fixture of the accepted reading-order cases if both end up in one test program.
class ResourceConstruct : public ::testing::TestWithParam<Accepted> {};
TEST_P(ResourceConstruct, Compiles) {
    expectAccepted(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Accepted, ResourceConstruct, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// A chain that comes back on itself reaches nothing a reader shows: the
// walk along it ends, and the image is refused besides the manifest's fault.
TEST(ResourceFallbackChain, ThatLoopsLeavesTheForeignImageWithoutFallback) {
    // A row of the refused tables has room for one status, one place and one code. This case
    // expects two errors from one run, so it drives the compiler itself.
    Sandbox box;
    const fs::path book = box.root() / "book";
    Files files = minimalBook3();
    // With "pic" as the last link the manifest says pic, alt, pic. Both files exist, so only the
    // loop is wrong.
    foreignChainOfTwo(files, "pic");
    // The files exist only in memory until this call, so it must come before `compile`.
    writeBook(book, files);
    RunResult r = box.compile(book / "package.opf");

    // The first line carries the status of the manifest's fault, although the log holds the
    // chapter's error as well. The whole log is printed on failure.
    EXPECT_EQ(r.firstLine(), "[ERROR_MANIFEST]") << r.statusLog;
    EXPECT_TRUE(r.mentions(": error [manifest-fallback]: ")) << r.statusLog;
    // This second error shows that the run goes on to judge the content after the manifest's
    // fault. A walk that did not stop at an item already seen would hang before this point.
    EXPECT_TRUE(r.mentions("text/chapter1.xhtml(10): error [resource-fallback]: ")) << r.statusLog;
    // Both errors must also keep the book from being written: no package.epub may appear in the
    // folder of the sources.
    EXPECT_FALSE(fs::exists(book / "package.epub"));
}

} // namespace
