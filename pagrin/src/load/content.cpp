#include "load/content.h"
#include "load/css.h"
#include "model/mediatypes.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace pagrin {

namespace {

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

class Parser {
public:
    Parser(Publication& pub, EarlyParsed early)
        : pub_(pub), pkg_(pub.pkg), early_(std::move(early)) {}

    void run();

private:
    void parseItems();
    void resolve(const Item& item, std::vector<DocRef>& refs) const;
    bool parse(size_t index, ParsedDoc& parsed);
    bool parseXml(size_t index, XmlDoc& doc);
    static void collectIds(const Item& item, ParsedDoc& parsed);
    bool parsePicture(size_t index);
    void parsePointedPictures();
    bool parsePicturesPointedFrom(const ParsedDoc& parsed);

    Publication& pub_;
    const Package& pkg_;
    EarlyParsed early_;
    std::set<size_t> inSpine_;
    std::set<size_t> triedPictures_; // parsed or not well-formed
    bool anyRemote_ = false;         // a manifest item is a web address
};

void Parser::run() {
    inSpine_.insert(pkg_.spine.begin(), pkg_.spine.end());
    anyRemote_ = std::any_of(pkg_.items.begin(), pkg_.items.end(),
                             [](const Item& item) { return item.remote; });
    parseItems();
    parsePointedPictures();
}

void Parser::parseItems() {
    bool epub3 = pkg_.major == 3 && !pkg_.legacy;
    for (size_t i = 0; i < pkg_.items.size(); ++i) {
        const Item& item = pkg_.items[i];
        if (epub3 && item.usable && item.whole && item.mediaType == "application/smil+xml") {
            ParsedDoc overlay;
            if (parseXml(i, overlay.doc)) {
                overlay.refs = referencesOf(overlay.doc.root(), overlay.css);
                resolve(item, overlay.refs);
                pub_.overlays.emplace(i, std::move(overlay));
            }
            continue;
        }
        if (item.usable && item.whole && baseMediaType(item.mediaType) == "text/css") {
            StyleSheet sheet = scanCssFile(item.data);
            resolve(item, sheet.refs);
            pub_.styleSheets.emplace(i, std::move(sheet));
            continue;
        }
        if (!item.usable || !isXmlMediaType(item.mediaType)) {
            continue;
        }
        // SVG pictures can be megabytes of path data; they are parsed only
        // when they may reference or run something, or when something
        // points into them (parsePointedPictures).
        if (item.mediaType == "image/svg+xml" && !inSpine_.count(i)) {
            if (svgMayReference(item.data) || hasToken(item.properties, "scripted") ||
                hasToken(item.properties, "remote-resources")) {
                parsePicture(i);
            }
            continue;
        }
        ParsedDoc parsed;
        if (parse(i, parsed)) {
            pub_.docs.emplace(i, std::move(parsed));
        }
    }
}

bool Parser::parse(size_t index, ParsedDoc& parsed) {
    const Item& item = pkg_.items[index];
    if (!parseXml(index, parsed.doc)) {
        return false;
    }
    collectIds(item, parsed);
    parsed.refs = referencesOf(parsed.doc.root(), parsed.css);
    resolve(item, parsed.refs);
    return true;
}

// Each reference resolved once, against the folder of the file that holds
// it, and the manifest item it names looked up.
void Parser::resolve(const Item& item, std::vector<DocRef>& refs) const {
    std::string folder = folderOf(item.path);
    for (DocRef& ref : refs) {
        ref.resolved = resolveRef(folder, ref.url);
        const std::string& scheme = ref.resolved.scheme;
        if (scheme == "http" || scheme == "https") {
            ref.target = anyRemote_ ? remoteItem(pkg_, ref.url) : -1;
        } else if (ref.resolved.kind == RefKind::Local) {
            auto it = pkg_.byPath.find(ref.resolved.path);
            ref.target = it == pkg_.byPath.end() ? -1 : static_cast<long>(it->second);
        }
    }
}

bool Parser::parseXml(size_t index, XmlDoc& doc) {
    const Item& item = pkg_.items[index];
    // An Open eBook 1.x spine page was parsed while loading, for its title.
    auto early = early_.find(index);
    doc = early != early_.end() ? std::move(early->second) : XmlDoc::parse(item.data);
    ParseAttempt attempt{index, doc.ok(), {}};
    if (!doc.ok()) {
        attempt.issues = doc.issues();
    }
    pub_.parsed.push_back(std::move(attempt));
    return doc.ok();
}

// An NCX's ids are judged by the navigation checks, under their own rule.
void Parser::collectIds(const Item& item, ParsedDoc& parsed) {
    bool ncx = item.mediaType == "application/x-dtbncx+xml";
    std::set<std::string> idsSeen; // <a name> may repeat its own id
    forEachId(parsed.doc.root(), [&](xmlNodePtr n, const std::string& value, bool isId) {
        parsed.ids.insert(value);
        if (!ncx && isId && !idsSeen.insert(value).second) {
            parsed.repeatedIds.push_back({value, lineOf(n)});
        }
    });
}

// Returns true when the picture was parsed now, false when it is no picture
// outside the spine, was tried before or is not well-formed.
bool Parser::parsePicture(size_t index) {
    const Item& item = pkg_.items[index];
    if (pub_.docs.count(index) || item.mediaType != "image/svg+xml" || !item.usable ||
        !item.whole || !triedPictures_.insert(index).second) {
        return false;
    }
    ParsedDoc parsed;
    if (!parse(index, parsed)) {
        return false;
    }
    pub_.pictures.emplace(index, std::move(parsed));
    return true;
}

// The pictures a reference check or the package's element references look
// into: the targets of element references, and of every reference with an
// element fragment, from the pages and then from the pictures, until no
// further picture is reached.
void Parser::parsePointedPictures() {
    for (const ElementRef& ref : pkg_.elementRefs) {
        parsePicture(ref.item);
    }
    for (const auto& [index, parsed] : pub_.docs) {
        if (followsReferences(pkg_.items[index].mediaType)) {
            parsePicturesPointedFrom(parsed);
        }
    }
    std::set<size_t> done;
    for (bool more = true; more;) {
        std::vector<size_t> round;
        for (const auto& entry : pub_.pictures) {
            if (done.insert(entry.first).second) {
                round.push_back(entry.first);
            }
        }
        more = false;
        for (size_t index : round) {
            more = parsePicturesPointedFrom(pub_.pictures.at(index)) || more;
        }
    }
}

bool Parser::parsePicturesPointedFrom(const ParsedDoc& parsed) {
    bool any = false;
    for (const DocRef& ref : parsed.refs) {
        if (isCss(ref.context) || isOwnRef(ref.context)) {
            continue; // a style sheet's url() is not followed into the picture
        }
        const Ref& to = ref.resolved;
        if (to.kind == RefKind::Local && ref.target >= 0 && !to.fragment.empty() &&
            isElementFragment(to.fragment)) {
            any = parsePicture(static_cast<size_t>(ref.target)) || any;
        }
    }
    return any;
}

} // namespace

void parseDocuments(Publication& pub, EarlyParsed early) {
    Parser(pub, std::move(early)).run();
}

} // namespace pagrin
