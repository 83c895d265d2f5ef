/*
 * Parses the XML items of a book and checks that what they refer to exists. parseAll must run
 * first: it stores the documents that parse, together with their ids, in parsed_, and the later
 * steps read links, the NCX and the navigation document from there. Links are resolved against the
 * manifest and then against the ids of the target, which is why parsing is finished before the
 * first link is followed. Remarks on compatibility are gathered during the link walk and reported
 * after it.
 */
#include "content.h"
#include "content3.h"
#include "documents.h"
#include "resources.h"

#include <cctype>
#include <map>
#include <set>

namespace pagrin {

namespace {

using Parsed = ParsedDoc;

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
    void checkReferences(const Item& item, const Parsed& parsed);
    void checkRef(const Item& item, const Parsed& parsed, xmlNodePtr node, const std::string& value,
                  bool hyperlink);
    void checkNcx(const Item& item, const Parsed& parsed);
    void noteCompatibility(const Item& item, xmlNodePtr n, const std::string& name);
    void reportCompatibility();
    void checkNav(const Item& item, const Parsed& parsed);

    const Package& pkg_;
    Report& report_;
    std::string shownPrefix_;
    // Filled by parseAll and keyed by item index. Items that were skipped or failed to parse are
    // absent, so a lookup must allow for a miss.
    ParsedDocs parsed_;
    std::set<size_t> inSpine_;
    // Valid constructs that older validators reject: said once per book.
    bool scriptWarned_ = false;
    std::set<std::string> hgroupFiles_;
    // The shown path and line of the first case found; it has a meaning only when hgroupFiles_ is
    // not empty.
    std::pair<std::string, long> hgroupFirst_;
};

void Checker::run() {
    // parseAll asks inSpine_ which SVG items are pages, so the set must be filled before that
    // call.
    inSpine_.insert(pkg_.spine.begin(), pkg_.spine.end());
    parseAll();
    for (auto& [index, parsed] : parsed_) {
        const Item& item = pkg_.items[index];
        if (item.mediaType == "application/xhtml+xml" || item.mediaType == "image/svg+xml" ||
            item.mediaType == "text/x-oeb1-document") {
            checkReferences(item, parsed);
        }
    }
    reportCompatibility();
    if (pkg_.major == 3 && !pkg_.legacy) {
        checkContent3(pkg_, parsed_, report_);
    }
    // The map holds bare pointers into the trees that parsed_ owns, so they are good only as long
    // as those documents stay in place.
    std::map<size_t, xmlNodePtr> roots;
    for (const auto& [index, parsed] : parsed_) {
        roots.emplace(index, parsed.doc.root());
    }
    checkResources(pkg_, roots, report_);
    // A tocId that is not empty must be a key of byId, since at() throws for an unknown one. An
    // NCX that did not parse is missing from parsed_ and is passed over.
    if (!pkg_.tocId.empty()) {
        size_t index = pkg_.byId.at(pkg_.tocId);
        auto it = parsed_.find(index);
        if (it != parsed_.end()) {
            checkNcx(pkg_.items[index], it->second);
        }
    }
    // A negative navItem means that the package names no navigation document.
    if (pkg_.navItem >= 0) {
        auto it = parsed_.find(static_cast<size_t>(pkg_.navItem));
        if (it != parsed_.end()) {
            checkNav(pkg_.items[it->first], it->second);
        }
    }
}

// Parses the usable XML items and collects the names a fragment can point to. Repeated ids, and
// NCX ids that are no valid XML names, are reported here, while the attributes are at hand.
void Checker::parseAll() {
    for (size_t i = 0; i < pkg_.items.size(); ++i) {
        const Item& item = pkg_.items[i];
        if (!item.usable || !isXmlMediaType(item.mediaType)) {
            continue;
        }
        // SVG pictures can be megabytes of path data and nothing links into
        // them; only SVG that is read as a page (in the spine) is checked.
        if (item.mediaType == "image/svg+xml" && !inSpine_.count(i)) {
            continue;
        }
        Parsed parsed{XmlDoc::parse(item.data), {}};
        if (!parsed.doc.ok()) {
            for (const XmlIssue& issue : parsed.doc.issues()) {
                if (issue.overLimit) {
                    report_.error(Status::Limit, shown(item), issue.line,
                                  "not checked: " + issue.message);
                } else if (issue.fatal) {
                    report_.error(Status::ContentXml, shown(item), issue.line,
                                  "not well-formed XML: " + issue.message);
                }
            }
            // A document that failed is not stored, so its own links are not followed, and links
            // to it are not reported for a missing id.
            continue;
        }
        bool ncx = item.mediaType == "application/x-dtbncx+xml";
        std::set<std::string> idsSeen; // <a name> may repeat its own id
        forEachElement(parsed.doc.root(), [&](xmlNodePtr n) {
            for (xmlAttrPtr a = n->properties; a; a = a->next) {
                std::string name = reinterpret_cast<const char*>(a->name);
                // Both the plain id and xml:id count as ids, but an id in another namespace does
                // not.
                bool isId = (name == "id" && !a->ns) ||
                            (name == "id" && a->ns && a->ns->href &&
                             std::string(reinterpret_cast<const char*>(a->ns->href)) == kXmlNs);
                bool isAnchorName =
                    name == "name" && !a->ns && localName(n) == "a" && nsOf(n) == kXhtmlNs;
                if (!isId && !isAnchorName) {
                    continue;
                }
                // libxml2 returns a copy that the caller must release with xmlFree, so the text is
                // moved into a string first. A null result counts as empty text.
                xmlChar* raw = xmlNodeListGetString(n->doc, a->children, 1);
                std::string value = raw ? trimmed(reinterpret_cast<const char*>(raw)) : "";
                xmlFree(raw);
                if (ncx && isId && !isNcName(value)) {
                    report_.error(Status::Navigation, shown(item), lineOf(n),
                                  "id \"" + value +
                                      "\" is not a valid XML name (letters, digits, '-', '_', "
                                      "'.'; no colons)");
                }
                // Anchor names go into ids as link targets but not into idsSeen. With id="x" and
                // name="x" on one anchor, x is a target and no repeat is reported; a second id="x"
                // is.
                parsed.ids.insert(value);
                if (isId && !idsSeen.insert(value).second) {
                    report_.error(ncx ? Status::Navigation : Status::ContentXml, shown(item),
                                  lineOf(n), "id \"" + value + "\" is used more than once");
                }
            }
        });
        parsed_.emplace(i, std::move(parsed));
    }
}

// Finds the attributes that hold references and tells checkRef whether each is followed or loaded.
// The difference matters for remote addresses: a hyperlink may lead to one freely, while a loaded
// resource must be declared in the manifest.
void Checker::checkReferences(const Item& item, const Parsed& parsed) {
    forEachElement(parsed.doc.root(), [&](xmlNodePtr n) {
        std::string ns = nsOf(n);
        std::string name = localName(n);
        if (ns == kXhtmlNs) {
            noteCompatibility(item, n, name);
            if (name == "a" || name == "area") {
                if (auto v = attr(n, "href")) {
                    checkRef(item, parsed, n, *v, true);
                }
            } else if (name == "link") {
                // Only a stylesheet is loaded into the page; other links
                // (alternate, canonical) are followed like hyperlinks.
                std::string rel = attr(n, "rel").value_or("");
                for (char& c : rel) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                bool loaded = hasToken(rel, "stylesheet");
                if (auto v = attr(n, "href")) {
                    checkRef(item, parsed, n, *v, !loaded);
                }
            } else if (name == "img" || name == "script" || name == "iframe" || name == "embed" ||
                       name == "audio" || name == "video" || name == "source" || name == "track") {
                if (auto v = attr(n, "src")) {
                    checkRef(item, parsed, n, *v, false);
                }
                if (name == "video") {
                    if (auto v = attr(n, "poster")) {
                        checkRef(item, parsed, n, *v, false);
                    }
                }
            } else if (name == "object") {
                if (auto v = attr(n, "data")) {
                    checkRef(item, parsed, n, *v, false);
                }
            }
        } else if (ns == kSvgNs) {
            // xlink:href is preferred when both forms are present, and the plain href is read only
            // in its absence. In SVG an a element is a hyperlink; references on other elements
            // count as loaded.
            auto v = attrNs(n, kXlinkNs, "href");
            if (!v) {
                v = attr(n, "href");
            }
            if (v) {
                checkRef(item, parsed, n, *v, name == "a");
            }
        }
    });
}

void Checker::noteCompatibility(const Item& item, xmlNodePtr n, const std::string& name) {
    if (name == "script" && pkg_.major == 2 && !scriptWarned_) {
        scriptWarned_ = true;
        report_.warning(shown(item), lineOf(n),
                        "<script> in an OPF 2.0 book: EPUB 2 readers ignore scripts and "
                        "epubcheck 4.x reports them as errors");
    }
    if (name == "p" && n->parent && localName(n->parent) == "hgroup" &&
        nsOf(n->parent) == kXhtmlNs) {
        // insert succeeds only for the first case in a file, and the size is 1 only for the first
        // such file, so hgroupFirst_ is set once and later files just add to the count.
        if (hgroupFiles_.insert(item.path).second && hgroupFiles_.size() == 1) {
            hgroupFirst_ = {shown(item), lineOf(n)};
        }
    }
}

void Checker::reportCompatibility() {
    if (!hgroupFiles_.empty()) {
        // The first file is named in the warning itself, so three files read as one place "and in
        // 2 more files".
        size_t more = hgroupFiles_.size() - 1;
        std::string others = more ? " (and in " + std::to_string(more) + " more files)" : "";
        report_.warning(hgroupFirst_.first, hgroupFirst_.second,
                        "<p> inside <hgroup>" + others +
                            " is valid HTML since 2022, but epubcheck 4.x still reports it as an "
                            "error");
    }
}

void Checker::checkRef(const Item& item, const Parsed& parsed, xmlNodePtr node,
                       const std::string& value, bool hyperlink) {
    // Relative references are resolved against the folder of the item that holds them, not the
    // package folder, so the same text can mean different files in different documents. Local
    // references leave the switch and are looked up in the manifest below.
    Ref ref = resolveRef(folderOf(item.path), value);
    std::string where = "<" + localName(node) + "> reference \"" + value + "\"";
    switch (ref.kind) {
    case RefKind::OtherUri:
        return;
    case RefKind::BadRemote:
        if (!hyperlink) {
            report_.error(Status::Reference, shown(item), lineOf(node),
                          where + " is no web address (http://host/...) and no file of the book");
        }
        return;
    case RefKind::Remote:
        if (!hyperlink) {
            bool declared = false;
            for (const Item& other : pkg_.items) {
                // The address is compared as text with the href of the remote items, apart from
                // blanks around it, so another spelling of the same address does not count as
                // declared.
                declared = declared || (other.remote && other.href == trimmed(value));
            }
            if (!declared) {
                report_.error(Status::Reference, shown(item), lineOf(node),
                              where + " loads a remote resource that is not declared in the "
                                      "manifest; include the file in the book instead");
            }
        }
        return;
    case RefKind::Absolute:
    case RefKind::Escapes:
        report_.error(Status::Reference, shown(item), lineOf(node),
                      where + " leads outside the package folder");
        return;
    case RefKind::SameDocument:
        // A fragment that isElementFragment rejects does not name an element, so it is not looked
        // up among the ids.
        if (!ref.fragment.empty() && isElementFragment(ref.fragment) &&
            !parsed.ids.count(ref.fragment)) {
            report_.error(Status::Reference, shown(item), lineOf(node),
                          where + ": this file has no id \"" + ref.fragment + "\"");
        }
        return;
    case RefKind::Local:
        break;
    }
    // This must come before the manifest lookup, which would report a package document that the
    // manifest does not list. With a package named book.opf, "book.opf#epubcfi(/6/4)" ends here,
    // while "book.opf#x" goes on to the lookup.
    if (ref.path == pkg_.name && ref.fragment.rfind("epubcfi(", 0) == 0) {
        return; // a position in the book, counted from its package document
    }
    auto target = pkg_.byPath.find(ref.path);
    if (target == pkg_.byPath.end()) {
        report_.error(Status::Reference, shown(item), lineOf(node),
                      where + ": \"" + ref.path +
                          "\" is not in the manifest, so it would be missing from the book");
        return;
    }
    if (ref.fragment.empty() || !isElementFragment(ref.fragment)) {
        return;
    }
    // Only targets in parsed_ have known ids. A link into an image, or into a document that did
    // not parse, is accepted once its file is found in the manifest.
    auto other = parsed_.find(target->second);
    if (other != parsed_.end() && !other->second.ids.count(ref.fragment)) {
        report_.error(Status::Reference, shown(item), lineOf(node),
                      where + ": \"" + ref.path + "\" has no id \"" + ref.fragment + "\"");
    }
}

void Checker::checkNcx(const Item& item, const Parsed& parsed) {
    xmlNodePtr root = parsed.doc.root();
    // With another root the elements below would not be NCX ones, so this single report replaces
    // the checks that follow.
    if (!isElement(root, kNcxNs, "ncx")) {
        report_.error(Status::Navigation, shown(item), lineOf(root),
                      "the table of contents must have an <ncx> root element in the namespace " +
                          std::string(kNcxNs));
        return;
    }
    forEachElement(root, [&](xmlNodePtr n) {
        // A return inside this lambda ends the work on one element only; the walk goes on with the
        // next.
        if (nsOf(n) != kNcxNs) {
            return;
        }
        std::string name = localName(n);
        if (name == "meta" && attr(n, "name").value_or("") == "dtb:uid") {
            std::string uid = trimmed(attr(n, "content").value_or(""));
            // A package without an identifier gives nothing to compare with, so the uid is then
            // left alone.
            if (!pkg_.uniqueIdentifier.empty() && uid != pkg_.uniqueIdentifier) {
                report_.error(Status::Navigation, shown(item), lineOf(n),
                              "dtb:uid \"" + uid + "\" differs from the package's identifier \"" +
                                  pkg_.uniqueIdentifier + "\"");
            }
        } else if (name == "pageTarget") {
            std::string type = trimmed(attr(n, "type").value_or(""));
            if (type != "front" && type != "normal" && type != "special") {
                report_.error(Status::Navigation, shown(item), lineOf(n),
                              "pageTarget type \"" + type +
                                  "\" must be \"front\", \"normal\" or \"special\"");
            }
        } else if (name == "content") {
            std::string src = attr(n, "src").value_or("");
            Ref ref = resolveRef(folderOf(item.path), src);
            // The tests for an entry run from file to manifest, media type and fragment, and the
            // first failure ends them, so one entry gives at most one report. A src that is only a
            // fragment is refused here as well.
            if (ref.kind != RefKind::Local) {
                report_.error(Status::Navigation, shown(item), lineOf(n),
                              "<content src=\"" + src + "\"> must point to a file of the book");
                return;
            }
            auto target = pkg_.byPath.find(ref.path);
            if (target == pkg_.byPath.end()) {
                report_.error(Status::Navigation, shown(item), lineOf(n),
                              "<content src=\"" + src + "\">: \"" + ref.path +
                                  "\" is not in the manifest");
                return;
            }
            const Item& to = pkg_.items[target->second];
            if (!isContentDocument(to.mediaType)) {
                report_.error(Status::Navigation, shown(item), lineOf(n),
                              "<content src=\"" + src + "\"> points to a " + to.mediaType +
                                  " file; entries must point to XHTML");
                return;
            }
            auto other = parsed_.find(target->second);
            if (!ref.fragment.empty() && other != parsed_.end() &&
                !other->second.ids.count(ref.fragment)) {
                report_.error(Status::Navigation, shown(item), lineOf(n),
                              "<content src=\"" + src + "\">: \"" + ref.path + "\" has no id \"" +
                                  ref.fragment + "\"");
            }
        }
    });
}

void Checker::checkNav(const Item& item, const Parsed& parsed) {
    bool found = false;
    forEachElement(parsed.doc.root(), [&](xmlNodePtr n) {
        // epub:type holds a list of words, so "toc" is looked for as one token among them and not
        // as the whole value.
        if (isElement(n, kXhtmlNs, "nav") &&
            hasToken(attrNs(n, kOpsNs, "type").value_or(""), "toc")) {
            found = true;
        }
    });
    if (!found) {
        report_.error(Status::Navigation, shown(item), 0,
                      "the navigation document has no <nav epub:type=\"toc\">");
    }
}

} // namespace

void checkContent(const Package& pkg, Report& report) {
    // The checker owns the parsed documents, so they are freed when this statement ends; only what
    // went into report remains.
    Checker(pkg, report).run();
}

} // namespace pagrin
