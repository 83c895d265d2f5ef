// The package document as this compiler understands it: what the loader
// reads and every check family works from.
#pragma once

#include "base/paths.h"
#include "base/report.h"
#include "base/xml.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pagrin {

// Bytes of an item kept at hand after loading. Files that are only packed are
// not kept: the writer reads them again from the package folder.
inline constexpr size_t kHeadBytes = 512;
// Documents larger than this are not parsed (nor read whole); a book chapter
// is a few hundred kilobytes, and a parsed tree costs several times its file.
inline constexpr size_t kMaxParsedBytes = 32u << 20;

inline constexpr const char* kNcxMediaType = "application/x-dtbncx+xml";

// Where the loader got with an item's href, in the order it decides: the
// manifest checks say why an item that is not Placed was not opened.
enum class ItemPlace {
    NoHref,     // no href: nothing to look for
    Remote,     // a web address, left outside the book
    Refused,    // a scheme or a path the book cannot hold (the loader said so)
    NoFile,     // a place in the package document ("" or "#..."), no file
    Fragment,   // a place in a file: the href has a #fragment
    BadName,    // a name that cannot be opened as written (the loader said so)
    ThePackage, // the package file itself
    Repeated,   // the file of an item read before
    Placed,     // a file of the package: opened, unless the loader said why not
};

struct Item {
    std::string id;
    std::string href;
    std::string mediaType;
    std::string properties;
    std::string fallback;
    std::string fallbackStyle;
    std::optional<std::string> overlay; // media-overlay, trimmed, when written
    // The media-type as written, when loading gave the item a modern one
    // (Open eBook 1.x); "" otherwise.
    std::string writtenType;
    long line = 0;
    ItemPlace place = ItemPlace::NoHref;
    bool remote = false;
    bool usable = false;         // local, safe, present and a regular file
    std::string path;            // relative to the package folder
    FileIdentity file;           // the file opened while loading; the writer packs only that one
    unsigned long long size = 0; // bytes in the book
    std::string head;            // the first kHeadBytes bytes (all of them when fewer)
    // Every byte of the file, for the items that are parsed (keptWhole) and
    // for generated items that exist nowhere else; empty otherwise.
    std::string data;
    bool whole = false; // `data` holds the whole item
};

// A reference from the package to an element of one of its documents, checked
// once the documents are parsed.
struct ElementRef {
    size_t item = 0;
    std::string fragment;
    long line = 0; // in the package
    std::string attribute;
};

// An itemref of the spine as written: every one of the package's namespace,
// in order, repeated or naming nothing included, for the spine's checks.
struct SpineRef {
    std::string idref; // trimmed, "" when there is none
    long line = 0;
    std::optional<std::string> linear; // as written
    std::string properties;
};

enum class MetaKind { DublinCore, Meta, Link };

// An element of the metadata as the checks read it: a Dublin Core element
// (name, text), or a <meta> or <link> of the package's namespace in the 3.0
// form (property, text), the 2.0 form (name, content) or as a link (rel,
// href). Open eBook 1.x wraps the elements in <dc-metadata>, so they are
// taken at any depth.
struct MetaEntry {
    MetaKind kind = MetaKind::Meta;
    std::string name;     // of a Dublin Core element: "title" (lower case in Open eBook 1.x)
    std::string property; // property, name or rel, trimmed
    std::string value;    // trimmed text, content or href
    std::string id;       // trimmed
    std::optional<std::string> refines; // trimmed, when written
    long line = 0;
    bool topLevel = false;     // a child of <metadata> itself, where the 3.0 rules look
    bool propertyForm = false; // a meta with a property attribute
    bool hasName = false;      // a meta with a name attribute
    // As written, for the 3.0 rules of meta and link.
    std::optional<std::string> scheme;
    std::optional<std::string> mediaType;
    std::optional<std::string> hreflang;
    std::string properties;
    // The rows of pkg.refs that resolve its refines and a link's href; -1
    // when it has none (the table holds those of the top level only).
    long refinesRow = -1;
    long hrefRow = -1;
};

// An element of the package document that has an id, as refines may name
// it: "dc:title", the property of a <meta>, or the element's name.
struct IdTarget {
    std::string element; // its local name
    std::string kind;
};

// An xml:lang written on an element of the package document.
struct WrittenLang {
    std::string element; // its local name
    std::string value;   // as written
    long line = 0;
};

