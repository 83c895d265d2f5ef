// The 3.0 metadata rules: declared prefixes, the package's vocabulary of
// meta properties and link relations, refinements, dates and languages.
#include "base/langtag.h"
#include "base/registry.h"
#include "base/text.h"
#include "checks/package3.h"
#include "checks/resource/package_urls.h"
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
    // Equal lengths keep the index within both strings in the loop below, and they rule out
    // fractions and zone offsets: "2024-01-31T12:00:00+01:00" is longer than the shape's 20
    // characters.
    if (v.size() != shape.size()) {
        return false;
    }
    // In the shape a 'd' stands for any digit, and other characters stand for themselves. Only the
    // form is tested, not the range of a month or an hour.
    for (size_t i = 0; i < v.size(); ++i) {
        bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(v[i])) != 0
                                  : v[i] == shape[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool isDate(const std::string& v) {
    // YYYY, YYYY-MM, YYYY-MM-DD, optionally a time with seconds, fraction and zone.
    const std::string shape = "dddd-dd-ddTdd:dd";
    size_t i = 0;
    // Stops at the end of the value or of the shape, whichever comes first, so i tells how much of
    // the shape was matched.
    for (; i < v.size() && i < shape.size(); ++i) {
        bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(v[i])) != 0
                                  : v[i] == shape[i];
        if (!ok) {
            return false;
        }
    }
    // The lengths at which a year, a month or a day is complete. "2024-05" ends with i at 7 and
    // passes; "2024-5" ends with i at 6 and fails below, as does an empty value with i at 0.
    if (i == 4 || i == 7 || i == 10) {
        return i == v.size();
    }
    // Once a time is begun, it must reach the minutes, 16 characters in all.
    if (i != shape.size()) {
        return false;
    }
    // The tail is checked by its characters alone, not by their order. In "2024-05-31T12:30:00Z"
    // it is ":00Z".
    for (; i < v.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(v[i])) &&
            std::string(":.Z+-").find(v[i]) == std::string::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

// Fills prefixes_, which checkPrefixed consults, so it has to run before any check that looks at
// prefixed names.
void Package3::readPrefixes() {
    // "p1: uri1 p2: uri2"
    std::vector<std::string> t = spaceSeparated(pkg_.prefix);
    for (size_t i = 0; i < t.size(); ++i) {
        // A pair needs a name ending in a colon and a word after it. In "a: uri1 b: uri2" the
        // names are read at positions 0 and 2; a final "b:" without its URI counts as malformed.
        if (t[i].size() > 1 && t[i].back() == ':' && i + 1 < t.size()) {
            std::string prefix = t[i].substr(0, t[i].size() - 1);
            if (prefix == "_") {
                add(rules::MetadataPrefix, pkg_.packageLine,
                    "the prefix \"_\" may not be declared");
            }
            // The name "_" is recorded although it was just reported, so that its uses do not also
            // count as undeclared.
            prefixes_.insert(prefix);
            // Steps over the URI; the loop's own increment then reaches the next name.
            ++i;
        } else {
            add(rules::MetadataPrefix, pkg_.packageLine,
                "the prefix attribute is malformed near \"" + t[i] +
                    "\"; write \"name: URI\" pairs");
            // After a broken pair it is unclear which word is a name and which a URI, so reading
            // ends. The pairs before it stay declared.
            return;
        }
    }
}

// True when `name` has a prefix (known or not); says so when it is undeclared.
bool Package3::checkPrefixed(long line, const std::string& name, const char* what) {
    size_t colon = name.find(':');
    // False tells the caller to look the name up in the default vocabulary instead.
    if (colon == std::string::npos) {
        return false;
    }
    std::string prefix = name.substr(0, colon);
    if (!isReservedPrefix(prefix) && !prefixes_.count(prefix)) {
        add(rules::MetadataPrefixUndeclared, line,
            std::string(what) + " \"" + name + "\" uses the prefix \"" + prefix +
                "\", which the package's prefix attribute does not declare");
    }
    // Also true for an undeclared prefix, so the caller does not report the same name a second
    // time as missing from the vocabulary.
    return true;
}

// refines takes a relative URL: "#id" of an element of the package, or a
// publication resource, optionally with the id of one of its elements
// ("chapter.xhtml#p3"). The element's id is checked once the documents are
// parsed.
void Package3::checkRefines(const MetaEntry& meta) {
    const PackageRef* refines = packageRow(pkg_, meta.refinesRow);
    if (!refines) {
        return;
    }
    const std::string& v = refines->url;
    Ref ref = refinedTarget(pkg_, *refines);
    // The reference points into the package document itself, whose ids are already known, so it
    // can be settled here without parsed documents.
    if (ref.kind == RefKind::SameDocument) {
        if (ref.fragment.empty()) {
            add(rules::MetadataRefines, meta.line,
                "refines=\"" + v + "\" must be '#' and the id of the element it refines");
        } else if (!pkg_.elementIds.count(ref.fragment)) {
            add(rules::MetadataRefines, meta.line,
                "refines=\"" + v + "\" names no element of the package; no id \"" + ref.fragment +
                    "\"");
        }
        return;
    }
    if (ref.kind != RefKind::Local) {
        add(rules::MetadataRefines, meta.line,
            "refines=\"" + v +
                "\" must be a relative URL: '#' and the id of an element of the package, or a "
                "file of the book");
        return;
    }
    auto target = pkg_.byPath.find(ref.path);
    // An id written without its '#', such as "creator", resolves as a file path and ends up here.
    // If the package has an element of that id, the message suggests "#creator".
    if (target == pkg_.byPath.end()) {
        // The URL still names what it describes, relative to the package
        // document; nothing requires that to be a resource of the book.
        std::string hint = pkg_.elementIds.count(v)
                               ? "; to refine the element of that id, write refines=\"#" + v + "\""
                               : "";
        add(rules::MetadataRefinesUnlisted, meta.line,
            "refines=\"" + v + "\": \"" + ref.path + "\" is not in the manifest" + hint);
    } else if (ref.fragment.empty()) {
        // Only a bare file is reported. A listed file with a fragment passes, since whether it has
        // that id cannot be told yet.
        add(rules::MetadataRefinesFile, meta.line,
            "refines=\"" + v + "\" names a file; refine its manifest item (\"#" +
                pkg_.items[target->second].id + "\") instead");
    }
}

void Package3::checkMeta(const MetaEntry& meta) {
    if (!meta.propertyForm) {
        // The 2.0 form (name/content) is still allowed for older readers.
        if (!meta.hasName) {
            add(rules::MetadataMeta, meta.line, "<meta> has no property attribute");
        }
        return;
    }
    const std::string& prop = meta.property;
    const std::string& value = meta.value;
    bool refines = meta.refinesRow >= 0;
    // Done before the early returns below, so a wrong refines is reported even when the value or
    // the property is missing.
    checkRefines(meta);
    // Tested ahead of the empty property, so an element lacking both gets one report.
    if (value.empty()) {
        add(rules::MetadataMeta, meta.line, "<meta property=\"" + prop + "\"> has no value");
        return;
    }
    if (prop.empty()) {
        add(rules::MetadataMeta, meta.line, "<meta> has an empty property attribute");
        return;
    }
    // A list of properties cannot be looked up as one name, so the checks that depend on the name
    // are skipped.
    if (!checkSingleProperty(meta, "property", prop)) {
        return;
    }
    checkScheme(meta);
    // Names without a prefix are settled in this block and leave by its return. The chain gives at
    // most one report: a deprecated property that also lacks a required refines is reported only
    // for the latter.
    if (!checkPrefixed(meta.line, prop, "meta property")) {
        const MetaProperty* known = metaProperty(prop);
        if (!known) {
            add(rules::MetadataVocabulary, meta.line,
                "meta property \"" + prop +
                    "\" is not in the package's vocabulary; use a prefix for other "
                    "vocabularies");
        } else if (known->refines == Refinement::Required && !refines) {
            add(rules::MetadataRefinesRequired, meta.line,
                "meta property \"" + prop + "\" must refine another element (refines=\"#id\")");
        } else if (known->deprecated) {
            add(rules::MetadataDeprecated, meta.line,
                "meta property \"" + prop + "\" is deprecated");
        }
        return;
    }
    // Only prefixed names get this far. Those other than dcterms:modified and the rendition: group
    // all go to checkOverlayMeta, whatever their prefix.
    if (prop == "dcterms:modified") {
        checkModified(meta, refines);
    } else if (prop.rfind("rendition:", 0) == 0) {
        checkRenditionMeta(meta, refines);
    } else {
        checkOverlayMeta(meta, refines);
    }
}

void Package3::checkModified(const MetaEntry& meta, bool refines) {
    // A refining entry is reported for that alone; its date form is then not examined.
    if (refines) {
        add(rules::MetadataModified, meta.line, "dcterms:modified must not refine anything");
    } else if (!isModifiedDate(meta.value)) {
        add(rules::MetadataModified, meta.line,
            "dcterms:modified \"" + meta.value + "\" must be written CCYY-MM-DDThh:mm:ssZ");
    }
}

void Package3::checkDublinCore(const MetaEntry& dc) {
    const std::string& name = dc.name;
    const std::string& value = dc.value;
    if (dc.refines) {
        add(rules::MetadataDcRefines, dc.line,
            "dc:" + name + " cannot refine another element; use <meta> to refine it");
    }
    // An empty language is left out because checkMetadata already reports it as empty.
    if (name == "language" && !value.empty() && !isWellFormedLanguageTag(value)) {
        add(rules::MetadataLanguageTag, dc.line,
            "dc:language \"" + value + "\" is not a language tag (such as en, en-GB, zh-Hant)");
    } else if (name == "date") {
        // The insert fails from the second dc:date on, so each later one is reported as repeated
        // and only the first has its form checked. An empty date fails isDate and is reported
        // there.
        if (!globalSeen_.insert("dc:date").second) {
            add(rules::MetadataDateRepeated, dc.line,
                "dc:date appears more than once; the book has one "
                "publication date");
        } else if (!isDate(value)) {
            add(rules::MetadataDateForm, dc.line,
                "dc:date \"" + value + "\" is not a date such as 2024-05-31");
        }
    }
}

// A link's attributes; then where it leads, unless it lacks href or rel. The
// loader looked for a file of the book it names that the manifest does not
// list.
void Package3::checkLink(const MetaEntry& link) {
    checkRefines(link);
    const PackageRef* href = packageRow(pkg_, link.hrefRow);
    const std::string& rel = link.property;
    // Nothing below makes sense without both values, so the link gets this one report besides any
    // about its refines.
    if (href->url.empty() || rel.empty()) {
        add(rules::MetadataLink, link.line, "<link> needs both href and rel");
        return;
    }
    // hasToken looks for a whole word, and the count tells whether others stand beside it.
    // Checking goes on afterwards, so the other words are still looked up.
    if (hasToken(rel, "alternate") && spaceSeparated(rel).size() > 1) {
        add(rules::MetadataLink, link.line,
            "link rel \"alternate\" stands alone; found \"" + rel + "\"");
    }
    // A prefixed word belongs to another vocabulary: checkPrefixed deals with its prefix, and only
    // plain words are looked up as relations.
    for (const std::string& r : spaceSeparated(rel)) {
        if (checkPrefixed(link.line, r, "link rel")) {
            continue;
        }
        const LinkRel* known = linkRel(r);
        if (!known) {
            add(rules::MetadataVocabulary, link.line,
                "link rel \"" + r + "\" is not in the package's vocabulary");
        } else if (known->deprecated) {
            add(rules::MetadataDeprecated, link.line,
                "link rel \"" + r + "\" is deprecated; use rel=\"record\" with its media-type");
        }
    }
    for (const std::string& p : spaceSeparated(link.properties)) {
        // The order matters: linkProperty is asked only about names without a prefix, since
        // prefixed ones lie outside the default vocabulary.
        if (!checkPrefixed(link.line, p, "link property") && !linkProperty(p)) {
            add(rules::MetadataVocabulary, link.line,
                "link property \"" + p + "\" is not in the package's vocabulary");
        }
    }
    for (const std::string& r : spaceSeparated(rel)) {
        const LinkRel* known = linkRel(r);
        const std::optional<std::string>& type = link.mediaType;
        // A relation with no media type in the table makes no demand on the link, and one that is
        // unknown was dealt with in the loop above.
        if (!known || known->mediaType.empty()) {
            continue;
        }
        if (!type) {
            add(rules::MetadataLinkMediaType, link.line,
                "a " + r + " <link> must say its media-type, even when remote");
        } else if (known->mediaType != "*" &&
                   trimmed(*type).rfind(std::string(known->mediaType), 0) != 0) {
            // The table's value is compared as the start of the written type, so a value of
            // "audio/" would accept "audio/mpeg". A value of "*" accepts any type but still
            // requires the attribute.
            add(rules::MetadataLinkMediaType, link.line,
                "a " + r + " <link> names a " + std::string(known->mediaType) +
                    "* resource; media-type=\"" + *type + "\" is not one");
        }
    }
    // An empty hreflang says nothing about the language, as in HTML.
    if (const auto& lang = link.hreflang;
        lang && !lang->empty() && !isWellFormedLanguageTag(*lang)) {
        add(rules::MetadataLanguageTag, link.line,
            "hreflang=\"" + *lang + "\" is not a language tag (such as en, en-GB)");
    }
    // Reached even after reports about rel, properties or language, since where the link leads
    // does not depend on them.
    checkLinkTarget(link, *href);
}

void Package3::checkLinkTarget(const MetaEntry& link, const PackageRef& href) {
    // The target was resolved beforehand and is only sorted by kind here; unlike refines, it is
    // not resolved again.
    const Ref& ref = href.target;
    if (ref.kind == RefKind::Remote) {
        checkRemoteLink(pkg_, href, report_);
    } else if (ref.kind == RefKind::OtherUri) {
        checkPackageUrlScheme(pkg_, ref, link.line, "<link href=\"" + href.url + "\">", report_);
    } else if (ref.kind != RefKind::Local) {
        // Takes the remaining kinds, among them a link into the package document itself, which is
        // neither a file of the book nor a remote resource.
        add(rules::MetadataLink, link.line,
            "<link href=\"" + href.url +
                "\"> must name a file of the "
                "book or a remote resource");
    } else if (!link.mediaType) {
        add(rules::MetadataLinkMediaType, link.line,
            "<link href=\"" + href.url + "\"> names a file of the book, so it needs a media-type");
    }
}

// property and scheme take one property each; a list is not a property.
bool Package3::checkSingleProperty(const MetaEntry& meta, const char* attribute,
                                   const std::string& value) {
    std::vector<std::string> names = spaceSeparated(value);
    // No name at all also passes, so blank values are left to the caller.
    if (names.size() <= 1) {
        return true;
    }
    add(rules::MetadataPropertyForm, meta.line,
        std::string("<meta ") + attribute + "=\"" + value + "\"> lists " +
            std::to_string(names.size()) + " properties; it takes exactly one");
    return false;
}

// scheme has no default vocabulary, so it names a property by its prefix.
void Package3::checkScheme(const MetaEntry& meta) {
    if (!meta.scheme) {
        return;
    }
    std::string v = trimmed(*meta.scheme);
    // A list is reported by the first call, and the || then skips the second, so it gets one
    // report. A blank scheme passes the first, has no prefix for the second, and is reported
    // below.
    if (!checkSingleProperty(meta, "scheme", v) || checkPrefixed(meta.line, v, "scheme")) {
        return;
    }
    add(rules::MetadataVocabulary, meta.line,
        "scheme=\"" + v +
            "\" has no prefix; a scheme names a property of a vocabulary by its prefix, such as "
            "onix:codelist5");
}

// xml:lang may sit on any element of the package; empty says "unknown".
void Package3::checkLanguages() {
    for (const WrittenLang& lang : pkg_.langs) {
        // Each written attribute is judged on its own, so the same wrong tag on two elements is
        // reported twice, at its own line each time.
        if (!lang.value.empty() && !isWellFormedLanguageTag(lang.value)) {
            add(rules::MetadataLanguageTag, lang.line,
                "<" + lang.element + " xml:lang=\"" + lang.value +
                    "\">: not a language tag (such as en, en-GB, zh-Hant)");
        }
    }
}

} // namespace pagrin
