#include "load/package3.h"
#include "base/clock.h"
#include "model/mediatypes.h"
#include "base/registry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace pagrin {

namespace {

constexpr const char* kSmilType = "application/smil+xml";

// Unprefixed meta properties of the package's default vocabulary, and
// whether each one only makes sense refining another element.
const std::map<std::string, bool> kMetaProperties = {
    {"alternate-script", true},
    {"authority", true},
    {"belongs-to-collection", false},
    {"collection-type", true},
    {"display-seq", true},
    {"file-as", true},
    {"group-position", true},
    {"identifier-type", true},
    {"meta-auth", false},
    {"role", true},
    {"source-of", true},
    {"term", true},
    {"title-type", true},
};

const std::set<std::string> kLinkRels = {
    "alternate", "marc21xml-record", "mods-record",   "onix-record",
    "record",    "voicing",          "xml-signature", "xmp-record",
};

// Values each global rendition property may take.
const std::map<std::string, std::set<std::string>> kRendition = {
    {"rendition:layout", {"pre-paginated", "reflowable"}},
    {"rendition:orientation", {"auto", "landscape", "portrait"}},
    {"rendition:spread", {"none", "landscape", "portrait", "both", "auto"}},
    {"rendition:flow", {"paginated", "scrolled-continuous", "scrolled-doc", "auto"}},
    {"rendition:viewport", {}},
};

// Spine itemref properties, by group: one of each group at most.
const std::map<std::string, std::string> kItemrefProperties = {
    {"page-spread-left", "spread side"},
    {"page-spread-right", "spread side"},
    {"rendition:page-spread-left", "spread side"},
    {"rendition:page-spread-right", "spread side"},
    {"rendition:page-spread-center", "spread side"},
    {"rendition:layout-pre-paginated", "layout"},
    {"rendition:layout-reflowable", "layout"},
    {"rendition:orientation-auto", "orientation"},
    {"rendition:orientation-landscape", "orientation"},
    {"rendition:orientation-portrait", "orientation"},
    {"rendition:spread-auto", "spread"},
    {"rendition:spread-both", "spread"},
    {"rendition:spread-landscape", "spread"},
    {"rendition:spread-none", "spread"},
    {"rendition:spread-portrait", "spread"},
    {"rendition:flow-auto", "flow"},
    {"rendition:flow-paginated", "flow"},
    {"rendition:flow-scrolled-continuous", "flow"},
    {"rendition:flow-scrolled-doc", "flow"},
    {"rendition:align-x-center", "align"},
};

std::vector<std::string> tokens(const std::string& list) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : list + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) {
                out.push_back(cur);
            }
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

