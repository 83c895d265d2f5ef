// The parsed XML documents of a package, shared by the content checks, and
// the one table of what their elements reference.
#pragma once

#include "model/package.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pagrin {

// A package file as the user knows it: relative to where the package was named.
std::string shownPath(const Package& pkg, const std::string& relPath);

// Whether this is a fragment that names an element, not a media or scheme
// position ("t=10", "xpointer(...)", "epubcfi(...)").
bool isElementFragment(const std::string& fragment);

// How a reference uses what it names; decides whether a missing target is a
// broken link, which media types need a fallback and what may be remote.
enum class RefUse {
    Hyperlink,  // followed by the reader, not loaded into the page
    Image,      // img, srcset, input type=image, poster, altimg, SVG image and use, CSS url()
    PictureImg, // the img of a picture element: must be a core image
    PictureSrc, // a source of a picture element
    Media,      // audio and video sources
    Embedded,   // embed, iframe
    Object,     // object data
    Exempt,     // links other than style sheets: named, not loaded
    Loaded,     // scripts and text tracks: any type, but from the book
    Stylesheet, // link rel=stylesheet, xml-stylesheet, @import
    Font,       // @font-face src, SVG font-face-uri
    NavEntry,   // an NCX entry's content src
    Narrated,   // the text a media overlay narrates: text src, epub:textref
    Narration,  // the audio of a media overlay
    // The package document's own: judged by the package's checks.
    ManifestItem, // an item's href: the file that becomes part of the book
    MetadataLink, // a link of the metadata: a record, remote or in the book
    Refines,      // the element a meta or link refines
    GuideEntry,   // a key page the 2.0 guide names
};

// Where a reference is written; a style sheet answers for its url()s
// under its own rules.
enum class RefContext {
    Attribute,         // an attribute of an XHTML, SVG or MathML element
    Instruction,       // an xml-stylesheet processing instruction
    CssFile,           // a style sheet item
    CssStyleElement,   // the text of an XHTML or SVG <style>
    CssStyleAttribute, // a style attribute
    Ncx,               // an attribute of an NCX element
    Overlay,           // an attribute of a media overlay's element
    PackageItem,       // <item href> of the manifest
    PackageLink,       // <link href> of the metadata
    PackageRefines,    // refines of a <meta> or <link>
    PackageGuide,      // <reference href> of the guide
};

inline bool isCss(RefContext context) {
    return context == RefContext::CssFile || context == RefContext::CssStyleElement ||
           context == RefContext::CssStyleAttribute;
}

// The NCX and the media overlays judge their own references, under their
// own status; the checks of pages and pictures leave them alone, also where
// such an element stands inside a page.
inline bool isOwnRef(RefContext context) {
    return context == RefContext::Ncx || context == RefContext::Overlay;
}

// One reference made by an element (or processing instruction) of a
// document, or by a CSS text: url() is an Image, @import a Stylesheet and a
// src of @font-face a Font.
struct DocRef {
    xmlNodePtr node = nullptr; // the element (holding the CSS), or the xml-stylesheet
                               // instruction; null in a style sheet item
    std::string url;           // trimmed, as written
    RefUse use = RefUse::Image;
    std::string type;         // the type attribute, if any
    bool ownFallback = false; // object with fallback content
    bool needsFragment = false;
    std::string where; // "<img srcset>", for messages
    RefContext context = RefContext::Attribute;
    long line = 0;      // where the URL is written
    size_t cssText = 0; // in CSS: which of the document's CssTexts holds it
    // Resolved by load/ against the folder of the file that holds the text
    // (a style sheet item's own folder for its url()s); its scheme is
    // schemeOf(url).
    Ref resolved{};
    // The manifest item named: by its path, or for an http(s) URL the remote
    // item with that address; -1 when none.
    long target = -1;
};

// What the scan of a CSS text found wrong in it; checks/css names the rule
// each fault breaks.
enum class CssFault {
    Syntax,           // a parse error of CSS Syntax Level 3
    Direction,        // direction or unicode-bidi
    FontSize,         // a font-size that is no size
    Encoding,         // a style sheet that is not UTF-8 or UTF-16
    Utf16,            // a style sheet in UTF-16
    FontFaceSrc,      // @font-face without src
    FontFaceUrlEmpty, // @font-face src that names nothing
    TooDeep,          // nested past the bound of what is read
};

