#include "model/package.h"
#include "load/legacy.h"
#include "load/package3.h"
#include "base/limits.h"
#include "base/registry.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace pagrin {

const Rule* packageSchemeRule(const std::string& scheme) {
    if (scheme == "data") {
        return &rules::ResourceDataUrlPackage;
    }
    return scheme == "file" ? &rules::ResourceFileUrl : nullptr;
}

long remoteItem(const Package& pkg, const std::string& url) {
    std::string bare = trimmed(url.substr(0, url.find('#')));
    for (size_t i = 0; i < pkg.items.size(); ++i) {
        if (pkg.items[i].remote && pkg.items[i].href == bare) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

bool isContentDocument(const std::string& mediaType) {
    return mediaType == "application/xhtml+xml" || mediaType == "application/x-dtbook+xml" ||
           mediaType == "text/x-oeb1-document" || mediaType == "image/svg+xml";
}

bool isXmlMediaType(const std::string& mediaType) {
    return isContentDocument(mediaType) || mediaType == "application/x-dtbncx+xml";
}

bool keptWhole(const std::string& mediaType) {
    auto endsWith = [&](const char* tail) {
        std::string t = tail;
        return mediaType.size() >= t.size() &&
               mediaType.compare(mediaType.size() - t.size(), t.size(), t) == 0;
    };
    return isXmlMediaType(mediaType) || endsWith("+xml") || endsWith("/xml") ||
           mediaType == "text/css" || mediaType == "text/x-oeb1-css";
}

bool readItem(const Package& pkg, const Item& item, size_t maxBytes, std::string& bytes,
              std::string& why) {
    bytes.clear();
    if (!item.usable) {
        why = "is not a file of the package";
        return false;
    }
    if (item.whole) {
        bytes = item.data.substr(0, maxBytes);
        return true;
    }
    UniqueFd fd;
    FileIdentity now;
    if (openInside(pkg.folder.get(), item.path, fd, now, why) != ReadResult::Ok) {
        return false;
    }
    if (!(now == item.file)) {
        why = "changed while the book was being made";
        return false;
    }
    bool more = false;
    return readUpTo(fd.get(), maxBytes, bytes, more, why);
}

namespace {

constexpr const char* kNcxType = "application/x-dtbncx+xml";

std::string lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

xmlNodePtr firstChild(xmlNodePtr parent, const std::string& ns, const char* name) {
    for (xmlNodePtr n : childElements(parent)) {
        if (localName(n) == name && nsOf(n) == ns) {
            return n;
        }
    }
    return nullptr;
}

class Loader {
public:
    Loader(Package& pkg, Report& report) : pkg_(pkg), report_(report) {}

    bool run();

private:
    void add(const Rule& rule, long line, std::string msg) {
        report_.add(rule, pkg_.argPath, line, std::move(msg));
    }
    void checkMetadata(xmlNodePtr root, xmlNodePtr metadata);
    void recordMeta(xmlNodePtr n, bool link);
    void loadManifest(xmlNodePtr manifest);
    bool openPackage();
    void loadItem(xmlNodePtr node);
    void checkItemAttributes(const Item& item, const std::string& label);
    bool placeItem(Item& item, const std::string& label);
    void openItem(Item& item, const std::string& label);
    void modernizeItemType(Item& item, const std::string& label);
    void checkFallbacks();
    void checkSpine(xmlNodePtr spine);
    void checkNavigation(xmlNodePtr spine);
    void checkGuide(xmlNodePtr guide);
    bool reachesContent(size_t index) const;

    Package& pkg_;
    Report& report_;
    std::string ns_;
};

bool Loader::openPackage() {
    std::string why;
    switch (readFile(pkg_.argPath, kMaxParsedBytes, pkg_.data, why)) {
    case ReadResult::Ok:
        break;
    case ReadResult::Missing:
        add(rules::MissingPackage, 0, "the package file does not exist");
        return false;
    case ReadResult::NotRegular:
        add(rules::MissingPackage, 0, "the package is not a regular file");
        return false;
    case ReadResult::TooLarge:
        reportTooLarge(report_, pkg_.argPath, 0, "the package file " + why + "; it is not read");
        return false;
    default:
        add(rules::MissingPackage, 0, "the package file cannot be read: it " + why);
        return false;
    }
    pkg_.name = baseName(pkg_.argPath);
    std::string folder = dirName(pkg_.argPath);
    pkg_.rootReal = canonical(folder);
    pkg_.folder = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (pkg_.rootReal.empty() || !pkg_.folder.valid()) {
        add(rules::MissingPackage, 0, "the package folder cannot be opened");
        return false;
    }
    return true;
}

bool Loader::run() {
    if (!openPackage()) {
        return false;
    }
    XmlDoc doc = XmlDoc::parse(pkg_.data);
    if (!doc.ok()) {
        reportParseFailure(report_, pkg_.argPath, doc, rules::PackageNotWellFormed,
                           "the package is not read: ");
        return false;
    }
    xmlNodePtr root = doc.root();
    ns_ = nsOf(root);
    pkg_.prefix = attr(root, "prefix").value_or("");
    if (localName(root) != "package" || (ns_ != kOpfNs && ns_ != kOebNs)) {
        add(rules::PackageRoot, lineOf(root),
            "the root element must be <package> in the namespace " + std::string(kOpfNs) +
                ", found <" + localName(root) + "> in \"" + ns_ + "\"");
        return false;
    }
    pkg_.legacy = ns_ == kOebNs;
    auto version = attr(root, "version");
    pkg_.version = version ? trimmed(*version) : "";
    if (pkg_.version.empty()) {
        add(rules::PackageVersion, lineOf(root),
            "<package> has no version attribute (use version=\"2.0\" or \"3.0\")");
    } else if (pkg_.version[0] == '3') {
        pkg_.major = 3;
    } else if (pkg_.version[0] == '2' || pkg_.version[0] == '1') {
        pkg_.major = 2;
    } else {
        add(rules::PackageVersion, lineOf(root),
            "package version \"" + pkg_.version + "\" is not supported (2.0 or 3.0)");
    }

    xmlNodePtr metadata = firstChild(root, ns_, "metadata");
    xmlNodePtr manifest = firstChild(root, ns_, "manifest");
    xmlNodePtr spine = firstChild(root, ns_, "spine");
    checkMetadata(root, metadata);
    loadManifest(manifest);
    checkFallbacks();
    checkSpine(spine);
    checkNavigation(spine);
    checkGuide(firstChild(root, ns_, "guide"));
    if (pkg_.major == 3 && !pkg_.legacy) {
        checkPackage3(pkg_, root, report_);
    }
    if (pkg_.legacy && !report_.failed()) {
        convertLegacy(pkg_, root, report_);
    }
    return true;
}

void Loader::checkMetadata(xmlNodePtr root, xmlNodePtr metadata) {
    if (!metadata) {
        add(rules::MetadataMissing, lineOf(root), "the package has no <metadata>");
        return;
    }
    // The old Open eBook form capitalises the element names (dc:Title) and
    // wraps them in <dc-metadata>; searching the whole subtree covers both.
    pkg_.metadataLine = lineOf(metadata);
    std::vector<xmlNodePtr> titles, identifiers, languages, modified;
    forEachElement(metadata, [&](xmlNodePtr n) {
        std::string ns = nsOf(n);
        if (ns == kDcNs || (pkg_.legacy && ns == kDcOldNs)) {
            std::string name = pkg_.legacy ? lower(localName(n)) : localName(n);
            if (name == "title") {
                titles.push_back(n);
            } else if (name == "identifier") {
                identifiers.push_back(n);
            } else if (name == "language") {
                languages.push_back(n);
            }
        } else if (ns == ns_ && localName(n) == "meta") {
            auto property = attr(n, "property");
            if (property && trimmed(*property) == "dcterms:modified") {
                modified.push_back(n);
            }
            recordMeta(n, false);
        } else if (ns == ns_ && localName(n) == "link") {
            recordMeta(n, true);
        }
    });
    auto requireText = [&](const std::vector<xmlNodePtr>& found, const char* what) {
        bool any = false;
        for (xmlNodePtr n : found) {
            if (trimmed(textOf(n)).empty()) {
                add(rules::MetadataRequired, lineOf(n), std::string("<") + what + "> is empty");
            } else {
                any = true;
            }
        }
        if (found.empty()) {
            add(rules::MetadataRequired, lineOf(metadata),
                std::string("<metadata> has no <") + what + ">");
        }
        return any;
    };
    requireText(titles, "dc:title");
    requireText(identifiers, "dc:identifier");
    requireText(languages, "dc:language");

    auto uid = attr(root, "unique-identifier");
    if (!uid || trimmed(*uid).empty()) {
        add(rules::MetadataUniqueIdentifier, lineOf(root),
            "<package> has no unique-identifier attribute naming the book's dc:identifier");
    } else {
        bool found = false;
        for (xmlNodePtr n : identifiers) {
            auto id = attr(n, "id");
            if (id && trimmed(*id) == trimmed(*uid)) {
                found = true;
                pkg_.uniqueIdentifier = trimmed(textOf(n));
                break;
            }
        }
        if (!found) {
            add(rules::MetadataUniqueIdentifier, lineOf(root),
                "unique-identifier=\"" + trimmed(*uid) +
                    "\" does not match the id of any <dc:identifier>");
        }
    }
    if (pkg_.major == 3) {
        if (modified.empty()) {
            add(rules::MetadataModified, lineOf(metadata),
                "a 3.0 package needs <meta property=\"dcterms:modified\">, e.g. "
                "2024-01-31T12:00:00Z");
        } else if (modified.size() > 1) {
            add(rules::MetadataModified, lineOf(modified[1]),
                "<meta property=\"dcterms:modified\"> appears more than once");
        }
    }
}

void Loader::recordMeta(xmlNodePtr n, bool link) {
    MetaEntry entry;
    entry.link = link;
    entry.line = lineOf(n);
    entry.id = trimmed(attr(n, "id").value_or(""));
    entry.refines = trimmed(attr(n, "refines").value_or(""));
    if (link) {
        entry.property = trimmed(attr(n, "rel").value_or(""));
        entry.value = trimmed(attr(n, "href").value_or(""));
    } else if (auto property = attr(n, "property")) {
        entry.property = trimmed(*property);
        entry.value = trimmed(textOf(n));
    } else {
        entry.property = trimmed(attr(n, "name").value_or(""));
        entry.value = trimmed(attr(n, "content").value_or(""));
    }
    pkg_.metaEntries.push_back(std::move(entry));
}

void Loader::loadManifest(xmlNodePtr manifest) {
    if (!manifest) {
        add(rules::ManifestEmpty, 0, "the package has no <manifest>");
        return;
    }
    for (xmlNodePtr n : childElements(manifest)) {
        if (localName(n) == "item" && nsOf(n) == ns_) {
            loadItem(n);
        }
    }
    if (pkg_.items.empty()) {
        add(rules::ManifestEmpty, lineOf(manifest), "the manifest lists no items");
    }
}

void Loader::loadItem(xmlNodePtr node) {
    Item item;
    item.line = lineOf(node);
    item.id = trimmed(attr(node, "id").value_or(""));
    item.href = trimmed(attr(node, "href").value_or(""));
    item.mediaType = trimmed(attr(node, "media-type").value_or(""));
    item.properties = attr(node, "properties").value_or("");
    item.fallback = trimmed(attr(node, "fallback").value_or(""));
    item.fallbackStyle = trimmed(attr(node, "fallback-style").value_or(""));
    std::string label = item.id.empty() ? "<item>" : "item \"" + item.id + "\"";
    checkItemAttributes(item, label);
    if (!item.href.empty() && placeItem(item, label)) {
        openItem(item, label);
    }
    modernizeItemType(item, label);
    pkg_.items.push_back(std::move(item));
}

void Loader::checkItemAttributes(const Item& item, const std::string& label) {
    std::string missing;
    for (auto [value, name] :
         {std::pair{&item.id, "id"}, {&item.href, "href"}, {&item.mediaType, "media-type"}}) {
        if (value->empty()) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    if (!missing.empty()) {
        add(rules::ManifestItemAttributes, item.line, label + " lacks " + missing);
    }
    if (item.id.empty()) {
        return;
    }
    if (!isNcName(item.id)) {
        add(rules::ManifestId, item.line,
            "id \"" + item.id + "\" is not a valid XML name (no colons or spaces)");
    }
    auto [it, fresh] = pkg_.byId.emplace(item.id, pkg_.items.size());
    if (!fresh) {
        add(rules::ManifestId, item.line,
            "id \"" + item.id + "\" is already used on line " +
                std::to_string(pkg_.items[it->second].line));
    }
}

// Decides what the href names; true when it is a file of the package that
// may be opened.
bool Loader::placeItem(Item& item, const std::string& label) {
    Ref ref = resolveRef("", item.href);
    std::string named = label + " href \"" + item.href + "\"";
    switch (ref.kind) {
    case RefKind::Remote:
        item.remote = true;
        return false;
    case RefKind::BadRemote:
        add(rules::UnsafeScheme, item.line,
            named + " is no web address (http://host/...) and no file of the package");
        return false;
    case RefKind::OtherUri:
        add(rules::UnsafeScheme, item.line,
            named + " uses the " + ref.scheme +
                ": scheme; only files inside the package folder can be packed");
        return false;
    case RefKind::Absolute:
        add(rules::UnsafeOutside, item.line,
            named + " is an absolute path; make it relative to the package");
        return false;
    case RefKind::Escapes:
        add(rules::UnsafeOutside, item.line, named + " leads outside the package folder");
        return false;
    case RefKind::SameDocument:
        add(rules::ManifestHref, item.line, named + " names no file");
        return false;
    case RefKind::Local:
        break;
    }
    if (!ref.fragment.empty() || item.href.find('#') != std::string::npos) {
        add(rules::ManifestHref, item.line, named + " must name a file, without #fragment");
        return false;
    }
    if (std::any_of(ref.path.begin(), ref.path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        // %00 would cut the name short when the file is opened.
        add(rules::UnsafeName, item.line, named + " encodes control characters");
        return false;
    }
    if (ref.path.find('\\') != std::string::npos) {
        add(rules::UnsafeName, item.line,
            named + " contains a backslash, which some readers take as a folder separator; "
                    "use '/'");
        return false;
    }
    item.path = ref.path;
    if (item.path == pkg_.name) {
        add(rules::ManifestSelf, item.line, label + " lists the package file itself");
        return false;
    }
    auto [it, fresh] = pkg_.byPath.emplace(item.path, pkg_.items.size());
    if (!fresh) {
        add(rules::ManifestDuplicate, item.line,
            label + " names the file \"" + item.path + "\", already listed on line " +
                std::to_string(pkg_.items[it->second].line));
        return false;
    }
    return true;
}

void Loader::openItem(Item& item, const std::string& label) {
    std::string why;
    UniqueFd fd;
    std::string named = label + ": \"" + item.path + "\" ";
    switch (openInside(pkg_.folder.get(), item.path, fd, item.file, why)) {
    case ReadResult::Ok:
        break;
    case ReadResult::Escapes:
        add(rules::UnsafeOutside, item.line, named + why);
        return;
    case ReadResult::Missing:
    case ReadResult::NotRegular:
        add(rules::MissingFile, item.line, label + ": the file \"" + item.path + "\" " + why);
        return;
    case ReadResult::TooLong:
        add(rules::MissingFile, item.line,
            label + ": the file cannot be opened: it " + why + " (" +
                std::to_string(item.path.size()) + " bytes)");
        return;
    default:
        add(rules::MissingFile, item.line, named + "cannot be read: it " + why);
        return;
    }
    item.size = item.file.size;
    bool whole = keptWhole(modernMediaType(item.mediaType));
    if (whole && item.size > kMaxParsedBytes) {
        reportTooLarge(report_, pkg_.argPath, item.line,
                       named + "is " + std::to_string(item.size >> 20) +
                           " MB; documents that are checked " + "may be at most " +
                           std::to_string(kMaxParsedBytes >> 20) + " MB");
        return;
    }
    bool more = false;
    if (!readUpTo(fd.get(), whole ? kMaxParsedBytes : kHeadBytes, item.data, more, why)) {
        add(rules::MissingFile, item.line, named + "cannot be read: " + why);
        return;
    }
    if (whole && more) {
        reportTooLarge(report_, pkg_.argPath, item.line,
                       named + "grew beyond the size documents may have");
        return;
    }
    item.head = item.data.substr(0, kHeadBytes);
    if (whole) {
        item.whole = true;
        item.size = item.data.size();
    } else {
        std::string().swap(item.data);
    }
    item.usable = true;
}

void Loader::modernizeItemType(Item& item, const std::string& label) {
    if (pkg_.legacy) {
        if (item.mediaType == "text/html") {
            report_.add(rules::ManifestHtmlType, pkg_.argPath, item.line,
                        label + " has media-type text/html; it is packed as "
                                "application/xhtml+xml and must be well-formed XML");
        }
        item.mediaType = modernMediaType(item.mediaType);
    } else if (pkg_.major == 2 && item.mediaType == "text/html") {
        report_.add(rules::ManifestHtmlType, pkg_.argPath, item.line,
                    label + " has media-type text/html; XHTML files should be declared "
                            "application/xhtml+xml");
    }
}

void Loader::checkFallbacks() {
    for (const Item& item : pkg_.items) {
        for (const std::string* target : {&item.fallback, &item.fallbackStyle}) {
            if (!target->empty() && !pkg_.byId.count(*target)) {
                add(rules::ManifestFallback, item.line,
                    "item \"" + item.id + "\" falls back to \"" + *target +
                        "\", which is not a manifest id");
            }
        }
        // A chain that comes back on itself never reaches something readable.
        std::set<std::string> seen{item.id};
        std::string next = item.fallback;
        while (!next.empty() && pkg_.byId.count(next)) {
            if (!seen.insert(next).second) {
                add(rules::ManifestFallback, item.line,
                    "the fallback chain of item \"" + item.id + "\" loops back on itself");
                break;
            }
            next = pkg_.items[pkg_.byId.at(next)].fallback;
        }
    }
}

bool Loader::reachesContent(size_t index) const {
    for (size_t steps = 0; steps <= pkg_.items.size(); ++steps) {
        const Item& item = pkg_.items[index];
        if (isContentDocument(item.mediaType)) {
            return true;
        }
        auto it = pkg_.byId.find(item.fallback);
        if (item.fallback.empty() || it == pkg_.byId.end()) {
            return false;
        }
        index = it->second;
    }
    return false;
}

void Loader::checkSpine(xmlNodePtr spine) {
    if (!spine) {
        add(rules::SpineEmpty, 0,
            "the package has no <spine>, so readers would not know the "
            "reading order");
        return;
    }
    pkg_.spineLine = lineOf(spine);
    std::map<std::string, long> seen;
    for (xmlNodePtr n : childElements(spine)) {
        if (localName(n) != "itemref" || nsOf(n) != ns_) {
            continue;
        }
        std::string idref = trimmed(attr(n, "idref").value_or(""));
        if (idref.empty()) {
            add(rules::SpineIdref, lineOf(n), "<itemref> has no idref");
            continue;
        }
        auto [it, fresh] = seen.emplace(idref, lineOf(n));
        if (!fresh) {
            add(rules::SpineRepeated, lineOf(n),
                "itemref \"" + idref + "\" repeats the one on line " + std::to_string(it->second) +
                    "; each item may appear once in the spine");
            continue;
        }
        auto item = pkg_.byId.find(idref);
        if (item == pkg_.byId.end()) {
            add(rules::SpineIdref, lineOf(n),
                "itemref idref=\"" + idref + "\" names no manifest item");
            continue;
        }
        const Item& target = pkg_.items[item->second];
        if (target.remote) {
            // Only audio, video and fonts may stay on the network, and a
            // reader must be able to open every page of the book offline.
            add(rules::SpineItemType, lineOf(n),
                "itemref \"" + idref + "\" is the remote resource \"" + target.href +
                    "\"; the pages of the reading order must be files of the book");
        } else if (!reachesContent(item->second)) {
            add(rules::SpineItemType, lineOf(n),
                "itemref \"" + idref + "\" is a " + target.mediaType +
                    " file; the spine takes XHTML (or an item with a fallback to XHTML)");
        }
        pkg_.spine.push_back(item->second);
    }
    if (seen.empty()) {
        add(rules::SpineEmpty, pkg_.spineLine, "the spine lists no itemref");
    }
}

void Loader::checkNavigation(xmlNodePtr spine) {
    std::string toc = spine ? trimmed(attr(spine, "toc").value_or("")) : "";
    if (!toc.empty()) {
        auto it = pkg_.byId.find(toc);
        if (it == pkg_.byId.end()) {
            add(rules::NavNcxToc, pkg_.spineLine,
                "spine toc=\"" + toc + "\" names no manifest item");
        } else if (pkg_.items[it->second].mediaType != kNcxType) {
            add(rules::NavNcxToc, pkg_.spineLine,
                "spine toc=\"" + toc + "\" names a " + pkg_.items[it->second].mediaType +
                    " item; it must name the NCX (" + kNcxType + ")");
        } else {
            pkg_.tocId = toc;
        }
    } else if (pkg_.major == 2 && !pkg_.legacy && spine) {
        add(rules::NavNcxToc, pkg_.spineLine,
            "the spine has no toc attribute naming the NCX table of contents");
    }
    if (spine && pkg_.major == 2) {
        auto pageMap = attr(spine, "page-map");
        if (pageMap && !pkg_.byId.count(trimmed(*pageMap))) {
            report_.add(rules::SpinePageMap, pkg_.argPath, pkg_.spineLine,
                        "spine page-map=\"" + trimmed(*pageMap) +
                            "\" names no manifest item; readers will ignore it");
        }
        if (pageMap) {
            report_.add(rules::SpinePageMap, pkg_.argPath, pkg_.spineLine,
                        "spine page-map is an extension only some readers use; epubcheck 4.x "
                        "reports it as an error");
        }
    }
    if (pkg_.major == 3) {
        std::vector<size_t> navs;
        for (size_t i = 0; i < pkg_.items.size(); ++i) {
            if (hasToken(pkg_.items[i].properties, "nav")) {
                navs.push_back(i);
            }
        }
        if (navs.empty()) {
            add(rules::NavDocument, 0,
                "no manifest item has properties=\"nav\"; a 3.0 package needs one "
                "navigation document");
        } else if (navs.size() > 1) {
            for (size_t k = 1; k < navs.size(); ++k) {
                add(rules::NavDocument, pkg_.items[navs[k]].line,
                    "item \"" + pkg_.items[navs[k]].id +
                        "\" is a second properties=\"nav\" item; only one is allowed");
            }
        } else {
            const Item& nav = pkg_.items[navs[0]];
            if (nav.mediaType != "application/xhtml+xml") {
                add(rules::NavDocument, nav.line,
                    "the navigation document \"" + nav.id + "\" must be application/xhtml+xml");
            } else {
                pkg_.navItem = static_cast<long>(navs[0]);
            }
        }
    }
}

void Loader::checkGuide(xmlNodePtr guide) {
    if (!guide) {
        return;
    }
    for (xmlNodePtr n : childElements(guide)) {
        if (localName(n) != "reference" || nsOf(n) != ns_) {
            continue;
        }
        std::string href = trimmed(attr(n, "href").value_or(""));
        Ref ref = resolveRef("", href);
        const Rule* schemeRule = ref.kind == RefKind::OtherUri && pkg_.major == 3
                                     ? packageSchemeRule(ref.scheme)
                                     : nullptr;
        if (schemeRule) {
            add(*schemeRule, lineOf(n),
                "guide reference href=\"" + href + "\": a " + ref.scheme +
                    ": URL may not stand in the package document");
        }
        if (ref.kind == RefKind::Remote || ref.kind == RefKind::BadRemote ||
            ref.kind == RefKind::OtherUri) {
            continue;
        }
        auto it = ref.kind == RefKind::Local ? pkg_.byPath.find(ref.path) : pkg_.byPath.end();
        if (it == pkg_.byPath.end()) {
            add(rules::RefGuide, lineOf(n),
                "guide reference href=\"" + href + "\" is not a manifest item");
        } else if (!isContentDocument(pkg_.items[it->second].mediaType)) {
            add(rules::RefGuide, lineOf(n),
                "guide reference href=\"" + href + "\" points to a " +
                    pkg_.items[it->second].mediaType + " file; it must point to XHTML");
        }
    }
}

} // namespace

bool loadPackage(Package& pkg, Report& report) {
    return Loader(pkg, report).run();
}

} // namespace pagrin