bool isModifiedDate(const std::string& v) {
    // CCYY-MM-DDThh:mm:ssZ, exactly.
    const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
    if (v.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(v[i])) != 0
                                  : v[i] == shape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Well-formed as a language tag: subtags of one to eight letters or digits,
// the first of letters only.
bool isLanguageTag(const std::string& tag) {
    size_t start = 0;
    for (size_t part = 0; start <= tag.size(); ++part) {
        size_t end = std::min(tag.find('-', start), tag.size());
        std::string sub = tag.substr(start, end - start);
        if (sub.empty() || sub.size() > 8) {
            return false;
        }
        for (char c : sub) {
            bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
            if (!(letter || (part > 0 && std::isdigit(static_cast<unsigned char>(c))))) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

class Package3 {
public:
    Package3(Package& pkg, Report& report) : pkg_(pkg), report_(report) {}
    void run(xmlNodePtr root);

private:
    void add(const Rule& rule, long line, std::string msg) {
        report_.add(rule, pkg_.argPath, line, std::move(msg));
    }
    void readPrefixes(xmlNodePtr root);
    bool checkPrefixed(xmlNodePtr n, const std::string& name, const char* what);
    void checkRefines(xmlNodePtr n);
    void checkMeta(xmlNodePtr n);
    void checkMetaValue(xmlNodePtr n, const std::string& property, const std::string& value,
                        bool refines);
    void checkRenditionMeta(xmlNodePtr n, const std::string& property, const std::string& value,
                            bool refines);
    void checkLink(xmlNodePtr n);
    void checkRemoteLink(xmlNodePtr n, const std::string& href);
    void checkDublinCore(xmlNodePtr n);
    void checkSpine(xmlNodePtr spine);
    void checkItemref(xmlNodePtr n, size_t index);
    void checkOverlayAttributes(xmlNodePtr manifest);

    Package& pkg_;
    Report& report_;
    std::set<std::string> prefixes_;
    std::set<std::string> ids_;
    std::set<std::string> globalSeen_;
};

void Package3::run(xmlNodePtr root) {
    readPrefixes(root);
    if (auto dir = attr(root, "dir")) {
        std::string v = trimmed(*dir);
        if (v != "ltr" && v != "rtl" && v != "auto") {
            add(rules::PackageDir, lineOf(root), "dir=\"" + v + "\" must be ltr, rtl or auto");
        }
    }
    forEachElement(root, [&](xmlNodePtr n) {
        if (auto id = attr(n, "id")) {
            ids_.insert(trimmed(*id));
        }
    });
    xmlNodePtr metadata = nullptr, manifest = nullptr, spine = nullptr;
    for (xmlNodePtr n : childElements(root)) {
        std::string name = nsOf(n) == kOpfNs ? localName(n) : "";
        if (name == "metadata") {
            metadata = n;
        } else if (name == "manifest") {
            manifest = n;
        } else if (name == "spine") {
            spine = n;
        }
    }
    for (xmlNodePtr n : childElements(metadata)) {
        if (nsOf(n) == kOpfNs && localName(n) == "meta") {
            checkMeta(n);
        } else if (nsOf(n) == kOpfNs && localName(n) == "link") {
            checkLink(n);
        } else if (nsOf(n) == kDcNs) {
            checkDublinCore(n);
        }
    }
    checkOverlayAttributes(manifest);
    checkSpine(spine);
}

void Package3::readPrefixes(xmlNodePtr root) {
    // "p1: uri1 p2: uri2"
    std::vector<std::string> t = tokens(attr(root, "prefix").value_or(""));
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].size() > 1 && t[i].back() == ':' && i + 1 < t.size()) {
            std::string prefix = t[i].substr(0, t[i].size() - 1);
            if (prefix == "_") {
                add(rules::MetadataPrefix, lineOf(root), "the prefix \"_\" may not be declared");
            }
            prefixes_.insert(prefix);
            ++i;
        } else {
            add(rules::MetadataPrefix, lineOf(root),
                "the prefix attribute is malformed near \"" + t[i] +
                    "\"; write \"name: URI\" pairs");
            return;
        }
    }
}

// True when `name` has a prefix (known or not); says so when it is undeclared.
bool Package3::checkPrefixed(xmlNodePtr n, const std::string& name, const char* what) {
    size_t colon = name.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string prefix = name.substr(0, colon);
    if (!isReservedPrefix(prefix) && !prefixes_.count(prefix)) {
        add(rules::MetadataPrefixUndeclared, lineOf(n),
            std::string(what) + " \"" + name + "\" uses the prefix \"" + prefix +
                "\", which the package's prefix attribute does not declare");
    }
    return true;
}

// refines takes a relative URL: "#id" of an element of the package, or a
// publication resource, optionally with the id of one of its elements
// ("chapter.xhtml#p3"). The element's id is checked once the documents are
// parsed.
void Package3::checkRefines(xmlNodePtr n) {
    auto refines = attr(n, "refines");
    if (!refines) {
        return;
    }
    std::string v = trimmed(*refines);
    Ref ref = resolveRef("", v);
    if (ref.kind == RefKind::Local && ref.path == pkg_.name) {
        ref.kind = RefKind::SameDocument;
    }
    if (ref.kind == RefKind::SameDocument) {
        if (ref.fragment.empty()) {
            add(rules::MetadataRefines, lineOf(n),
                "refines=\"" + v + "\" must be '#' and the id of the element it refines");
        } else if (!ids_.count(ref.fragment)) {
            add(rules::MetadataRefines, lineOf(n),
                "refines=\"" + v + "\" names no element of the package; no id \"" + ref.fragment +
                    "\"");
        }
        return;
    }
    if (ref.kind != RefKind::Local) {
        add(rules::MetadataRefines, lineOf(n),
            "refines=\"" + v +
                "\" must be a relative URL: '#' and the id of an element of the package, or a "
                "file of the book");
        return;
    }
    auto target = pkg_.byPath.find(ref.path);
    if (target == pkg_.byPath.end()) {
        add(rules::MetadataRefines, lineOf(n),
            "refines=\"" + v + "\": \"" + ref.path + "\" is not in the manifest");
    } else if (ref.fragment.empty()) {
        add(rules::MetadataRefinesFile, lineOf(n),
            "refines=\"" + v + "\" names a file; refine its manifest item (\"#" +
                pkg_.items[target->second].id + "\") instead");
    } else {
        pkg_.elementRefs.push_back({target->second, ref.fragment, lineOf(n), "refines"});
    }
}

void Package3::checkMeta(xmlNodePtr n) {
    auto property = attr(n, "property");
    if (!property) {
        // The 2.0 form (name/content) is still allowed for older readers.
        if (!attr(n, "name")) {
            add(rules::MetadataMeta, lineOf(n), "<meta> has no property attribute");
        }
        return;
    }
    std::string prop = trimmed(*property);
    std::string value = trimmed(textOf(n));
    bool refines = attr(n, "refines").has_value();
    checkRefines(n);
    if (value.empty()) {
        add(rules::MetadataMeta, lineOf(n), "<meta property=\"" + prop + "\"> has no value");
        return;
    }
    if (prop.empty()) {
        add(rules::MetadataMeta, lineOf(n), "<meta> has an empty property attribute");
        return;
    }
    if (!checkPrefixed(n, prop, "meta property")) {
        auto known = kMetaProperties.find(prop);
        if (known == kMetaProperties.end()) {
            add(rules::MetadataVocabulary, lineOf(n),
                "meta property \"" + prop +
                    "\" is not in the package's vocabulary; use a prefix for other "
                    "vocabularies");
        } else if (known->second && !refines) {
            add(rules::MetadataRefinesRequired, lineOf(n),
                "meta property \"" + prop + "\" must refine another element (refines=\"#id\")");
        }
        return;
    }
    if (!refines) {
        pkg_.globalMeta.emplace(prop, value);
    }
    checkMetaValue(n, prop, value, refines);
}

void Package3::checkMetaValue(xmlNodePtr n, const std::string& prop, const std::string& value,
                              bool refines) {
    if (prop == "dcterms:modified") {
        if (refines) {
            add(rules::MetadataModified, lineOf(n), "dcterms:modified must not refine anything");
        } else if (!isModifiedDate(value)) {
            add(rules::MetadataModified, lineOf(n),
                "dcterms:modified \"" + value + "\" must be written CCYY-MM-DDThh:mm:ssZ");
        }
    } else if (prop.rfind("rendition:", 0) == 0) {
        checkRenditionMeta(n, prop, value, refines);
    } else if (prop == "media:duration") {
        if (!parseClockValue(value)) {
            add(rules::OverlayDuration, lineOf(n),
                "media:duration \"" + value + "\" is not a clock value (e.g. 0:01:30.5)");
        } else if (refines) {
            std::string target = trimmed(attr(n, "refines").value_or(""));
            pkg_.itemDurations.emplace(target.empty() ? target : target.substr(1), value);
        }
    } else if (prop == "media:active-class" || prop == "media:playback-active-class") {
        if (refines) {
            add(rules::OverlayActiveClass, lineOf(n), prop + " must not refine anything");
        } else if (!globalSeen_.insert(prop).second) {
            add(rules::OverlayActiveClass, lineOf(n), prop + " is declared more than once");
        } else if (value.find_first_of(" \t\r\n") != std::string::npos) {
            add(rules::OverlayActiveClass, lineOf(n), prop + " must be one class name");
        }
    }
}

void Package3::checkRenditionMeta(xmlNodePtr n, const std::string& prop, const std::string& value,
                                  bool refines) {
    auto known = kRendition.find(prop);
    if (known == kRendition.end()) {
        add(rules::LayoutProperty, lineOf(n),
            "\"" + prop + "\" is not a rendition property of the package metadata");
        return;
    }
    if (prop == "rendition:viewport") {
        add(rules::LayoutDeprecated, lineOf(n),
            "rendition:viewport is deprecated; give each fixed-layout page a "
            "viewport of its own");
        return;
    }
    if (refines) {
        add(rules::LayoutGlobal, lineOf(n),
            prop + " applies to the whole book and must not refine an element; use spine "
                   "itemref properties for single pages");
        return;
    }
    if (!globalSeen_.insert(prop).second) {
        add(rules::LayoutGlobal, lineOf(n), prop + " is declared more than once");
        return;
    }
    if (!known->second.count(value)) {
        add(rules::LayoutProperty, lineOf(n),
            prop + " value \"" + value + "\" is not one it takes");
    } else if (prop == "rendition:spread" && value == "portrait") {
        add(rules::LayoutDeprecated, lineOf(n),
            "rendition:spread \"portrait\" is deprecated; use \"both\"");
    }
}

bool isDate(const std::string& v) {
    // YYYY, YYYY-MM, YYYY-MM-DD, optionally a time with seconds, fraction and zone.
    const std::string shape = "dddd-dd-ddTdd:dd";
    size_t i = 0;
    for (; i < v.size() && i < shape.size(); ++i) {
        bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(v[i])) != 0
                                  : v[i] == shape[i];
        if (!ok) {
            return false;
        }
    }
    if (i == 4 || i == 7 || i == 10) {
        return i == v.size();
    }
    if (i != shape.size()) {
        return false;
    }
    for (; i < v.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(v[i])) &&
            std::string(":.Z+-").find(v[i]) == std::string::npos) {
            return false;
        }
    }
    return true;
}