// Declared with the references of the documents, in model/documents.h.
enum class RefUse;
enum class RefContext;

// A URL the package document itself writes, one row of the package's
// reference table (load/package_refs.cpp), in document order.
struct PackageRef {
    // The element, while the package document is loaded; null afterwards,
    // since the tree is freed.
    xmlNodePtr node = nullptr;
    std::string url; // trimmed, as written; "" when the attribute is missing
    Ref target;      // url resolved against the package folder
    RefUse use{};
    RefContext context{};
    long line = 0;
};

struct Package {
    // Where things are.
    std::string argPath;  // as given, for messages
    std::string rootReal; // canonical package folder, for messages
    UniqueFd folder;      // the package folder; items are opened beneath it
    std::string name;     // package file name
    std::string data;     // package bytes, packed verbatim
    XmlProlog prolog;     // of the package document

    // What the package says.
    std::string version;
    std::string prefix; // the prefix attribute: vocabularies the package declares
    int major = 2;
    bool legacy = false;             // Open eBook 1.x namespace
    std::string uniqueIdentifier;    // value of the dc:identifier it names
    std::string uniqueIdentifierRef; // unique-identifier of <package>, trimmed; "" when none
    std::vector<Item> items;
    std::map<std::string, size_t> byId;
    std::map<std::string, size_t> byPath;
    std::vector<size_t> spine;       // the items of the reading order, each once
    std::vector<SpineRef> spineRefs; // the itemrefs they were read from
    long spineLine = 0;
    bool hasSpine = false;
    std::string spineToc;               // spine@toc as written, trimmed; "" when there is none
    std::optional<std::string> pageMap; // spine@page-map as written
    std::optional<std::string> pageProgression; // spine@page-progression-direction
    long manifestLine = 0;
    bool hasManifest = false;
    std::string tocId; // NCX item named by spine@toc, "" if none
    long navItem = -1; // index of the properties="nav" item

    // What a 3.0 package says for the checks of reading order, layout and
    // media overlays, as the loader read it; empty for other versions.
    std::map<size_t, long> nonLinear;                 // spine items with linear="no" -> line
    std::set<size_t> fixedLayout;                     // spine items laid out pre-paginated
    std::map<size_t, std::string> mediaOverlay;       // item -> id its media-overlay names
    std::map<std::string, std::string> globalMeta;    // meta property without refines -> value
    std::map<std::string, std::string> itemDurations; // media:duration refining "#id" -> value
    std::vector<ElementRef> elementRefs;
    long metadataLine = 0;
    bool hasMetadata = false;
    std::vector<MetaEntry> metaEntries; // every element of the metadata the checks read, in order
    std::map<std::string, IdTarget> elementIds; // by trimmed id, the first element of each
    std::vector<WrittenLang> langs;             // in document order
    std::optional<std::string> lang;            // xml:lang of <package>, as written
    long packageLine = 0;
    size_t sources = 0;                  // dc:source elements of the metadata
    std::vector<PackageRef> refs;        // the package document's own references; an item's leave
                                         // once the manifest is read into `items`
    std::map<size_t, XmlProlog> prologs; // of every XML item read whole, by index
};

// Items whose text the checks read: XML documents of any kind, style sheets.
bool keptWhole(const std::string& mediaType);
bool isContentDocument(const std::string& mediaType); // may stand in the spine
bool isXmlMediaType(const std::string& mediaType);    // parsed for well-formedness
bool hasXmlSyntax(const std::string& mediaType);      // any +xml or /xml type

// The items with properties="nav", in manifest order.
std::vector<size_t> navItems(const Package& pkg);

// The remote manifest item a web address names (its fragment aside), -1 when none.
long remoteItem(const Package& pkg, const std::string& url);

// A row of the package's reference table (pkg.refs), null for -1.
const PackageRef* packageRow(const Package& pkg, long row);

// What a refines URL names: relative to the package document, so a URL of
// the package document itself is a same-document reference ("#id").
Ref refinedTarget(const Package& pkg, const PackageRef& refines);

// Whether the item, or one on its fallback chain, is a content document a
// reader can show as a page.
bool reachesContentDocument(const Package& pkg, size_t index);

// Prefixes every 3.0 package may use without declaring them.
bool isReservedPrefix(const std::string& prefix);

} // namespace pagrin
