#include "base/xml.h"
#include "base/text.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <string_view>

#include <libxml/entities.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

namespace pagrin {

namespace {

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
    bool fatal = err->level >= XML_ERR_ERROR;
    // Entities declared by an external DTD that we refuse to read are a
    // validity matter, not a well-formedness one.
    if (err->code == XML_WAR_UNDECLARED_ENTITY) {
        fatal = false;
    }
    // libxml2 stops a document whose entities nest into an explosion with
    // this code too: it is refused for its size as much as for its form.
    bool overLimit = err->code == XML_ERR_ENTITY_LOOP;
    if (overLimit) {
        msg = "its entities expand beyond any reasonable size or refer to themselves";
    }
    if (fatal) {
        g_sawFatal = true;
    }
    g_sink->push_back({err->line, msg, fatal, overLimit});
}

size_t saturatingAdd(size_t a, size_t b) {
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

// What one internal entity expands to, counted over its replacement text so
// that no expansion ever happens. `sizes` remembers every entity counted; an
// entity met again while being counted (a loop) counts as unbounded.
class EntitySizes {
public:
    explicit EntitySizes(xmlDocPtr doc) : doc_(doc) {}

    size_t of(const xmlChar* name) {
        xmlEntityPtr ent = xmlGetDocEntity(doc_, name);
        if (!ent) {
            return 0;
        }
        if (ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
            return 1;
        }
        if (ent->etype != XML_INTERNAL_GENERAL_ENTITY || !ent->content) {
            return 0; // external: never read
        }
        auto [it, fresh] = sizes_.emplace(ent, SIZE_MAX);
        if (!fresh) {
            return it->second;
        }
        size_t total = count(reinterpret_cast<const char*>(ent->content));
        sizes_[ent] = total;
        return total;
    }

private:
    size_t count(std::string_view text) {
        size_t total = 0;
        size_t i = 0;
        while (i < text.size() && total < SIZE_MAX) {
            size_t amp = text.find('&', i);
            if (amp == std::string_view::npos) {
                return saturatingAdd(total, text.size() - i);
            }
            size_t semi = text.find(';', amp);
            if (semi == std::string_view::npos) {
                return saturatingAdd(total, text.size() - i);
            }
            total = saturatingAdd(total, amp - i);
            std::string name(text.substr(amp + 1, semi - amp - 1));
            total = saturatingAdd(total, name.empty() || name[0] == '#'
                                             ? 1
                                             : of(reinterpret_cast<const xmlChar*>(name.c_str())));
            i = semi + 1;
        }
        return total;
    }

    xmlDocPtr doc_;
    std::map<xmlEntityPtr, size_t> sizes_;
};

// Bytes that the document's entity references stand for, in elements and
// in attribute values alike.
size_t entityExpansion(xmlDocPtr doc) {
    EntitySizes sizes(doc);
    size_t total = 0;
    std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
    while (!todo.empty() && total <= kMaxEntityExpansion) {
        xmlNodePtr node = todo.back();
        todo.pop_back();
        for (; node; node = node->next) {
            if (node->type == XML_ENTITY_REF_NODE) {
                total = saturatingAdd(total, sizes.of(node->name));
            } else if (node->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr a = node->properties; a; a = a->next) {
                    todo.push_back(a->children);
                }
                todo.push_back(node->children);
            }
        }
    }
    return total;
}

// The prolog is taken from the parser's own events: what it reads as a
// comment can never pass for a declaration. ctxt->_private holds the
// PrologReader of the parse.
struct PrologReader {
    XmlProlog* prolog;
    bool stopAtRoot;
    long nextLine = 1; // where the next construct of the prolog starts

