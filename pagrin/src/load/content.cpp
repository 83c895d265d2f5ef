#include "load/content.h"
#include "base/limits.h"
#include "checks/accessibility/accessibility.h"
#include "checks/content3.h"
#include "model/documents.h"
#include "base/registry.h"
#include "checks/resource/resources.h"

#include <cctype>
#include <map>
#include <set>

namespace pagrin {

namespace {

using Parsed = ParsedDoc;

// Whether an SVG picture's text may reference another file or run a script.
// Namespace names are http URLs too, and url(#gradient) and data: images are
// everywhere: only a reference to something else counts. A cover can be
// megabytes of embedded JPEG, so the others are not parsed.
bool svgMayReference(const std::string& svg) {
    for (const char* hint : {"file:", "@import", "<script", ":script", "font-face-uri", "<use",
                             ":use", "xml-stylesheet"}) {
        if (svg.find(hint) != std::string::npos) {
            return true;
        }
    }
    for (const char* opener : {"href", "url("}) {
        for (size_t at = svg.find(opener); at != std::string::npos; at = svg.find(opener, at + 1)) {
            size_t k = at + std::string(opener).size();
            while (k < svg.size() && std::string(" \t\r\n='\"").find(svg[k]) != std::string::npos) {
                ++k;
            }
            if (k < svg.size() && svg[k] != '#' && svg.compare(k, 5, "data:") != 0) {
                return true;
            }
        }
    }
    for (size_t at = svg.find(" on"); at != std::string::npos; at = svg.find(" on", at + 3)) {
        size_t k = at + 3;
        while (k < svg.size() && std::isalpha(static_cast<unsigned char>(svg[k]))) {
            ++k;
        }
        if (k > at + 3 && k < svg.size() && svg[k] == '=') {
            return true;
        }
    }
    return false;
}

class Checker {
public:
    Checker(const Package& pkg, Report& report) : pkg_(pkg), report_(report) {
        std::string dir = dirName(pkg.argPath);
        shownPrefix_ = dir == "." ? "" : dir + "/";
    }

    void run();

private:
    std::string shown(const Item& item) const { return shownPrefix_ + item.path; }
    void parseAll();
    bool parse(size_t index, Parsed& parsed);
    bool parseXml(const Item& item, XmlDoc& doc);
    void collectIds(const Item& item, Parsed& parsed);
    // The parsed document of an item: a page, or an SVG picture parsed on
    // first use; null when it is not XML or not well-formed.
    const Parsed* document(size_t index);
    void checkElementRefs();
    void checkReferences(const Item& item, const Parsed& parsed);
    void checkRef(const Item& item, const Parsed& parsed, const DocRef& ref);
    void checkNcx(const Item& item, const Parsed& parsed);
    void noteCompatibility(const Item& item, xmlNodePtr n, const std::string& name);
    void reportCompatibility();
    void checkNav(const Item& item, const Parsed& parsed);