void Package3::checkDublinCore(xmlNodePtr n) {
    std::string name = localName(n);
    std::string value = trimmed(textOf(n));
    if (attr(n, "refines")) {
        add(rules::MetadataDcRefines, lineOf(n),
            "dc:" + name + " cannot refine another element; use <meta> to refine it");
    }
    if (name == "language" && !value.empty() && !isLanguageTag(value)) {
        add(rules::MetadataLanguageTag, lineOf(n),
            "dc:language \"" + value + "\" is not a language tag (such as en, en-GB, zh-Hant)");
    } else if (name == "date") {
        if (!globalSeen_.insert("dc:date").second) {
            add(rules::MetadataDateRepeated, lineOf(n),
                "dc:date appears more than once; the book has one "
                "publication date");
        } else if (!isDate(value)) {
            add(rules::MetadataDateForm, lineOf(n),
                "dc:date \"" + value + "\" is not a date such as 2024-05-31");
        }
    }
}

void Package3::checkLink(xmlNodePtr n) {
    checkRefines(n);
    std::string href = trimmed(attr(n, "href").value_or(""));
    std::string rel = trimmed(attr(n, "rel").value_or(""));
    if (href.empty() || rel.empty()) {
        add(rules::MetadataLink, lineOf(n), "<link> needs both href and rel");
        return;
    }
    if (hasToken(rel, "alternate") && tokens(rel).size() > 1) {
        add(rules::MetadataLink, lineOf(n),
            "link rel \"alternate\" stands alone; found \"" + rel + "\"");
    }
    for (const std::string& r : tokens(rel)) {
        if (!checkPrefixed(n, r, "link rel") && !kLinkRels.count(r)) {
            add(rules::MetadataVocabulary, lineOf(n),
                "link rel \"" + r + "\" is not in the package's vocabulary");
        }
    }
    if ((hasToken(rel, "record") || hasToken(rel, "voicing")) && !attr(n, "media-type")) {
        add(rules::MetadataLinkMediaType, lineOf(n),
            "a record or voicing <link> must say its media-type, even when remote");
    }
    if (auto lang = attr(n, "hreflang"); lang && !isLanguageTag(trimmed(*lang))) {
        add(rules::MetadataLanguageTag, lineOf(n),
            "hreflang=\"" + *lang + "\" is not a language tag (such as en, en-GB)");
    }
    Ref ref = resolveRef("", href);
    if (ref.kind == RefKind::Remote) {
        checkRemoteLink(n, href);
        return;
    }
    if (ref.kind == RefKind::OtherUri) {
        if (const Rule* rule = packageSchemeRule(ref.scheme)) {
            add(*rule, lineOf(n),
                "<link href=\"" + href + "\">: a " + ref.scheme +
                    ": URL may not stand in the package document");
        }
        return;
    }
    if (ref.kind != RefKind::Local) {
        add(rules::MetadataLink, lineOf(n),
            "<link href=\"" + href +
                "\"> must name a file of the "
                "book or a remote resource");
        return;
    }
    if (!attr(n, "media-type")) {
        add(rules::MetadataLinkMediaType, lineOf(n),
            "<link href=\"" + href + "\"> names a file of the book, so it needs a media-type");
    }
    if (pkg_.byPath.count(ref.path)) {
        return;
    }
    UniqueFd fd;
    FileIdentity identity;
    std::string why;
    if (openInside(pkg_.folder.get(), ref.path, fd, identity, why) != ReadResult::Ok) {
        add(rules::MissingFile, lineOf(n),
            "<link href=\"" + href + "\">: the file \"" + ref.path + "\" does not exist");
    }
}