    static PrologReader& of(void* ctx) {
        return *static_cast<PrologReader*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    // The parser reports a construct once it has read it; the next one starts
    // after the blanks that follow.
    static void markNext(void* ctx) {
        auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        long line = ctxt->input->line;
        for (const xmlChar* p = ctxt->input->cur; p < ctxt->input->end && IS_BLANK_CH(*p); ++p) {
            line += *p == '\n' ? 1 : 0;
        }
        of(ctx).nextLine = line;
    }

    static void startDocument(void* ctx) {
        markNext(ctx);
        xmlSAX2StartDocument(ctx);
    }

    static void comment(void* ctx, const xmlChar* value) {
        if (!static_cast<xmlParserCtxtPtr>(ctx)->node) {
            markNext(ctx);
        }
        xmlSAX2Comment(ctx, value);
    }

    static void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
        if (!static_cast<xmlParserCtxtPtr>(ctx)->node) {
            markNext(ctx);
        }
        xmlSAX2ProcessingInstruction(ctx, target, data);
    }

    static void internalSubset(void* ctx, const xmlChar* name, const xmlChar* publicId,
                               const xmlChar* systemId) {
        XmlProlog& prolog = *of(ctx).prolog;
        prolog.doctype = true;
        prolog.doctypeLine = of(ctx).nextLine;
        prolog.publicId = publicId ? reinterpret_cast<const char*>(publicId) : "";
        prolog.systemId = systemId ? reinterpret_cast<const char*>(systemId) : "";
        xmlSAX2InternalSubset(ctx, name, publicId, systemId);
    }

    static void entityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                           const xmlChar* systemId, xmlChar* content) {
        XmlProlog& prolog = *of(ctx).prolog;
        bool external = type == XML_EXTERNAL_GENERAL_PARSED_ENTITY ||
                        type == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY ||
                        type == XML_EXTERNAL_PARAMETER_ENTITY;
        if (external && prolog.externalEntityLine == 0) {
            prolog.externalEntityLine = static_cast<xmlParserCtxtPtr>(ctx)->input->line;
        }
        xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    }

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri, int nbNamespaces, const xmlChar** namespaces,
                             int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
        if (of(ctx).stopAtRoot) {
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
            return;
        }
        xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                              nbDefaulted, attributes);
    }

    void attach(xmlParserCtxtPtr ctxt) {
        ctxt->_private = this;
        ctxt->sax->startDocument = startDocument;
        ctxt->sax->comment = comment;
        ctxt->sax->processingInstruction = processingInstruction;
        ctxt->sax->internalSubset = internalSubset;
        ctxt->sax->entityDecl = entityDecl;
        ctxt->sax->startElementNs = startElement;
    }

    // The parser keeps the name the XML declaration gives: UTF-8 and UTF-16
    // in the context, any other in the input it switched over.
    void takeEncoding(xmlParserCtxtPtr ctxt) {
        const xmlChar* name = ctxt->encoding;
        if (!name && ctxt->input) {
            name = ctxt->input->encoding;
        }
        prolog->encoding = name ? reinterpret_cast<const char*>(name) : "";
        // Without a declaration libxml2 fills in "1.0", which is what such a
        // document is.
        prolog->version = ctxt->version ? reinterpret_cast<const char*>(ctxt->version) : "";
    }
};

// NONET: no fetching; no NOENT/DTDLOAD/DTDATTR/XINCLUDE: external DTDs
// and entities are never read, and internal ones are not expanded.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

// One dictionary of names for every document of the run: a parser's own costs some 4 KB, and
// a book keeps all its documents' trees until it is written. Parsing happens on one thread.
xmlDictPtr sharedNames() {
    static xmlDictPtr names = xmlDictCreate();
    return names;
}

bool unreadableEncoding(const std::string& byteEncoding) {
    return byteEncoding.rfind("UTF-32", 0) == 0 || byteEncoding == "EBCDIC";
}

xmlParserInputPtr refuseEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

} // namespace

