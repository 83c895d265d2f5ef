/*
 * Turns an Open eBook package that is already loaded into the text of an OPF 2.0 package, and
 * makes an NCX for it. convertLegacy joins the sections that the helpers return as strings; on the
 * way metadataSection picks up the book's title and spineSection collects the navPoints, and both
 * go into ncxDocument afterwards. The NCX is appended to the items last, so that the manifest can
 * be written from the old items plus this one. Page trees parsed for their titles are shared with
 * later checks through `early`.
 */
#include "load/legacy.h"
#include "base/text.h"

namespace pagrin {

// Types are compared exactly, and others come back unchanged. The new names are not mapped again,
// so a second call does no harm, and a caller can compare the result with its argument to see
// whether the type was an old one.
std::string modernMediaType(const std::string& mediaType) {
    if (mediaType == "text/x-oeb1-document" || mediaType == "text/html") {
        return "application/xhtml+xml";
    }
    if (mediaType == "text/x-oeb1-css") {
        return "text/css";
    }
    return mediaType;
}

namespace {

// Begins with a blank so that calls can be strung together after an element name. The value must
// come in unescaped, or it would be escaped twice.
std::string attrText(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xmlEscape(value) + "\"";
}

// The <title> of an XHTML page, for its entry in the generated NCX. The page
// is parsed once: its tree waits in `early` for the content checks.
std::string titleOf(const Package& pkg, size_t index, EarlyParsed& early) {
    const Item& item = pkg.items[index];
    if (!item.usable) {
        return {};
    }
    // A page that fails to parse is kept in `early` as well, so it is not parsed a second time
    // when the spine names it again.
    auto parsed = early.find(index);
    if (parsed == early.end()) {
        parsed = early.emplace(index, XmlDoc::parse(item.data)).first;
    }
    const XmlDoc& doc = parsed->second;
    std::string title;
    if (!doc.ok()) {
        return title; // the content checks report it
    }
    forEachElement(doc.root(), [&](xmlNodePtr n) {
        // The first <title> with any text wins; blank ones are passed over, and the namespace is
        // not looked at.
        if (title.empty() && localName(n) == "title") {
            title = trimmed(textOf(n));
        }
    });
    return title;
}

// Tries the bare stem, then numbers it: with "toc.ncx" taken, "toc" and ".ncx" give "toc-1.ncx".
// The flag chooses whether the name must be new among the paths or among the ids.
std::string unusedName(const Package& pkg, const std::string& stem, const std::string& ext,
                       bool path) {
    for (int n = 0;; ++n) {
        std::string name = stem;
        if (n) {
            name += "-" + std::to_string(n);
        }
        name += ext;
        if (path ? !pkg.byPath.count(name) : !pkg.byId.count(name)) {
            return name;
        }
    }
}

// One Dublin Core element in the new form: lower-case name; the old role,
// file-as, scheme and event attributes move to the package namespace.
std::string dcElement(xmlNodePtr n, std::string& title) {
    std::string name = "dc:" + asciiLower(localName(n));
    std::string text = trimmed(textOf(n));
    // The first title with text is handed back for the docTitle of the NCX; later ones are written
    // out but do not replace it.
    if (name == "dc:title" && title.empty()) {
        title = text;
    }
    std::string out = "    <" + name;
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        std::string an = reinterpret_cast<const char*>(a->name);
        // A prefixed attribute has to be fetched through its own namespace, as the plain lookup is
        // for attributes without one.
        auto value = a->ns ? attrNs(n, reinterpret_cast<const char*>(a->ns->href), an.c_str())
                           : attr(n, an.c_str());
        if (!value) {
            continue;
        }
        if (an == "id" && !a->ns) {
            out += attrText("id", trimmed(*value));
        } else if (an == "role" || an == "file-as" || an == "scheme" || an == "event") {
            // The prefix opf is declared by metadataSection on <metadata>, so this element is
            // well-formed only inside that section.
            out += " opf:" + an + "=\"" + xmlEscape(*value) + "\"";
        }
    }
    return out + ">" + xmlEscape(text) + "</" + name + ">\n";
}

std::string metadataSection(xmlNodePtr metadata, std::string& title) {
    std::string out =
        "  <metadata xmlns:dc=\"" + std::string(kDcNs) + "\" xmlns:opf=\"" + kOpfNs + "\">\n";
    // Visits elements at any depth, so those that the old form wraps in dc-metadata or x-metadata
    // end up directly under the new <metadata>.
    forEachElement(metadata, [&](xmlNodePtr n) {
        std::string elementNs = nsOf(n);
        if (elementNs == kDcNs || elementNs == kDcOldNs) {
            out += dcElement(n, title);
        } else if (localName(n) == "meta" && attr(n, "name") && attr(n, "content")) {
            out += "    <meta" + attrText("name", *attr(n, "name")) +
                   attrText("content", *attr(n, "content")) + "/>\n";
        }
    });
    return out + "  </metadata>\n";
}

// The NCX is passed separately because it is not among the items yet; if convertLegacy appended it
// earlier, it would be listed twice. The media types are the ones that Loader::loadItem has
// already renewed.
std::string manifestSection(const Package& pkg, const Item& ncx) {
    std::string out = "  <manifest>\n";
    for (const Item& item : pkg.items) {
        out += "    <item" + attrText("id", item.id) + attrText("href", item.href) +
               attrText("media-type", item.mediaType);
        if (!item.fallback.empty()) {
            out += attrText("fallback", item.fallback);
        }
        if (!item.fallbackStyle.empty()) {
            out += attrText("fallback-style", item.fallbackStyle);
        }
        out += "/>\n";
    }
    out += "    <item" + attrText("id", ncx.id) + attrText("href", ncx.href) +
           attrText("media-type", ncx.mediaType) + "/>\n";
    return out + "  </manifest>\n";
}

// The spine the loader read, and one navPoint per page for the generated
// NCX.
std::string spineSection(const Package& pkg, const Item& ncx, std::string& navPoints,
                         EarlyParsed& early) {
    std::string out = "  <spine" + attrText("toc", ncx.id) + ">\n";
    int order = 0;
    for (const SpineRef& ref : pkg.spineRefs) {
        auto named = pkg.byId.find(ref.idref);
        // An itemref that names no item is left out of both the spine and the NCX. The count goes
        // up only afterwards, so the playOrder values have no gaps.
        if (named == pkg.byId.end()) {
            continue;
        }
        out += "    <itemref" + attrText("idref", ref.idref);
        if (ref.linear) {
            out += attrText("linear", trimmed(*ref.linear));
        }
        out += "/>\n";
        const Item& item = pkg.items[named->second];
        // A page without a usable title is named by its place: the third page kept becomes
        // "Section 3" with the id "navpoint-3".
        std::string label = titleOf(pkg, named->second, early);
        ++order;
        navPoints += "    <navPoint id=\"navpoint-" + std::to_string(order) + "\" playOrder=\"" +
                     std::to_string(order) + "\"><navLabel><text>" +
                     xmlEscape(label.empty() ? "Section " + std::to_string(order) : label) +
                     "</text></navLabel><content src=\"" + xmlEscape(item.href) +
                     "\"/></navPoint>\n";
    }
    return out + "  </spine>\n";
}

// Without a guide nothing is written, not even an empty element. Only references in the guide's
// own namespace are copied, and a missing type becomes "other".
std::string guideSection(xmlNodePtr guide) {
    if (!guide) {
        return {};
    }
    std::string out = "  <guide>\n";
    for (xmlNodePtr ref : childElements(guide)) {
        if (localName(ref) != "reference" || nsOf(ref) != nsOf(guide)) {
            continue;
        }
        out += "    <reference" + attrText("type", attr(ref, "type").value_or("other")) +
               attrText("title", attr(ref, "title").value_or("")) +
               attrText("href", attr(ref, "href").value_or("")) + "/>\n";
    }
    return out + "  </guide>\n";
}

// Needs the unique identifier that Loader::readMetadata has stored. The depth is 1 because
// spineSection puts its navPoints side by side.
std::string ncxDocument(const Package& pkg, const std::string& title,
                        const std::string& navPoints) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ncx xmlns=\"" +
           std::string(kNcxNs) +
           "\" version=\"2005-1\">\n"
           "  <head>\n"
           "    <meta name=\"dtb:uid\"" +
           attrText("content", pkg.uniqueIdentifier) +
           "/>\n"
           "    <meta name=\"dtb:depth\" content=\"1\"/>\n"
           "    <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
           "    <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
           "  </head>\n"
           "  <docTitle><text>" +
           xmlEscape(title) +
           "</text></docTitle>\n"
           "  <navMap>\n" +
           navPoints +
           "  </navMap>\n"
           "</ncx>\n";
}

} // namespace