// A linked record stays outside the book; listed in the manifest as well, it
// becomes a publication resource, and only audio, video and fonts may be
// remote ones.
void Package3::checkRemoteLink(xmlNodePtr n, const std::string& href) {
    long target = remoteItem(pkg_, href);
    if (target >= 0 && !mayBeRemote(pkg_.items[target].mediaType)) {
        const Item& item = pkg_.items[target];
        add(rules::ResourceRemote, lineOf(n),
            "<link href=\"" + href + "\"> names the remote manifest item \"" + item.id + "\", a " +
                item.mediaType +
                " file; only audio, video and fonts may be remote resources of the book");
    }
}

void Package3::checkOverlayAttributes(xmlNodePtr manifest) {
    for (xmlNodePtr n : childElements(manifest)) {
        auto overlay = attr(n, "media-overlay");
        auto id = attr(n, "id");
        if (!overlay || !id || !pkg_.byId.count(trimmed(*id))) {
            continue;
        }
        std::string target = trimmed(*overlay);
        size_t index = pkg_.byId.at(trimmed(*id));
        auto it = pkg_.byId.find(target);
        if (it == pkg_.byId.end()) {
            add(rules::OverlayItem, lineOf(n),
                "media-overlay=\"" + target + "\" names no manifest item");
        } else if (pkg_.items[it->second].mediaType != kSmilType) {
            add(rules::OverlayItem, lineOf(n),
                "media-overlay=\"" + target + "\" must name a media overlay (" + kSmilType +
                    "), not a " + pkg_.items[it->second].mediaType + " item");
        } else if (!isContentDocument(pkg_.items[index].mediaType)) {
            add(rules::OverlayItem, lineOf(n),
                "only XHTML and SVG content documents may have a media overlay");
        } else {
            pkg_.mediaOverlay[index] = target;
        }
    }
}

