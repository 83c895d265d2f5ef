// libxml2, set up for untrusted input: no network, no DTD loading, no entity
// substitution, and an entity loader that refuses everything in case a
// document still asks for one.
#pragma once

#include <libxml/tree.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagrin {

struct XmlIssue {
    long line = 0;
    std::string message;
    bool fatal = false;     // false: a warning that does not break well-formedness
    bool overLimit = false; // refused for its size, not its form
};

// Entity references may expand to at most this many bytes per document: a
// few declared entities can otherwise stand for gigabytes of text.
inline constexpr size_t kMaxEntityExpansion = 4u << 20;

// What a document's prolog declares, as the parser read it, so that a
// DOCTYPE quoted inside a comment is no DOCTYPE.
struct XmlProlog {
    bool doctype = false;
    long doctypeLine = 0;
    std::string publicId; // "" when the declaration names none
    std::string systemId;
    long externalEntityLine = 0; // the first entity of the internal subset kept elsewhere
    std::string encoding;        // as the XML declaration names it; "" when it names none
    std::string version;         // as the XML declaration names it; "" without a declaration
    std::string byteEncoding;    // what the first bytes show (byteEncodingOf)
};

// The encoding a document's first bytes show, by its byte order mark or by how
// "<?" is spelt (XML 1.0 appendix F): "UTF-8" (a mark), "UTF-16LE", "UTF-16BE",
// "UTF-32LE", "UTF-32BE", "EBCDIC", or "" for bytes that read as ASCII.
std::string byteEncodingOf(std::string_view data);

class XmlDoc {
public:
    XmlDoc() = default;
    XmlDoc(const XmlDoc&) = delete;
    XmlDoc& operator=(const XmlDoc&) = delete;
    XmlDoc(XmlDoc&& other) noexcept;
    XmlDoc& operator=(XmlDoc&& other) noexcept;
    ~XmlDoc();

    // A document whose entities expand past kMaxEntityExpansion is refused
    // (no tree, one overLimit issue) before anything reads its text.
    static XmlDoc parse(const std::string& data);
    // Parses no further than the first element: all a document that is not
    // checked as a tree needs read.
    static XmlProlog readProlog(const std::string& data);

    bool ok() const { return doc_ != nullptr && !hasFatal_; }
    xmlNodePtr root() const { return doc_ ? xmlDocGetRootElement(doc_) : nullptr; }
    const std::vector<XmlIssue>& issues() const { return issues_; }
    const XmlProlog& prolog() const { return prolog_; }

private:
    xmlDocPtr doc_ = nullptr;
    bool hasFatal_ = false;
    std::vector<XmlIssue> issues_;
    XmlProlog prolog_;
};

void initXml();

std::string localName(xmlNodePtr node);
std::string nsOf(xmlNodePtr node); // "" when in no namespace
bool isElement(xmlNodePtr node, const char* ns, const char* name);
std::optional<std::string> attr(xmlNodePtr node, const char* name);
std::optional<std::string> attrNs(xmlNodePtr node, const char* ns, const char* name);
std::string textOf(xmlNodePtr node);
long lineOf(xmlNodePtr node);
std::vector<xmlNodePtr> childElements(xmlNodePtr node);

// Calls f on node and on every element below it, in document order.
// libxml2 caps nesting depth, so the recursion stays shallow.
template <typename F> void forEachElement(xmlNodePtr node, F&& f) {
    if (!node || node->type != XML_ELEMENT_NODE) {
        return;
    }
    f(node);
    for (xmlNodePtr n = node->children; n; n = n->next) {
        forEachElement(n, f);
    }
}

bool isNcName(const std::string& name);
// True when the blank-separated list (an attribute such as properties) holds `token`.
bool hasToken(const std::string& list, const std::string& token);

inline constexpr const char* kOpfNs = "http://www.idpf.org/2007/opf";
inline constexpr const char* kOebNs = "http://openebook.org/namespaces/oeb-package/1.0/";
inline constexpr const char* kDcNs = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* kDcOldNs = "http://purl.org/dc/elements/1.0/";
inline constexpr const char* kXhtmlNs = "http://www.w3.org/1999/xhtml";
inline constexpr const char* kSvgNs = "http://www.w3.org/2000/svg";
inline constexpr const char* kMathNs = "http://www.w3.org/1998/Math/MathML";
inline constexpr const char* kXlinkNs = "http://www.w3.org/1999/xlink";
inline constexpr const char* kNcxNs = "http://www.daisy.org/z3986/2005/ncx/";
inline constexpr const char* kOpsNs = "http://www.idpf.org/2007/ops";
inline constexpr const char* kSmilNs = "http://www.w3.org/ns/SMIL";
inline constexpr const char* kXmlNs = "http://www.w3.org/XML/1998/namespace";

} // namespace pagrin