// The order of steps matters: the names of the NCX are settled before the manifest and spine
// mention them, and its text is made only after the title and the navPoints have been gathered.
void convertLegacy(Package& pkg, const PackageParts& parts, Report& report, EarlyParsed& early) {
    Item ncx;
    ncx.id = unusedName(pkg, "ncx", "", false);
    ncx.path = unusedName(pkg, "toc", ".ncx", true);
    // The path is plain ASCII beside the package file, so it can serve as the href without
    // percent-encoding.
    ncx.href = ncx.path;
    ncx.mediaType = kNcxMediaType;
    ncx.usable = true;

    std::string title, navPoints;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"" + std::string(kOpfNs) +
        "\" version=\"2.0\"" +
        attrText("unique-identifier", trimmed(attr(parts.root, "unique-identifier").value_or(""))) +
        ">\n";
    out += metadataSection(parts.metadata, title);
    out += manifestSection(pkg, ncx);
    out += spineSection(pkg, ncx, navPoints, early);
    out += guideSection(parts.guide);
    out += "</package>\n";

    pkg.data = out;
    ncx.data = ncxDocument(pkg, title, navPoints);
    ncx.whole = true; // exists nowhere but here
    ncx.size = ncx.data.size();
    ncx.head = ncx.data.substr(0, kHeadBytes);
    pkg.tocId = ncx.id;
    // Both tables take the position the NCX is about to get, so they must be filled before
    // push_back. The move leaves ncx empty, which is why the note below reads the path from the
    // stored item.
    pkg.byId.emplace(ncx.id, pkg.items.size());
    pkg.byPath.emplace(ncx.path, pkg.items.size());
    pkg.items.push_back(std::move(ncx));
    report.note("Open eBook 1.x package: rewritten as OPF 2.0 with a generated NCX (" +
                pkg.items.back().path + ")");
}

} // namespace pagrin