void Package3::checkSpine(xmlNodePtr spine) {
    if (!spine) {
        return;
    }
    if (auto dir = attr(spine, "page-progression-direction")) {
        std::string v = trimmed(*dir);
        if (v != "ltr" && v != "rtl" && v != "default") {
            add(rules::SpineAttribute, lineOf(spine),
                "page-progression-direction \"" + v + "\" must be ltr, rtl or default");
        }
    }
    size_t itemrefs = 0, linear = 0;
    for (xmlNodePtr n : childElements(spine)) {
        if (localName(n) != "itemref") {
            continue;
        }
        ++itemrefs;
        linear += trimmed(attr(n, "linear").value_or("yes")) != "no";
        auto idref = attr(n, "idref");
        auto it = idref ? pkg_.byId.find(trimmed(*idref)) : pkg_.byId.end();
        if (it != pkg_.byId.end()) {
            checkItemref(n, it->second);
        }
    }
    // With every document auxiliary, a reader that skips non-linear ones
    // would have nothing to open the book at.
    if (itemrefs > 0 && linear == 0) {
        add(rules::SpineLinear, lineOf(spine),
            "every itemref is linear=\"no\"; at least one must be part of the reading order");
    }
}

void Package3::checkItemref(xmlNodePtr n, size_t index) {
    if (auto linear = attr(n, "linear")) {
        std::string v = trimmed(*linear);
        if (v == "no") {
            pkg_.nonLinear.emplace(index, lineOf(n));
        } else if (v != "yes") {
            add(rules::SpineAttribute, lineOf(n), "linear=\"" + v + "\" must be \"yes\" or \"no\"");
        }
    }
    bool fixed = false;
    auto global = pkg_.globalMeta.find("rendition:layout");
    fixed = global != pkg_.globalMeta.end() && global->second == "pre-paginated";
    std::map<std::string, std::string> groups;
    for (const std::string& p : tokens(attr(n, "properties").value_or(""))) {
        auto known = kItemrefProperties.find(p);
        if (known == kItemrefProperties.end()) {
            if (!checkPrefixed(n, p, "spine property") || p.rfind("rendition:", 0) == 0) {
                add(rules::LayoutItemref, lineOf(n),
                    "\"" + p + "\" is not a spine itemref property");
            }
            continue;
        }
        auto [g, fresh] = groups.emplace(known->second, p);
        if (!fresh) {
            add(rules::LayoutItemref, lineOf(n),
                "\"" + p + "\" contradicts \"" + g->second + "\" on the same itemref");
        }
        if (p == "rendition:layout-pre-paginated") {
            fixed = true;
        } else if (p == "rendition:layout-reflowable") {
            fixed = false;
        }
    }
    if (fixed) {
        pkg_.fixedLayout.insert(index);
    }
}

} // namespace

bool isReservedPrefix(const std::string& prefix) {
    static const std::set<std::string> kReserved = {
        "a11y", "dcterms", "marc", "media", "onix", "rendition", "schema", "xsd", "msv", "prism"};
    return kReserved.count(prefix) > 0;
}

void checkPackage3(Package& pkg, xmlNodePtr root, Report& report) {
    Package3(pkg, report).run(root);
}

} // namespace pagrin