std::string byteEncodingOf(std::string_view data) {
    auto starts = [&](std::string_view bytes) { return data.substr(0, bytes.size()) == bytes; };
    using namespace std::string_view_literals;
    // The four-byte forms first: a UTF-32LE mark begins like a UTF-16LE one.
    if (starts("\x00\x00\xFE\xFF"sv) || starts("\x00\x00\x00<"sv)) {
        return "UTF-32BE";
    }
    if (starts("\xFF\xFE\x00\x00"sv) || starts("<\x00\x00\x00"sv)) {
        return "UTF-32LE";
    }
    if (starts("\xFE\xFF"sv) || starts("\x00<\x00?"sv)) {
        return "UTF-16BE";
    }
    if (starts("\xFF\xFE"sv) || starts("<\x00?\x00"sv)) {
        return "UTF-16LE";
    }
    if (starts("\xEF\xBB\xBF"sv)) {
        return "UTF-8";
    }
    if (starts("\x4C\x6F\xA7\x94"sv)) {
        return "EBCDIC";
    }
    return "";
}

void initXml() {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseEntity);
    xmlSetStructuredErrorFunc(nullptr, collect);
}

XmlDoc::XmlDoc(XmlDoc&& other) noexcept
    : doc_(other.doc_), hasFatal_(other.hasFatal_), issues_(std::move(other.issues_)),
      prolog_(std::move(other.prolog_)) {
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
        prolog_ = std::move(other.prolog_);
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
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        out.hasFatal_ = true;
        out.issues_.push_back({0, "out of memory", true});
        return out;
    }
    if (xmlDictPtr names = sharedNames()) {
        xmlDictFree(ctxt->dict);
        ctxt->dict = names;
        xmlDictReference(names);
    }
    g_sink = &out.issues_;
    g_sawFatal = false;
    PrologReader prolog{&out.prolog_, false};
    prolog.attach(ctxt);
    out.doc_ = xmlCtxtReadMemory(ctxt, data.data(), static_cast<int>(data.size()), nullptr, nullptr,
                                 kParseOptions);
    prolog.takeEncoding(ctxt);
    out.prolog_.byteEncoding = byteEncodingOf(data);
    out.hasFatal_ = g_sawFatal || !ctxt->wellFormed || !out.doc_;
    if (out.hasFatal_ && unreadableEncoding(out.prolog_.byteEncoding)) {
        // What the parser says of bytes it cannot decode ("Document is
        // empty") hides the cause.
        out.issues_.assign({{1,
                             "it is encoded in " + out.prolog_.byteEncoding +
                                 "; the XML documents of a book are UTF-8 (or UTF-16)",
                             true}});
    }
    if (out.doc_ && out.doc_->intSubset && entityExpansion(out.doc_) > kMaxEntityExpansion) {
        // Nothing may read this tree's text: that alone would expand it.
        xmlFreeDoc(out.doc_);
        out.doc_ = nullptr;
        out.hasFatal_ = true;
        out.issues_.push_back({0,
                               "its entities expand to more than " +
                                   std::to_string(kMaxEntityExpansion >> 20) +
                                   " MB of text; declare fewer or smaller entities",
                               true, true});
    }
    if (out.hasFatal_ && out.issues_.empty()) {
        out.issues_.push_back({0, "not well-formed XML", true});
    }
    g_sink = nullptr;
    xmlFreeParserCtxt(ctxt);
    return out;
}

XmlProlog XmlDoc::readProlog(const std::string& data) {
    XmlProlog out;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        return out;
    }
    // Its faults are the full parse's to report, if the document gets one.
    std::vector<XmlIssue> ignored;
    g_sink = &ignored;
    PrologReader prolog{&out, true};
    prolog.attach(ctxt);
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.data(), static_cast<int>(data.size()), nullptr,
                                      nullptr, kParseOptions);
    prolog.takeEncoding(ctxt);
    out.byteEncoding = byteEncodingOf(data);
    if (doc) {
        xmlFreeDoc(doc);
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
    return node && node->type == XML_ELEMENT_NODE && localName(node) == name && nsOf(node) == ns;
}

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
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (i == 0 ? !letter : !(letter || other)) {
            return false;
        }
    }
    return true;
}

bool hasToken(const std::string& list, const std::string& token) {
    return anyWord(list, [&](std::string_view word) { return word == token; });
}

} // namespace pagrin