struct CssIssue {
    long line = 0;
    CssFault fault = CssFault::Syntax;
    std::string message;
};

// One test of an attribute selector: [name], [name=v], [name~=v], [name|=v],
// [name^=v], [name$=v], [name*=v].
struct CssAttrTest {
    std::string ns = ""; // the attribute's namespace; "" none, "*" any
    std::string name;
    char op = 0; // 0 (present), '=', '~', '|', '^', '$' or '*'
    std::string value;
    bool anyCase = false; // the i flag
};

// A compound selector: an element's type, id, classes and attributes, and
// how it joins the compound before it (' ', '>', '+', '~'; 0 for the first).
struct CssCompound {
    std::string ns = "*"; // of the type; "*" any, "" none
    std::string type;     // "" for any element
    std::vector<std::string> ids;
    std::vector<std::string> classes;
    std::vector<CssAttrTest> attrs;
    char combinator = 0;
};

// A selector of a rule that sets display: none, compound by compound from
// the left. Only selectors of types, ids, classes and attributes joined by
// the four combinators are kept: what one with a pseudo-class hides depends
// on the rendering, which Pagrin does not do.
using CssSelector = std::vector<CssCompound>;

// One CSS text of a document, scanned while loading: a <style> element or a
// style attribute. Its references are in the document's list.
struct CssText {
    xmlNodePtr node = nullptr; // the element that holds it
    RefContext context = RefContext::CssStyleElement;
    std::vector<CssIssue> issues;
    std::vector<CssSelector> hides; // of a <style>: what its rules do not render
    bool hidesElement = false;      // a style attribute that sets display: none
};

// A style sheet item, scanned while loading.
struct StyleSheet {
    std::vector<CssIssue> issues;
    std::vector<DocRef> refs; // context CssFile
    std::vector<CssSelector> hides;
};

// Every reference of a parsed XHTML, SVG, MathML, NCX or SMIL document, in
// document order, from the table in documents.cpp and from the CSS texts of the
// document, which go to `css` in document order.
std::vector<DocRef> referencesOf(xmlNodePtr root, std::vector<CssText>& css);

// An id or xml:id a document gives an element after an earlier one gave
// it to another.
struct RepeatedId {
    std::string id;
    long line = 0;
};

struct ParsedDoc {
    XmlDoc doc;
    std::set<std::string> ids;           // id, xml:id and <a name> values
    std::vector<RepeatedId> repeatedIds; // in document order; none taken for an NCX
    std::vector<DocRef> refs;            // referencesOf(doc), taken when it was parsed
    std::vector<CssText> css;            // its <style> elements and style attributes
};

// By manifest index; only items that parsed as well-formed XML.
using ParsedDocs = std::map<size_t, ParsedDoc>;

// A document the loader tried to parse: a well-formed one is in the
// publication's docs, pictures or overlays; one that is not keeps the
// parser's issues.
struct ParseAttempt {
    size_t item = 0;
    bool wellFormed = false;
    std::vector<XmlIssue> issues; // of a document that is not well-formed
};

// A package with the documents the content checks read, as load/ parsed them.
struct Publication {
    explicit Publication(const Package& package) : pkg(package) {}

    const Package& pkg;
    ParsedDocs docs;     // pages and the other XML documents
    ParsedDocs pictures; // SVG pictures outside the spine that were parsed
    ParsedDocs overlays; // media overlays of an EPUB 3 book
    // By manifest index: the style sheet items that were read whole.
    std::map<size_t, StyleSheet> styleSheets;
    std::vector<ParseAttempt> parsed; // every document parsed, in the order it was
};

// Pages and SVG: the documents whose references are followed and checked.
bool followsReferences(const std::string& mediaType);

// The parsed page or picture of an item; null when it is not parsed.
const ParsedDoc* documentOf(const Publication& pub, size_t index);

// Calls visit(element, value, isId) for each id and xml:id (isId) and each
// XHTML <a name> of the document, with the attribute's trimmed value.
void forEachId(xmlNodePtr root,
               const std::function<void(xmlNodePtr, const std::string&, bool)>& visit);

// The URLs of a srcset attribute, without their descriptors.
std::vector<std::string> srcsetUrls(const std::string& srcset);

} // namespace pagrin
