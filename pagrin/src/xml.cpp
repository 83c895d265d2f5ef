/*
 * Parses XML held in memory with libxml2 into a document object that owns the tree, and offers
 * small queries on its nodes. initXml has to run first, since it installs the hooks that parse
 * relies on: one collects errors, the other refuses external entities. During a parse, libxml2
 * reports into the document's issue list through two file-wide variables, so parses must not
 * overlap. The node helpers return copied strings, but node pointers stay good only while the
 * document that owns them lives.
 */
#include "xml.h"

#include <cctype>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace pagrin {

namespace {

// Null except during a parse, so collect drops messages that arrive at other times.
std::vector<XmlIssue>* g_sink = nullptr;
bool g_sawFatal = false;

void collect(void*, xmlErrorPtr err) {
    if (!g_sink || !err) {
        return;
    }
    std::string msg = err->message ? err->message : "unknown XML error";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ')) {
        msg.pop_back();
    }
    // Recoverable errors count as fatal too, such as an undeclared namespace prefix, which leaves
    // the wellFormed flag set.
    bool fatal = err->level >= XML_ERR_ERROR;
    // Entities declared by an external DTD that we refuse to read are a
    // validity matter, not a well-formedness one.
    if (err->code == XML_WAR_UNDECLARED_ENTITY) {
        fatal = false;
    }
    if (fatal) {
        g_sawFatal = true;
    }
    g_sink->push_back({err->line, msg, fatal});
}

// Returning null makes libxml2 load nothing for an external entity. The document itself comes from
// memory and does not pass through here.
xmlParserInputPtr refuseEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

} // namespace

void initXml() {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseEntity);
    xmlSetStructuredErrorFunc(nullptr, collect);
}

XmlDoc::XmlDoc(XmlDoc&& other) noexcept
    : doc_(other.doc_), hasFatal_(other.hasFatal_), issues_(std::move(other.issues_)) {
    // Leaves one owner, so the tree is freed once; node pointers taken earlier stay valid under
    // the new owner.
    other.doc_ = nullptr;
}

XmlDoc& XmlDoc::operator=(XmlDoc&& other) noexcept {
    if (this != &other) {
        if (doc_) {
            xmlFreeDoc(doc_);
        }
        doc_ = other.doc_;
        hasFatal_ = other.hasFatal_;
        issues_ = std::move(other.issues_);
        other.doc_ = nullptr;
    }
    return *this;
}

XmlDoc::~XmlDoc() {
    if (doc_) {
        xmlFreeDoc(doc_);
    }
}

XmlDoc XmlDoc::parse(const std::string& data) {
    XmlDoc out;
    // NONET: no fetching; no NOENT/DTDLOAD/DTDATTR/XINCLUDE: external DTDs
    // and entities are never read, and internal ones are not expanded.
    const int options =
        XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        out.hasFatal_ = true;
        out.issues_.push_back({0, "out of memory", true});
        return out;
    }
    // The sink points into a local object, so it is cleared again before that object is returned.
    g_sink = &out.issues_;
    g_sawFatal = false;
    out.doc_ = xmlCtxtReadMemory(ctxt, data.data(), static_cast<int>(data.size()), nullptr, nullptr,
                                 options);
    // Read before the context is freed; the tree outlives the context.
    out.hasFatal_ = g_sawFatal || !ctxt->wellFormed || !out.doc_;
    // A document marked fatal carries at least one issue to show.
    if (out.hasFatal_ && out.issues_.empty()) {
        out.issues_.push_back({0, "not well-formed XML", true});
    }
    g_sink = nullptr;
    xmlFreeParserCtxt(ctxt);
    return out;
}

std::string localName(xmlNodePtr node) {
    return node && node->name ? reinterpret_cast<const char*>(node->name) : "";
}

std::string nsOf(xmlNodePtr node) {
    return node && node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

bool isElement(xmlNodePtr node, const char* ns, const char* name) {
    // The type is checked because a text node also has a name, "text". An empty ns matches
    // elements in no namespace.
    return node && node->type == XML_ELEMENT_NODE && localName(node) == name && nsOf(node) == ns;
}

// Finds only an attribute without a namespace. A missing one gives nullopt, an empty one an empty
// string.
std::optional<std::string> attr(xmlNodePtr node, const char* name) {
    xmlChar* v = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v) {
        return std::nullopt;
    }
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

std::optional<std::string> attrNs(xmlNodePtr node, const char* ns, const char* name) {
    xmlChar* v = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(name),
                              reinterpret_cast<const xmlChar*>(ns));
    if (!v) {
        return std::nullopt;
    }
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

// Joins the text of all descendants: <a>x<b>y</b></a> gives "xy".
std::string textOf(xmlNodePtr node) {
    xmlChar* v = xmlNodeGetContent(node);
    if (!v) {
        return {};
    }
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

long lineOf(xmlNodePtr node) {
    // Lines above 65535 depend on the XML_PARSE_BIG_LINES option set in parse.
    return node ? xmlGetLineNo(node) : 0;
}

std::vector<xmlNodePtr> childElements(xmlNodePtr node) {
    std::vector<xmlNodePtr> out;
    if (!node) {
        return out;
    }
    for (xmlNodePtr n = node->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            out.push_back(n);
        }
    }
    return out;
}

bool isNcName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Bytes from 0x80 up pass unchecked, so UTF-8 letters are accepted. "a-1" passes; "1a" and
        // "a:b" do not.
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (i == 0 ? !letter : !(letter || other)) {
            return false;
        }
    }
    return true;
}

bool hasToken(const std::string& list, const std::string& token) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i]))) {
            ++i;
        }
        size_t j = i;
        while (j < list.size() && !std::isspace(static_cast<unsigned char>(list[j]))) {
            ++j;
        }
        // Compares whole tokens, with case: "toc nav" has "nav" but not "na". An empty token is
        // never found.
        if (j > i && list.compare(i, j - i, token) == 0) {
            return true;
        }
        i = j;
    }
    return false;
}

} // namespace pagrin
