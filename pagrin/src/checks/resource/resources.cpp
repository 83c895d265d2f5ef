/*
 * Judges what the pages, pictures and style sheets of an EPUB 3 book load, and whether image files
 * hold what the manifest declares. One run tests the image bytes, walks the parsed documents in
 * manifest order, then takes the separate style sheets. References go through checkRef, which
 * sorts them by scheme and passes them on to checkRemote or checkType, while audio and video are
 * first grouped by element. The walks fill features_ and loadedRemote_ on the way, so the checks
 * of remote items and item properties must come last.
 */
#include "checks/resource/resources.h"
#include "base/registry.h"
#include "base/text.h"
#include "load/package.h"
#include "checks/css/css.h"
#include "checks/css/css_urls.h"
#include "checks/markup/markup.h"
#include "checks/property/properties.h"
#include "model/documents.h"
#include "model/fallbacks.h"
#include "model/mediatypes.h"

#include <cctype>
#include <map>
#include <set>
#include <string_view>

namespace pagrin {

namespace {

std::string_view asText(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

using Use = RefUse;

class ResourceChecker {
public:
    ResourceChecker(const Package& pkg, Report& report) : pkg_(pkg), report_(report) {
        // Item paths are relative to the package folder, while reports start from the path given
        // for the package. With argPath "OEBPS/book.opf" the prefix is "OEBPS/", so text/a.xhtml
        // is shown as OEBPS/text/a.xhtml.
        std::string dir = dirName(pkg.argPath);
        shownPrefix_ = dir == "." ? "" : dir + "/";
    }

    void run(const Publication& pub);

private:
    std::string shown(const Item& item) const { return shownPrefix_ + item.path; }
    void add(const Rule& rule, const Item& item, long line, std::string msg) {
        report_.add(rule, shown(item), line, std::move(msg));
    }
    void checkImageBytes();
    bool headerSound(const Item& item, const std::string& type) const;
    void walkDocument(size_t index, const ParsedDoc& doc);
    void noteXhtml(size_t index, xmlNodePtr n, std::string_view name);
    void noteOther(size_t index, xmlNodePtr n);
    void checkMedia(size_t index, xmlNodePtr n, const std::vector<const DocRef*>& sources);
    void checkCss(size_t index, const std::vector<CssIssue>& issues,
                  const std::vector<DocRef>& refs, size_t& next, size_t text, bool svg = false);
    void checkRef(size_t index, const DocRef& ref);
    void checkRemote(size_t index, const DocRef& ref, const std::string& shownUrl);
    void checkType(size_t index, const DocRef& ref, const std::string& mediaType, long target);
    bool fallsBackToCore(long target, bool contentOk) const;
    void checkRemoteItems();

    const Package& pkg_;
    Report& report_;
    std::string shownPrefix_;
    // Keyed by item index. A std::map keeps references to its entries valid while others are
    // added, which walkDocument relies on when it holds one through the walk.
    std::map<size_t, ContentFeatures> features_;
    std::set<long> loadedRemote_; // remote items some content loads, judged where it does
};

void ResourceChecker::run(const Publication& pub) {
    checkImageBytes();
    // Pages and pictures together, in manifest order; an item in both is walked once.
    std::map<size_t, const ParsedDoc*> docs;
    for (const ParsedDocs* parsed : {&pub.docs, &pub.pictures}) {
        for (const auto& [index, doc] : *parsed) {
            // emplace leaves an existing entry alone, so the pages, which come first, win over the
            // pictures.
            docs.emplace(index, &doc);
        }
    }
    for (const auto& [index, doc] : docs) {
        walkDocument(index, *doc);
    }
    for (const auto& [index, sheet] : pub.styleSheets) {
        features_[index].known = true;
        size_t next = 0;
        checkCss(index, sheet.issues, sheet.refs, next, 0);
    }
    // Both calls need the finished walks: a script in the last document can still excuse a remote
    // item, and the properties are compared with the gathered features.
    checkRemoteItems();
    checkItemProperties(pkg_, features_, report_);
}

// A remote item is a publication resource outside the container, which only
// audio, video, fonts and what scripts fetch may be. An item no content loads
// (only a hyperlink names it, or nothing does) is judged by its media type,
// unless a script or plugin of the book may be what fetches it.
void ResourceChecker::checkRemoteItems() {
    // One script, form or object in a walked document ends this check for the whole book, because
    // a URL put together at run time cannot be seen here.
    for (const auto& [index, f] : features_) {
        if (f.scripted || f.mayFetch) {
            return;
        }
    }
    for (size_t i = 0; i < pkg_.items.size(); ++i) {
        const Item& item = pkg_.items[i];
        // checkRemote has already judged the items in loadedRemote_ at their place of use; without
        // this test they would be reported again on their manifest line.
        if (item.remote && !mayBeRemote(item.mediaType) &&
            !loadedRemote_.count(static_cast<long>(i))) {
            report_.add(rules::ResourceRemote, pkg_.argPath, item.line,
                        "item \"" + item.id + "\" is a remote " + item.mediaType +
                            " resource; only audio, video and fonts may stay outside the book");
        }
    }
}

// Uses the bytes kept in item.head where they will do. A JPEG can carry long metadata before the
// part that describes the picture, so one larger than its head is read again, up to
// kImageHeaderBytes. The last argument of imageHeaderSound says whether the bytes are the whole
// file, since a partial read may stop inside an intact header.
bool ResourceChecker::headerSound(const Item& item, const std::string& type) const {
    if (item.head.size() >= item.size || type != "image/jpeg") {
        return imageHeaderSound(type, item.head, item.head.size() >= item.size);
    }
    std::string bytes;
    std::string why;
    if (!readItem(pkg_, item, kImageHeaderBytes, bytes, why)) {
        return true; // unreadable now: the writer reports it
    }
    return imageHeaderSound(type, bytes, bytes.size() >= item.size);
}

void ResourceChecker::checkImageBytes() {
    for (const Item& item : pkg_.items) {
        if (!item.remote && item.path.find(' ') != std::string::npos) {
            report_.add(rules::ResourceFileNameBlank, pkg_.argPath, item.line,
                        "\"" + item.path +
                            "\" has a blank in its name, which some readers and tools "
                            "mishandle");
        }
        std::string declared = baseMediaType(item.mediaType);
        if (!item.usable || !isCoreImage(declared) || declared == "image/svg+xml") {
            continue;
        }
        std::string real = sniffImage(item.head);
        // Emptiness is tested before the sniffed type, since an empty file has no recognizable
        // type either and would be called corrupt.
        if (item.size == 0) {
            report_.add(rules::ResourceImageBytes, pkg_.argPath, item.line,
                        "item \"" + item.id + "\": \"" + item.path + "\" is empty, not an image");
        } else if (real.empty()) {
            report_.add(rules::ResourceImageBytes, pkg_.argPath, item.line,
                        "item \"" + item.id + "\": \"" + item.path + "\" is not a readable " +
                            declared + " image (corrupt, or another kind of file)");
        } else if (real == declared && !headerSound(item, real)) {
            report_.add(rules::ResourceImageBytes, pkg_.argPath, item.line,
                        "item \"" + item.id + "\": \"" + item.path + "\" is a corrupt " + real +
                            " image (its header is cut short or broken)");
        } else if (real != declared) {
            std::string msg = "item \"" + item.id + "\" is declared " + declared;
            msg += " but \"" + item.path + "\" is a " + real + " file";
            report_.add(rules::ResourceImageBytes, pkg_.argPath, item.line, msg);
        }
    }
}

// Gathers features and checks CSS in one walk, then goes through the references of the document.
// Those from CSS were handled by checkCss during the walk, so the later loop skips them; those of
// audio and video are collected for checkMedia.
void ResourceChecker::walkDocument(size_t index, const ParsedDoc& doc) {
    xmlNodePtr root = doc.doc.root();
    ContentFeatures& f = features_[index];
    f.known = true;
    bool xhtml = pkg_.items[index].mediaType == "application/xhtml+xml";
    // The CSS texts and their references come in document order, as the walk
    // meets the elements that hold them.
    size_t text = 0;
    size_t nextRef = 0;
    forEachElement(root, [&](xmlNodePtr n) {
        // Every element passes here: its names are read in place, not copied.
        std::string_view ns = n->ns && n->ns->href ? asText(n->ns->href) : "";
        if (ns == kXhtmlNs) {
            noteXhtml(index, n, n->name ? asText(n->name) : "");
        } else {
            noteOther(index, n);
            // Only SVG inside an XHTML page is inline; in an item that is itself an SVG file the
            // same elements are the document.
            if (ns == kSvgNs && xhtml) {
                f.svgInline = true;
            }
        }
        for (xmlAttrPtr a = n->properties; a && !f.scripted; a = a->next) {
            // An event handler (onclick, ONLOAD) is a script.
            const xmlChar* name = a->name;
            // Or-ing 0x20 turns an ASCII capital into its small letter, so "ONLOAD" begins with o
            // and n just as "onclick" does. The bare name "on" is no handler, as name[2] is its
            // end. The short-circuit keeps a shorter name from being read past its end.
            f.scripted = !a->ns && name && (name[0] | 0x20) == 'o' && (name[1] | 0x20) == 'n' &&
                         name[2] != 0;
        }
        // An element can hold more than one CSS text, hence the loop. It stops at the first text
        // of another element, so the texts must be listed in the order of the walk, or one out of
        // place would hold up those after it.
        for (; text < doc.css.size() && doc.css[text].node == n; ++text) {
            checkCss(index, doc.css[text].issues, doc.refs, nextRef, text, ns == kSvgNs);
        }
    });
    // The sources of one audio or video element are alternatives, judged together.
    std::map<xmlNodePtr, std::vector<const DocRef*>> media;
    // The map is sorted by node address, which is arbitrary. This list keeps the elements in the
    // order of their references, and so the reports too.
    std::vector<xmlNodePtr> mediaOrder;
    for (const DocRef& d : doc.refs) {
        if (isCss(d.context) || isOwnRef(d.context)) {
            continue;
        }
        if (d.use != Use::Media) {
            checkRef(index, d);
            continue;
        }
        // A source element is filed under its parent: an audio with two source children gives one
        // group of two, and a src on the audio itself would join that group.
        xmlNodePtr element = localName(d.node) == "source" ? d.node->parent : d.node;
        if (!media.count(element)) {
            mediaOrder.push_back(element);
        }
        media[element].push_back(&d);
    }
    for (xmlNodePtr element : mediaOrder) {
        checkMedia(index, element, media[element]);
    }
}

// What an XHTML element does that its item's properties must announce.
void ResourceChecker::noteXhtml(size_t index, xmlNodePtr n, std::string_view name) {
    ContentFeatures& f = features_[index];
    if (name == "script") {
        // A type that names no module, JavaScript or ECMAScript makes the script a data block,
        // which is not run: "application/ld+json" sets neither flag, while "text/javascript" or a
        // missing type sets both.
        std::string type = asciiLower(trimmed(attr(n, "type").value_or("")));
        bool data = !type.empty() && type != "module" &&
                    type.find("javascript") == std::string::npos &&
                    type.find("ecmascript") == std::string::npos;
        f.scripted = f.scripted || !data;
        f.mayFetch = f.mayFetch || !data;
    } else if (name == "form") {
        f.scripted = true;
    } else if (name == "object") {
        f.mayFetch = true;
    }
}

void ResourceChecker::noteOther(size_t index, xmlNodePtr n) {
    ContentFeatures& f = features_[index];
    std::string ns = nsOf(n);
    std::string name = localName(n);
    if (ns == kMathNs) {
        f.mathml = true;
    } else if (ns == kOpsNs && (name == "switch" || name == "trigger")) {
        f.switches = f.switches || name == "switch";
        checkDeprecatedElement(shown(pkg_.items[index]), n, report_);
    } else if (ns == kSvgNs && name == "script") {
        f.scripted = f.mayFetch = true;
    }
}

// audio and video: the sources are alternatives; one a reader must play is enough.
void ResourceChecker::checkMedia(size_t index, xmlNodePtr n,
                                 const std::vector<const DocRef*>& sources) {
    long line = lineOf(n);
    bool playable = sources.empty();
    std::string foreign;
    for (const DocRef* source : sources) {
        const DocRef& ref = *source;
        checkRef(index, ref);
        const std::string& scheme = ref.resolved.scheme;
        long target = ref.target;
        // The type in a data: URL lies between the five characters of "data:" and the first ';' or
        // ','. In "data:audio/mpeg;base64,..." the separator is at 15, so substr(5, 10) gives
        // audio/mpeg. With no separator the count is still huge and the rest of the URL is taken.
        std::string type = scheme == "data" ? ref.url.substr(5, ref.url.find_first_of(";,") - 5)
                           : target >= 0    ? pkg_.items[target].mediaType
                                            : "";
        // An empty type means there is nothing to judge the source by, so it counts as playable
        // and the element is not reported.
        if (type.empty() || isCoreAudio(type) || isVideoType(type) ||
            fallsBackToCore(target, false)) {
            playable = true;
        } else if (foreign.empty()) {
            foreign = type;
        }
    }
    if (!playable) {
        add(rules::ResourceMediaPlayable, pkg_.items[index], line,
            "<" + localName(n) + "> plays only " + foreign +
                ", which readers need not support; add a source in a core audio type "
                "(MP3, MP4/AAC, Ogg Opus) or a manifest fallback");
    }
}

// One CSS text: what its scan found, then its references, which follow
// refs[next] in the list of its document.
void ResourceChecker::checkCss(size_t index, const std::vector<CssIssue>& issues,
                               const std::vector<DocRef>& refs, size_t& next, size_t text,
                               bool svg) {
    reportCssIssues(issues, shown(pkg_.items[index]), report_, svg);
    // next is shared by the calls for one document. The loop steps over references that are not
    // from CSS and returns, without advancing, at the first one of another text. With references
    // of texts 0, 0 and 1, the call for text 0 checks two and leaves next at 2 for the following
    // call.
    for (; next < refs.size(); ++next) {
        if (isCss(refs[next].context)) {
            if (refs[next].cssText != text) {
                return;
            }
            checkRef(index, refs[next]);
        }
    }
}

// Asks whether the manifest's fallback chain from target leads to a type that readers must
// support. contentOk also accepts a content document, which checkType allows for embedded uses and
// checkMedia does not.
bool ResourceChecker::fallsBackToCore(long target, bool contentOk) const {
    return fallbackChainReaches(pkg_, target, [contentOk](const Item& item) {
        return isCoreMediaType(item.mediaType) || (contentOk && isContentDocument(item.mediaType));
    });
}

void ResourceChecker::checkRemote(size_t index, const DocRef& ref, const std::string& shownUrl) {
    const Item& item = pkg_.items[index];
    if (ref.use == Use::Hyperlink || ref.use == Use::Exempt) {
        return; // followed or fetched on demand, not part of the page
    }
    // Set before the verdict, because the item loads something remote even when that resource
    // turns out not to be allowed.
    features_[index].remote = true;
    long target = ref.target;
    loadedRemote_.insert(target);
    // What may be remote is decided by what the resource is, wherever it is
    // used: an object may play remote audio.
    bool allowed = ref.use == Use::Media || ref.use == Use::Font ||
                   (target >= 0 && mayBeRemote(pkg_.items[target].mediaType));
    if (!allowed) {
        add(rules::ResourceRemote, item, ref.line,
            "\"" + shownUrl +
                "\" is loaded from the network; only audio, video and fonts may be remote, "
                "put the file in the book");
        return;
    }
    if (isCss(ref.context)) {
        checkCssRemoteUrl(shown(item), ref.line, shownUrl, target, report_);
    }
    if (ref.resolved.scheme == "http") {
        report_.add(rules::ResourceRemoteHttp, shown(item), ref.line,
                    "\"" + shownUrl + "\" is fetched over plain http; use https");
    }
    if (target >= 0 && ref.use != Use::Font) {
        checkType(index, ref, pkg_.items[target].mediaType, target);
    }
}

// Stops at the first case that settles the reference: empty, file:, data:, network, other schemes.
// Only one without a scheme gets as far as the checks on files of the book.
void ResourceChecker::checkRef(size_t index, const DocRef& ref) {
    bool fromCss = isCss(ref.context);
    const Item& item = pkg_.items[index];
    const std::string& scheme = ref.resolved.scheme;
    // Long URLs are cut for the messages: one of 81 characters shows its first 60 and three dots,
    // while one of 80 is shown whole.
    std::string shownUrl = ref.url.size() > 80 ? ref.url.substr(0, 60) + "..." : ref.url;
    if (ref.url.empty()) {
        if (fromCss) {
            checkCssUrlEmpty(shown(item), ref.line, ref.use == Use::Font, report_);
        }
        return;
    }
    if (scheme == "file") {
        add(rules::ResourceFileUrl, item, ref.line,
            "\"" + shownUrl + "\" is a file: URL, which points outside the book");
        return;
    }
    if (scheme == "data") {
        if (ref.use == Use::Hyperlink) {
            add(rules::ResourceDataUrlLink, item, ref.line,
                "a link to a data: URL would open a page that is not part of the book");
        } else if (ref.use != Use::Media) {
            // No manifest item stands behind a data: URL, so target is -1 and checkType skips the
            // comparison with the type attribute. Media is left out because checkMedia reads the
            // type itself.
            checkType(index, ref, trimmed(ref.url.substr(5, ref.url.find_first_of(";,") - 5)), -1);
        }
        return;
    }
    if (scheme == "http" || scheme == "https") {
        checkRemote(index, ref, shownUrl);
        return;
    }
    if (!scheme.empty()) {
        return;
    }
    if (fromCss) {
        checkCssLocalUrl(pkg_, shown(item), ref.line, shownUrl, ref.resolved, report_);
    }
    if (ref.target < 0) {
        return;
    }
    const Item& to = pkg_.items[ref.target];
    if (to.mediaType == "image/svg+xml" &&
        (ref.use == Use::Image || ref.use == Use::Embedded || ref.use == Use::Object ||
         ref.use == Use::PictureImg || ref.use == Use::PictureSrc)) {
        features_[index].svgLinked = true;
    }
    // SVG is excepted because a fragment can pick out a view or an element in it, while
    // photo.png#top selects nothing.
    if (!ref.resolved.fragment.empty() && (ref.use == Use::Image || ref.use == Use::PictureImg) &&
        isCoreImage(to.mediaType) && to.mediaType != "image/svg+xml") {
        report_.add(rules::ResourceImageFragment, shown(item), ref.line,
                    "\"" + shownUrl + "\": a fragment means nothing in a " + to.mediaType +
                        " image");
    }
    if (ref.use != Use::Media) {
        checkType(index, ref, to.mediaType, ref.target);
    }
}

void ResourceChecker::checkType(size_t index, const DocRef& ref, const std::string& mediaType,
                                long target) {
    const Item& item = pkg_.items[index];
    // This comes before the exemptions, so a hyperlink or style sheet link whose type attribute
    // contradicts the manifest is reported too.
    if (target >= 0 && !ref.type.empty() && baseMediaType(ref.type) != baseMediaType(mediaType)) {
        report_.add(rules::ResourceTypeMismatch, shown(item), ref.line,
                    "type=\"" + ref.type + "\" differs from the manifest's media type " +
                        mediaType);
    }
    // These uses need no core type at this point. An empty type cannot be judged, and EPUB 3 names
    // no core video type, so a video is not asked for a fallback.
    bool exempt = ref.use == Use::Hyperlink || ref.use == Use::Exempt || ref.use == Use::Loaded ||
                  ref.use == Use::Stylesheet || ref.use == Use::Font || ref.use == Use::Media ||
                  isVideoType(mediaType) || mediaType.empty();
    if (exempt || isCoreMediaType(mediaType)) {
        return;
    }
    std::string what = "\"" + (ref.url.size() > 80 ? ref.url.substr(0, 60) + "..." : ref.url) +
                       "\" is " + mediaType + ", which readers need not support";
    switch (ref.use) {
    case Use::PictureImg:
        add(rules::ResourcePictureImg, item, ref.line,
            what + "; the img of a <picture> must be a core image type (GIF, JPEG, PNG, SVG, "
                   "WebP): put other types in a <source type=...>");
        return;
    case Use::PictureSrc:
        // A reader skips a source whose type it does not know, and only the
        // type attribute tells it; a manifest fallback does not help here.
        if (ref.type.empty()) {
            add(rules::ResourcePictureSourceType, item, ref.line,
                what + "; a <source> of a <picture> that loads it must say so in its type "
                       "attribute");
        }
        return;
    case Use::Object:
        if (ref.ownFallback) {
            return;
        }
        break;
    default:
        break;
    }
    // Reached by an object without content of its own and by the uses that the switch does not
    // name. For an embedded resource a chain that leads to a content document is enough.
    if (!fallsBackToCore(target, ref.use == Use::Embedded)) {
        add(rules::ResourceFallback, item, ref.line,
            what + "; give its manifest item a fallback to a core media type" +
                (ref.use == Use::Object ? " or put fallback content inside <object>" : ""));
    }
}

} // namespace

void checkResources(const Publication& pub, Report& report) {
    // EPUB 2 books keep the rules they were made under.
    if (pub.pkg.major < 3 || pub.pkg.legacy) {
        return;
    }
    ResourceChecker(pub.pkg, report).run(pub);
}

} // namespace pagrin
