// The 3.0 metadata rules: declared prefixes, the package's vocabulary of
// meta properties and link relations, refinements, dates and languages.
#include "base/registry.h"
#include "base/text.h"
#include "checks/resource/package_urls.h"
#include "load/package3.h"
#include "model/documents.h"

#include <map>

namespace pagrin {

namespace {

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

} // namespace

void Package3::readPrefixes(xmlNodePtr root) {
    // "p1: uri1 p2: uri2"
    std::vector<std::string> t = spaceSeparated(attr(root, "prefix").value_or(""));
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
bool Package3::checkPrefixed(long line, const std::string& name, const char* what) {
    size_t colon = name.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string prefix = name.substr(0, colon);
    if (!isReservedPrefix(prefix) && !prefixes_.count(prefix)) {
        add(rules::MetadataPrefixUndeclared, line,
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
    const PackageRef* refines = refOf(n, RefContext::PackageRefines);
    if (!refines) {
        return;
    }
    const std::string& v = refines->url;
    Ref ref = refines->target;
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
    bool refines = refOf(n, RefContext::PackageRefines) != nullptr;
    checkRefines(n);
    if (value.empty()) {
        add(rules::MetadataMeta, lineOf(n), "<meta property=\"" + prop + "\"> has no value");
        return;
    }
    if (prop.empty()) {
        add(rules::MetadataMeta, lineOf(n), "<meta> has an empty property attribute");
        return;
    }
    if (!checkPrefixed(lineOf(n), prop, "meta property")) {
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
    if (prop == "dcterms:modified") {
        checkModified(n, value, refines);
    } else if (prop.rfind("rendition:", 0) == 0) {
        checkRenditionMeta(n, prop, value, refines);
    } else {
        checkOverlayMeta(n, prop, value, refines);
    }
}

void Package3::checkModified(xmlNodePtr n, const std::string& value, bool refines) {
    if (refines) {
        add(rules::MetadataModified, lineOf(n), "dcterms:modified must not refine anything");
    } else if (!isModifiedDate(value)) {
        add(rules::MetadataModified, lineOf(n),
            "dcterms:modified \"" + value + "\" must be written CCYY-MM-DDThh:mm:ssZ");
    }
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

// True when the link names a file of the book that the manifest does not
// list; the loader then looks for the file.
bool Package3::checkLink(xmlNodePtr n) {
    checkRefines(n);
    const PackageRef* link = refOf(n, RefContext::PackageLink);
    if (!link) {
        return false; // not of the package's namespace
    }
    const std::string& href = link->url;
    std::string rel = trimmed(attr(n, "rel").value_or(""));
    if (href.empty() || rel.empty()) {
        add(rules::MetadataLink, lineOf(n), "<link> needs both href and rel");
        return false;
    }
    if (hasToken(rel, "alternate") && spaceSeparated(rel).size() > 1) {
        add(rules::MetadataLink, lineOf(n),
            "link rel \"alternate\" stands alone; found \"" + rel + "\"");
    }
    for (const std::string& r : spaceSeparated(rel)) {
        if (!checkPrefixed(lineOf(n), r, "link rel") && !kLinkRels.count(r)) {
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
    const Ref& ref = link->target;
    if (ref.kind == RefKind::Remote) {
        checkRemoteLink(pkg_, *link, report_);
        return false;
    }
    if (ref.kind == RefKind::OtherUri) {
        checkPackageUrlScheme(pkg_, ref, lineOf(n), "<link href=\"" + href + "\">", report_);
        return false;
    }
    if (ref.kind != RefKind::Local) {
        add(rules::MetadataLink, lineOf(n),
            "<link href=\"" + href +
                "\"> must name a file of the "
                "book or a remote resource");
        return false;
    }
    if (!attr(n, "media-type")) {
        add(rules::MetadataLinkMediaType, lineOf(n),
            "<link href=\"" + href + "\"> names a file of the book, so it needs a media-type");
    }
    return !pkg_.byPath.count(ref.path);
}

} // namespace pagrin
