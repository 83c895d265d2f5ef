// The 3.0 metadata rules: declared prefixes, the package's vocabulary of
// meta properties and link relations, refinements, dates and languages.
#include "base/registry.h"
#include "base/text.h"
#include "checks/resource/package_urls.h"
#include "load/package3.h"
#include "model/documents.h"
#include "model/schema/package_vocabularies.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace pagrin {

namespace {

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

bool isSubtag(std::string_view sub, size_t min, size_t max, bool letters, bool digits) {
    if (sub.size() < min || sub.size() > max) {
        return false;
    }
    return std::all_of(sub.begin(), sub.end(), [&](char c) {
        auto u = static_cast<unsigned char>(c);
        return (letters && std::isalpha(u)) || (digits && std::isdigit(u));
    });
}

bool isAlpha(std::string_view s, size_t min, size_t max) {
    return isSubtag(s, min, max, true, false);
}

bool isAlnum(std::string_view s, size_t min, size_t max) {
    return isSubtag(s, min, max, true, true);
}

// From position `i`: "x" and one or more subtags of one to eight letters or digits.
bool isPrivateUse(const std::vector<std::string>& parts, size_t i) {
    if (i + 1 >= parts.size() || asciiLower(parts[i]) != "x") {
        return false;
    }
    return std::all_of(parts.begin() + static_cast<long>(i) + 1, parts.end(),
                       [](const std::string& p) { return isAlnum(p, 1, 8); });
}

// Well-formed as a BCP 47 language tag (RFC 5646 2.1): language with up to
// three extlangs, script, region, variants, extensions, private use, or one
// of the irregular grandfathered tags the grammar cannot express.
bool isLanguageTag(const std::string& tag) {
    static const std::set<std::string> kIrregular = {
        "en-gb-oed", "i-ami", "i-bnn",     "i-default", "i-enochian", "i-hak",
        "i-klingon", "i-lux", "i-mingo",   "i-navajo",  "i-pwn",      "i-tao",
        "i-tay",     "i-tsu", "sgn-be-fr", "sgn-be-nl", "sgn-ch-de"};
    if (kIrregular.count(asciiLower(tag))) {
        return true;
    }
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t end = tag.find('-', start);
        parts.push_back(tag.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    size_t i = 0, n = parts.size();
    if (isPrivateUse(parts, 0)) {
        return true;
    }
    if (isAlpha(parts[0], 2, 3)) {
        for (i = 1; i < n && i < 4 && isAlpha(parts[i], 3, 3); ++i) {
        }
    } else if (isAlpha(parts[0], 4, 8)) {
        i = 1;
    } else {
        return false;
    }
    i += i < n && isAlpha(parts[i], 4, 4);
    i += i < n && (isAlpha(parts[i], 2, 2) || isSubtag(parts[i], 3, 3, false, true));
    while (i < n &&
           (isAlnum(parts[i], 5, 8) ||
            (parts[i].size() == 4 && std::isdigit(static_cast<unsigned char>(parts[i][0])) &&
             isAlnum(parts[i], 4, 4)))) {
        ++i;
    }
    while (i + 1 < n && isAlnum(parts[i], 1, 1) && asciiLower(parts[i]) != "x" &&
           isAlnum(parts[i + 1], 2, 8)) {
        for (i += 2; i < n && isAlnum(parts[i], 2, 8); ++i) {
        }
    }
    return i == n || isPrivateUse(parts, i);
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
        // The URL still names what it describes, relative to the package
        // document; nothing requires that to be a resource of the book.
        std::string hint =
            ids_.count(v) ? "; to refine the element of that id, write refines=\"#" + v + "\"" : "";
        add(rules::MetadataRefinesUnlisted, lineOf(n),
            "refines=\"" + v + "\": \"" + ref.path + "\" is not in the manifest" + hint);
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
    if (!checkSingleProperty(n, "property", prop)) {
        return;
    }
    checkScheme(n);
    if (!checkPrefixed(lineOf(n), prop, "meta property")) {
        const MetaProperty* known = metaProperty(prop);
        if (!known) {
            add(rules::MetadataVocabulary, lineOf(n),
                "meta property \"" + prop +
                    "\" is not in the package's vocabulary; use a prefix for other "
                    "vocabularies");
        } else if (known->refines == Refinement::Required && !refines) {
            add(rules::MetadataRefinesRequired, lineOf(n),
                "meta property \"" + prop + "\" must refine another element (refines=\"#id\")");
        } else if (known->deprecated) {
            add(rules::MetadataDeprecated, lineOf(n),
                "meta property \"" + prop + "\" is deprecated");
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
        if (checkPrefixed(lineOf(n), r, "link rel")) {
            continue;
        }
        const LinkRel* known = linkRel(r);
        if (!known) {
            add(rules::MetadataVocabulary, lineOf(n),
                "link rel \"" + r + "\" is not in the package's vocabulary");
        } else if (known->deprecated) {
            add(rules::MetadataDeprecated, lineOf(n),
                "link rel \"" + r + "\" is deprecated; use rel=\"record\" with its media-type");
        }
    }
    for (const std::string& p : spaceSeparated(attr(n, "properties").value_or(""))) {
        if (!checkPrefixed(lineOf(n), p, "link property") && !linkProperty(p)) {
            add(rules::MetadataVocabulary, lineOf(n),
                "link property \"" + p + "\" is not in the package's vocabulary");
        }
    }
    for (const std::string& r : spaceSeparated(rel)) {
        const LinkRel* known = linkRel(r);
        auto type = attr(n, "media-type");
        if (!known || known->mediaType.empty()) {
            continue;
        }
        if (!type) {
            add(rules::MetadataLinkMediaType, lineOf(n),
                "a " + r + " <link> must say its media-type, even when remote");
        } else if (known->mediaType != "*" &&
                   trimmed(*type).rfind(std::string(known->mediaType), 0) != 0) {
            add(rules::MetadataLinkMediaType, lineOf(n),
                "a " + r + " <link> names a " + std::string(known->mediaType) +
                    "* resource; media-type=\"" + *type + "\" is not one");
        }
    }
    // An empty hreflang says nothing about the language, as in HTML.
    if (auto lang = attr(n, "hreflang"); lang && !lang->empty() && !isLanguageTag(*lang)) {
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

// property and scheme take one property each; a list is not a property.
bool Package3::checkSingleProperty(xmlNodePtr n, const char* attribute, const std::string& value) {
    std::vector<std::string> names = spaceSeparated(value);
    if (names.size() <= 1) {
        return true;
    }
    add(rules::MetadataPropertyForm, lineOf(n),
        std::string("<meta ") + attribute + "=\"" + value + "\"> lists " +
            std::to_string(names.size()) + " properties; it takes exactly one");
    return false;
}

// scheme has no default vocabulary, so it names a property by its prefix.
void Package3::checkScheme(xmlNodePtr n) {
    auto scheme = attr(n, "scheme");
    if (!scheme) {
        return;
    }
    std::string v = trimmed(*scheme);
    if (!checkSingleProperty(n, "scheme", v) || checkPrefixed(lineOf(n), v, "scheme")) {
        return;
    }
    add(rules::MetadataVocabulary, lineOf(n),
        "scheme=\"" + v +
            "\" has no prefix; a scheme names a property of a vocabulary by its prefix, such as "
            "onix:codelist5");
}

// xml:lang may sit on any element of the package; empty says "unknown".
void Package3::checkLanguages(xmlNodePtr root) {
    forEachElement(root, [&](xmlNodePtr n) {
        auto lang = attrNs(n, kXmlNs, "lang");
        if (lang && !lang->empty() && !isLanguageTag(*lang)) {
            add(rules::MetadataLanguageTag, lineOf(n),
                "<" + localName(n) + " xml:lang=\"" + *lang +
                    "\">: not a language tag (such as en, en-GB, zh-Hant)");
        }
    });
}

} // namespace pagrin