    const Package& pkg_;
    Report& report_;
    std::string shownPrefix_;
    ParsedDocs parsed_;
    ParsedDocs pictures_; // SVG outside the spine, parsed when pointed into
    ParsedDocs overlays_; // media overlays of an EPUB 3 book
    std::set<size_t> inSpine_;
    // Valid constructs that older validators reject: said once per book.
    bool scriptWarned_ = false;
    std::set<std::string> hgroupFiles_;
    std::pair<std::string, long> hgroupFirst_;
};

void Checker::run() {
    inSpine_.insert(pkg_.spine.begin(), pkg_.spine.end());
    parseAll();
    checkElementRefs();
    for (auto& [index, parsed] : parsed_) {
        const Item& item = pkg_.items[index];
        if (item.mediaType == "application/xhtml+xml" || item.mediaType == "image/svg+xml" ||
            item.mediaType == "text/x-oeb1-document") {
            checkReferences(item, parsed);
        }
    }
    std::vector<size_t> pictures;
    for (const auto& entry : pictures_) {
        pictures.push_back(entry.first);
    }
    for (size_t index : pictures) {
        if (const Parsed* picture = document(index)) {
            checkReferences(pkg_.items[index], *picture);
        }
    }
    reportCompatibility();
    if (pkg_.major == 3 && !pkg_.legacy) {
        checkContent3(pkg_, parsed_, overlays_, report_);
    }
    std::map<size_t, xmlNodePtr> roots;
    for (const ParsedDocs* docs : {&parsed_, &pictures_}) {
        for (const auto& [index, parsed] : *docs) {
            if (parsed.doc.ok()) {
                roots.emplace(index, parsed.doc.root());
            }
        }
    }
    checkResources(pkg_, roots, report_);
    if (!pkg_.tocId.empty()) {
        size_t index = pkg_.byId.at(pkg_.tocId);
        auto it = parsed_.find(index);
        if (it != parsed_.end()) {
            checkNcx(pkg_.items[index], it->second);
        }
    }
    if (pkg_.navItem >= 0) {
        auto it = parsed_.find(static_cast<size_t>(pkg_.navItem));
        if (it != parsed_.end()) {
            checkNav(pkg_.items[it->first], it->second);
        }
    }
    // Last, so that a book full of accessibility findings lists the
    // faults that stop it first.
    checkAccessibility(pkg_, parsed_, report_);
}

void Checker::parseAll() {
    bool epub3 = pkg_.major == 3 && !pkg_.legacy;
    for (size_t i = 0; i < pkg_.items.size(); ++i) {
        const Item& item = pkg_.items[i];
        if (epub3 && item.usable && item.whole && item.mediaType == "application/smil+xml") {
            Parsed overlay;
            if (parseXml(item, overlay.doc)) {
                overlays_.emplace(i, std::move(overlay));
            }
            continue;
        }
        if (!item.usable || !isXmlMediaType(item.mediaType)) {
            continue;
        }
        // SVG pictures can be megabytes of path data; they are parsed only
        // when they may reference or run something, or when something
        // points into them (see document()).
        if (item.mediaType == "image/svg+xml" && !inSpine_.count(i)) {
            if (svgMayReference(item.data) || hasToken(item.properties, "scripted") ||
                hasToken(item.properties, "remote-resources")) {
                document(i);
            }
            continue;
        }
        Parsed parsed;
        if (parse(i, parsed)) {
            parsed_.emplace(i, std::move(parsed));
        }
    }
}

bool Checker::parse(size_t index, Parsed& parsed) {
    const Item& item = pkg_.items[index];
    if (!parseXml(item, parsed.doc)) {
        return false;
    }
    collectIds(item, parsed);
    return true;
}

bool Checker::parseXml(const Item& item, XmlDoc& doc) {
    doc = XmlDoc::parse(item.data);
    if (!doc.ok()) {
        reportParseFailure(report_, shown(item), doc, rules::XmlNotWellFormed, "not checked: ");
        return false;
    }
    return true;
}

const Parsed* Checker::document(size_t index) {
    if (auto it = parsed_.find(index); it != parsed_.end()) {
        return &it->second;
    }
    const Item& item = pkg_.items[index];
    if (item.mediaType != "image/svg+xml" || !item.usable || !item.whole) {
        return nullptr;
    }
    auto [it, fresh] = pictures_.try_emplace(index);
    if (fresh && !parse(index, it->second)) {
        it->second.doc = XmlDoc();
    }
    return it->second.doc.ok() ? &it->second : nullptr;
}

void Checker::collectIds(const Item& item, Parsed& parsed) {
    bool ncx = item.mediaType == "application/x-dtbncx+xml";
    std::set<std::string> idsSeen; // <a name> may repeat its own id
    forEachElement(parsed.doc.root(), [&](xmlNodePtr n) {
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            std::string name = reinterpret_cast<const char*>(a->name);
            bool isId = (name == "id" && !a->ns) ||
                        (name == "id" && a->ns && a->ns->href &&
                         std::string(reinterpret_cast<const char*>(a->ns->href)) == kXmlNs);
            bool isAnchorName =
                name == "name" && !a->ns && localName(n) == "a" && nsOf(n) == kXhtmlNs;
            if (!isId && !isAnchorName) {
                continue;
            }
            xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
            std::string value = raw ? trimmed(reinterpret_cast<const char*>(raw)) : "";
            xmlFree(raw);
            if (ncx && isId && !isNcName(value)) {
                report_.add(rules::NavNcxId, shown(item), lineOf(n),
                            "id \"" + value +
                                "\" is not a valid XML name (letters, digits, '-', '_', "
                                "'.'; no colons)");
            }
            parsed.ids.insert(value);
            if (isId && !idsSeen.insert(value).second) {
                report_.add(ncx ? rules::NavNcxId : rules::XmlIdRepeated, shown(item), lineOf(n),
                            "id \"" + value + "\" is used more than once");
            }
        }
    });
}

// Package elements that name an element of a document ("chapter.xhtml#p3").
void Checker::checkElementRefs() {
    for (const ElementRef& ref : pkg_.elementRefs) {
        const Parsed* doc = document(ref.item);
        if (doc && isElementFragment(ref.fragment) && !doc->ids.count(ref.fragment)) {
            report_.add(rules::MetadataRefines, pkg_.argPath, ref.line,
                        ref.attribute + ": \"" + pkg_.items[ref.item].path + "\" has no id \"" +
                            ref.fragment + "\"");
        }
    }
}

void Checker::checkReferences(const Item& item, const Parsed& parsed) {
    forEachElement(parsed.doc.root(), [&](xmlNodePtr n) {
        if (nsOf(n) == kXhtmlNs) {
            noteCompatibility(item, n, localName(n));
        }
    });
    for (const DocRef& ref : referencesOf(parsed.doc.root())) {
        if (ref.needsFragment && pkg_.major == 3 && ref.url.find('#') == std::string::npos) {
            report_.add(rules::MarkupSvgUse, shown(item), lineOf(ref.node),
                        ref.where + " \"" + ref.url +
                            "\" must point to an element: add #id of the element to draw");
        }
        checkRef(item, parsed, ref);
    }
}

void Checker::noteCompatibility(const Item& item, xmlNodePtr n, const std::string& name) {
    if (name == "script" && pkg_.major == 2 && !scriptWarned_) {
        scriptWarned_ = true;
        report_.add(rules::MarkupEpub2Script, shown(item), lineOf(n),
                    "<script> in an OPF 2.0 book: EPUB 2 readers ignore scripts and "
                    "epubcheck 4.x reports them as errors");
    }
    if (name == "p" && n->parent && localName(n->parent) == "hgroup" &&
        nsOf(n->parent) == kXhtmlNs) {
        if (hgroupFiles_.insert(item.path).second && hgroupFiles_.size() == 1) {
            hgroupFirst_ = {shown(item), lineOf(n)};
        }
    }
}

void Checker::reportCompatibility() {
    if (!hgroupFiles_.empty()) {
        size_t more = hgroupFiles_.size() - 1;
        std::string others = more ? " (and in " + std::to_string(more) + " more files)" : "";
        report_.add(rules::MarkupHgroup, hgroupFirst_.first, hgroupFirst_.second,
                    "<p> inside <hgroup>" + others +
                        " is valid HTML since 2022, but epubcheck 4.x still reports it as an "
                        "error");
    }
}

void Checker::checkRef(const Item& item, const Parsed& parsed, const DocRef& docRef) {
    const std::string& value = docRef.url;
    xmlNodePtr node = docRef.node;
    bool hyperlink = docRef.use == RefUse::Hyperlink || docRef.use == RefUse::Exempt;
    Ref ref = resolveRef(folderOf(item.path), value);
    std::string where = docRef.where + " reference \"" + value + "\"";
    switch (ref.kind) {
    case RefKind::OtherUri:
        return;
    case RefKind::BadRemote:
        if (!hyperlink) {
            report_.add(rules::RefBadUrl, shown(item), lineOf(node),
                        where + " is no web address (http://host/...) and no file of the book");
        }
        return;
    case RefKind::Remote:
        if (!hyperlink) {
            if (remoteItem(pkg_, value) < 0) {
                report_.add(rules::RefRemoteUndeclared, shown(item), lineOf(node),
                            where + " loads a remote resource that is not declared in the "
                                    "manifest; include the file in the book instead");
            }
        }
        return;
    case RefKind::Absolute:
    case RefKind::Escapes:
        report_.add(rules::RefOutside, shown(item), lineOf(node),
                    where + " leads outside the package folder");
        return;
    case RefKind::SameDocument:
        if (!ref.fragment.empty() && isElementFragment(ref.fragment) &&
            !parsed.ids.count(ref.fragment)) {
            report_.add(rules::RefFragment, shown(item), lineOf(node),
                        where + ": this file has no id \"" + ref.fragment + "\"");
        }
        return;
    case RefKind::Local:
        break;
    }
    if (ref.path == pkg_.name && ref.fragment.rfind("epubcfi(", 0) == 0) {
        return; // a position in the book, counted from its package document
    }
    auto target = pkg_.byPath.find(ref.path);
    if (target == pkg_.byPath.end()) {
        report_.add(rules::RefNotInManifest, shown(item), lineOf(node),
                    where + ": \"" + ref.path +
                        "\" is not in the manifest, so it would be missing from the book");
        return;
    }
    if (ref.fragment.empty() || !isElementFragment(ref.fragment)) {
        return;
    }
    const Parsed* other = document(target->second);
    if (other && !other->ids.count(ref.fragment)) {
        report_.add(rules::RefFragment, shown(item), lineOf(node),
                    where + ": \"" + ref.path + "\" has no id \"" + ref.fragment + "\"");
    }
}

void Checker::checkNcx(const Item& item, const Parsed& parsed) {
    xmlNodePtr root = parsed.doc.root();
    if (!isElement(root, kNcxNs, "ncx")) {
        report_.add(rules::NavNcxRoot, shown(item), lineOf(root),
                    "the table of contents must have an <ncx> root element in the namespace " +
                        std::string(kNcxNs));
        return;
    }
    forEachElement(root, [&](xmlNodePtr n) {
        if (nsOf(n) != kNcxNs) {
            return;
        }
        std::string name = localName(n);
        if (name == "meta" && attr(n, "name").value_or("") == "dtb:uid") {
            std::string uid = trimmed(attr(n, "content").value_or(""));
            if (!pkg_.uniqueIdentifier.empty() && uid != pkg_.uniqueIdentifier) {
                report_.add(rules::NavNcxUid, shown(item), lineOf(n),
                            "dtb:uid \"" + uid + "\" differs from the package's identifier \"" +
                                pkg_.uniqueIdentifier + "\"");
            }
        } else if (name == "pageTarget") {
            std::string type = trimmed(attr(n, "type").value_or(""));
            if (type != "front" && type != "normal" && type != "special") {
                report_.add(rules::NavNcxPageTarget, shown(item), lineOf(n),
                            "pageTarget type \"" + type +
                                "\" must be \"front\", \"normal\" or \"special\"");
            }
        } else if (name == "content") {
            std::string src = attr(n, "src").value_or("");
            Ref ref = resolveRef(folderOf(item.path), src);
            if (ref.kind != RefKind::Local) {
                report_.add(rules::NavNcxTarget, shown(item), lineOf(n),
                            "<content src=\"" + src + "\"> must point to a file of the book");
                return;
            }
            auto target = pkg_.byPath.find(ref.path);
            if (target == pkg_.byPath.end()) {
                report_.add(rules::NavNcxTarget, shown(item), lineOf(n),
                            "<content src=\"" + src + "\">: \"" + ref.path +
                                "\" is not in the manifest");
                return;
            }
            const Item& to = pkg_.items[target->second];
            if (!isContentDocument(to.mediaType)) {
                report_.add(rules::NavNcxTarget, shown(item), lineOf(n),
                            "<content src=\"" + src + "\"> points to a " + to.mediaType +
                                " file; entries must point to XHTML");
                return;
            }
            auto other = parsed_.find(target->second);
            if (!ref.fragment.empty() && other != parsed_.end() &&
                !other->second.ids.count(ref.fragment)) {
                report_.add(rules::NavNcxTarget, shown(item), lineOf(n),
                            "<content src=\"" + src + "\">: \"" + ref.path + "\" has no id \"" +
                                ref.fragment + "\"");
            }
        }
    });
}

void Checker::checkNav(const Item& item, const Parsed& parsed) {
    bool found = false;
    forEachElement(parsed.doc.root(), [&](xmlNodePtr n) {
        if (isElement(n, kXhtmlNs, "nav") &&
            hasToken(attrNs(n, kOpsNs, "type").value_or(""), "toc")) {
            found = true;
        }
    });
    if (!found) {
        report_.add(rules::NavCount, shown(item), 0,
                    "the navigation document has no <nav epub:type=\"toc\">");
    }
}

} // namespace

void checkContent(const Package& pkg, Report& report) {
    Checker(pkg, report).run();
}

} // namespace pagrin
