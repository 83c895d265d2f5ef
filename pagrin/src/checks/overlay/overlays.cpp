/*
 * Checks the media overlays of a book, from the SMIL documents to what the package says about
 * them. checkOverlays builds an Overlay object for a parsed SMIL document and runs it; the object
 * walks body, seq and par, judging audio clips, text targets and reading order. While it walks, it
 * collects which documents it narrates and whether it uses remote audio, so these results may be
 * read only after run. checkOverlays then compares them with the manifest, looks for styles in
 * narrated documents, and finally sets the stated durations against each other.
 */
#include "checks/overlay/overlays.h"
#include "base/clock.h"
#include "model/mediatypes.h"
#include "base/registry.h"
#include "checks/markup/content_model.h"
#include "checks/property/properties.h"

#include <map>
#include <set>

namespace pagrin {

namespace {

constexpr const char* kSmilType = "application/smil+xml";

// Position of every id in document order, for the reading order of a document.
std::map<std::string, size_t> idOrder(xmlNodePtr root) {
    std::map<std::string, size_t> out;
    forEachElement(root, [&](xmlNodePtr n) {
        if (auto id = attr(n, "id")) {
            // The size before insertion serves as the position. A repeated id keeps its first
            // position and uses up no number: a, b, a, c become a at 0, b at 1 and c at 2.
            out.emplace(trimmed(*id), out.size());
        }
    });
    return out;
}

// Holds the walk of one SMIL document. The reading position and the one-time warning belong to the
// object, so a new overlay starts afresh. It keeps references to the package and the documents,
// which must outlive it.
class Overlay {
public:
    // file_ is built from item_, which works because item_ is declared before it; members are
    // initialised in the order of declaration.
    Overlay(const Package& pkg, const ParsedDocs& docs, size_t index, const ParsedDoc& parsed,
            Report& report)
        : pkg_(pkg), docs_(docs), item_(pkg.items[index]), parsed_(parsed),
          file_(shownPath(pkg, item_.path)), report_(report) {
        for (size_t i = 0; i < pkg.spine.size(); ++i) {
            // An item that stands twice in the spine keeps its first place.
            spinePos_.emplace(pkg.spine[i], i);
        }
        for (const DocRef& ref : parsed.refs) {
            if (ref.context == RefContext::Overlay) {
                refs_.emplace(ref.node, &ref);
            }
        }
    }
    void run();
    const std::set<size_t>& referenced() const { return referenced_; }
    bool usesRemote() const { return remote_; }

private:
    void add(const Rule& rule, xmlNodePtr n, std::string msg) {
        report_.add(rule, file_, lineOf(n), std::move(msg));
    }
    // The text or audio the element names; null when it names none.
    const DocRef* refOf(xmlNodePtr n) const {
        auto it = refs_.find(n);
        return it == refs_.end() ? nullptr : it->second;
    }
    void checkContainer(xmlNodePtr n);
    void checkPar(xmlNodePtr par);
    void checkAudio(xmlNodePtr audio);
    void checkTextRef(xmlNodePtr n, const DocRef& written);
    void checkOrder(xmlNodePtr n, size_t target, const std::string& fragment);

    const Package& pkg_;
    const ParsedDocs& docs_;
    const Item& item_;
    const ParsedDoc& parsed_;
    std::string file_;
    Report& report_;
    std::map<size_t, size_t> spinePos_;
    std::map<xmlNodePtr, const DocRef*> refs_; // from the loaded reference list
    // Id positions by manifest index, filled for a document when its order is first asked for, so
    // that many <text> elements into one document cost one walk of it.
    std::map<size_t, std::map<std::string, size_t>> orders_;
    // Manifest indexes of the content documents this overlay points to, by <text> or textref.
    std::set<size_t> referenced_;
    // The furthest point reached so far: place in the spine, then position of the id in that
    // document.
    std::pair<size_t, size_t> last_{0, 0};
    bool orderWarned_ = false;
    bool remote_ = false;
};

void Overlay::run() {
    xmlNodePtr root = parsed_.doc.root();
    if (!isElement(root, kSmilNs, "smil")) {
        add(rules::OverlayRoot, root,
            "a media overlay must have a <smil> root element in the namespace " +
                std::string(kSmilNs));
        // A wrong root ends the check, while a wrong version below is only reported and the walk
        // goes on.
        return;
    }
    if (trimmed(attr(root, "version").value_or("")) != "3.0") {
        add(rules::OverlayRoot, root, "a media overlay's <smil> must have version=\"3.0\"");
    }
    checkContentModel(pkg_, item_, parsed_, report_);
    for (xmlNodePtr n : childElements(root)) {
        if (isElement(n, kSmilNs, "body")) {
            checkContainer(n);
        }
    }
}

// What <body>, <seq> and <par> may hold is the table's (markup_smil.def);
// what they point to is judged here, wherever they stand.
void Overlay::checkContainer(xmlNodePtr n) {
    // The text reference of a <body> or <seq> is optional, so its absence gives no message, unlike
    // the src of a <text>.
    if (const DocRef* textref = refOf(n)) {
        checkTextRef(n, *textref);
    }
    for (xmlNodePtr c : childElements(n)) {
        if (isElement(c, kSmilNs, "seq")) {
            // Nested sequences are walked in document order, which checkOrder relies on to compare
            // each text with those before it.
            checkContainer(c);
        } else if (isElement(c, kSmilNs, "par")) {
            checkPar(c);
        }
    }
}

void Overlay::checkPar(xmlNodePtr par) {
    for (xmlNodePtr c : childElements(par)) {
        if (isElement(c, kSmilNs, "text")) {
            if (const DocRef* src = refOf(c)) {
                checkTextRef(c, *src);
            } else {
                add(rules::OverlayStructure, c, "<text> needs a src naming the text it narrates");
            }
        } else if (isElement(c, kSmilNs, "audio")) {
            checkAudio(c);
        }
    }
}

void Overlay::checkAudio(xmlNodePtr audio) {
    const DocRef* written = refOf(audio);
    std::string src = written ? written->url : "";
    // Covers both a missing reference and an empty src. The return also ensures that written is
    // not null where it is dereferenced below.
    if (src.empty()) {
        add(rules::OverlayAudio, audio, "<audio> needs a src");
        return;
    }
    // The clip is cut by clipBegin and clipEnd; a fragment would be a second,
    // competing way to say where it starts.
    if (src.find('#') != std::string::npos) {
        add(rules::OverlayAudio, audio,
            "<audio src=\"" + src + "\"> names a fragment; name the whole audio file");
    }
    // Without clipBegin the clip starts at 0, so a clipEnd of zero is reported even when it stands
    // alone. An unreadable clipBegin empties begin, and the comparison with clipEnd is then left
    // out rather than made against a false start.
    std::optional<double> begin = 0.0, end;
    if (auto v = attr(audio, "clipBegin")) {
        begin = parseClockValue(*v);
        if (!begin) {
            add(rules::OverlayClip, audio, "clipBegin \"" + *v + "\" is not a clock value");
        }
    }
    if (auto v = attr(audio, "clipEnd")) {
        end = parseClockValue(*v);
        if (!end) {
            add(rules::OverlayClip, audio, "clipEnd \"" + *v + "\" is not a clock value");
        } else if (begin && *end <= *begin) {
            add(rules::OverlayClip, audio, "clipEnd " + *v + " does not come after clipBegin");
        }
    }
    if (written->resolved.kind == RefKind::Remote) {
        // Recorded even if the manifest lacks the resource. checkOverlays passes it on to the
        // check of the item's properties.
        remote_ = true;
        if (written->target < 0) {
            add(rules::OverlayAudio, audio,
                "<audio src=\"" + src + "\"> is a remote resource not in the manifest");
        }
        // Remote audio ends here, so its media type is not judged.
        return;
    }
    if (written->resolved.kind != RefKind::Local || written->target < 0) {
        add(rules::OverlayAudio, audio, "<audio src=\"" + src + "\"> is not in the manifest");
    } else if (!isCoreAudio(pkg_.items[written->target].mediaType)) {
        add(rules::OverlayAudio, audio,
            "<audio src=\"" + src + "\"> is " + pkg_.items[written->target].mediaType +
                "; narration must be MP3, MP4 (AAC) or Ogg Opus (audio/ogg; codecs=opus), "
                "the audio every reader plays");
    }
}

void Overlay::checkTextRef(xmlNodePtr n, const DocRef& written) {
    const std::string& src = written.url;
    const Ref& ref = written.resolved;
    // A target index below zero means that no manifest item was found; after this test it can be
    // used as an index.
    if (ref.kind != RefKind::Local || written.target < 0) {
        add(rules::OverlayText, n, "\"" + src + "\" is not a document of the book");
        return;
    }
    auto target = static_cast<size_t>(written.target);
    const Item& doc = pkg_.items[target];
    if (!isContentDocument(doc.mediaType)) {
        add(rules::OverlayText, n,
            "\"" + src + "\" must name an XHTML or SVG document, not a " + doc.mediaType + " file");
        return;
    }
    // The manifest side is judged only on the first reference to a document, so a chapter narrated
    // by hundreds of <text> elements gives one message. It fails both when the item names no
    // overlay and when it names a different one.
    if (referenced_.insert(target).second) {
        auto declared = pkg_.mediaOverlay.find(target);
        if (declared == pkg_.mediaOverlay.end() || declared->second != item_.id) {
            add(rules::OverlayTextItem, n,
                "\"" + doc.path +
                    "\" is narrated here, so its manifest item needs "
                    "media-overlay=\"" +
                    item_.id + "\"");
        }
    }
    // A reference to a whole document has no position inside it, so neither an id nor the order is
    // checked.
    if (ref.fragment.empty()) {
        return;
    }
    auto parsed = docs_.find(target);
    if (!isElementFragment(ref.fragment)) {
        // An SVG view is accepted as a fragment, but only in an SVG document; the same text after
        // an XHTML path is reported.
        bool svgView = doc.mediaType == "image/svg+xml" && ref.fragment.rfind("svgView(", 0) == 0;
        if (!svgView) {
            report_.add(rules::OverlayFragmentForm, file_, lineOf(n),
                        "\"" + src +
                            "\" does not point to an element by its id; readers may "
                            "not find the text to highlight");
        }
    } else if (parsed != docs_.end() && !parsed->second.ids.count(ref.fragment)) {
        add(rules::OverlayText, n,
            "\"" + src + "\": \"" + doc.path + "\" has no id \"" + ref.fragment + "\"");
    } else if (parsed != docs_.end() && localName(n) == "text") {
        checkOrder(n, target, ref.fragment);
    }
}

void Overlay::checkOrder(xmlNodePtr n, size_t target, const std::string& fragment) {
    auto pos = spinePos_.find(target);
    // A document outside the spine has no place in the reading order and leaves last_ unchanged.
    if (pos == spinePos_.end()) {
        return;
    }
    auto order = orders_.find(target);
    if (order == orders_.end()) {
        // at() relies on the caller having found the target among the parsed documents.
        order = orders_.emplace(target, idOrder(docs_.at(target).doc.root())).first;
    }
    auto at = order->second.find(fragment);
    if (at == order->second.end()) {
        return;
    }
    // Pairs compare by spine place first and by id position only when that is equal. After (2, 0),
    // a text at (1, 9) goes back, although its position is the larger; after (1, 4), (1, 4) again
    // is accepted.
    std::pair<size_t, size_t> here{pos->second, at->second};
    if (here < last_ && !orderWarned_) {
        orderWarned_ = true;
        add(rules::OverlayOrder, n,
            "\"#" + fragment +
                "\" comes before the text narrated just earlier; the "
                "overlay must follow the reading order");
    }
    // The mark never moves backwards, so a text that jumps back does not lower what later ones are
    // measured against.
    last_ = std::max(last_, here);
}

// Where the package declares class names for the narrated text, each
// narrated document needs styles that can give them a look.
bool hasStyles(xmlNodePtr root) {
    // An xml-stylesheet instruction stands beside the root element, not inside it, so the walk
    // over elements below would not meet it. The document's own children are searched first.
    for (xmlNodePtr n = root && root->doc ? root->doc->children : nullptr; n; n = n->next) {
        if (n->type == XML_PI_NODE && localName(n) == "xml-stylesheet") {
            return true;
        }
    }
    bool found = false;
    forEachElement(root, [&](xmlNodePtr n) {
        std::string name = localName(n);
        std::string rel = attr(n, "rel").value_or("");
        // Elements are compared by local name alone, so a <style> inside an SVG counts as well.
        found = found || name == "style" || (name == "link" && hasToken(rel, "stylesheet"));
    });
    return found;
}

void checkDurations(const Package& pkg, const std::vector<size_t>& overlays, Report& report) {
    if (overlays.empty()) {
        return;
    }
    auto total = pkg.globalMeta.find("media:duration");
    // A missing total is reported, but the durations of the single items are still checked.
    if (total == pkg.globalMeta.end()) {
        report.add(rules::OverlayDuration, pkg.argPath, 0,
                   "the book has media overlays but no <meta property=\"media:duration\"> "
                   "giving their total length");
    }
    for (const auto& [id, value] : pkg.itemDurations) {
        auto it = pkg.byId.find(id);
        // An id that is not in the manifest is passed over here; only items of another media type
        // are reported.
        if (it != pkg.byId.end() && pkg.items[it->second].mediaType != kSmilType) {
            report.add(rules::OverlayDuration, pkg.argPath, pkg.items[it->second].line,
                       "media:duration refines item \"" + id + "\", which is no media overlay");
        }
    }
    double sum = 0.0;
    for (size_t index : overlays) {
        const Item& item = pkg.items[index];
        auto own = pkg.itemDurations.find(item.id);
        if (own == pkg.itemDurations.end()) {
            report.add(rules::OverlayDuration, pkg.argPath, item.line,
                       "media overlay \"" + item.id +
                           "\" needs <meta property=\"media:duration\" refines=\"#" + item.id +
                           "\">");
            // An overlay without a duration adds nothing to the sum, nor does one whose value
            // cannot be read.
            continue;
        }
        sum += parseClockValue(own->second).value_or(0.0);
    }
    // Empty when the total is missing or is no clock value; the comparison is then skipped, and
    // total is not dereferenced.
    auto stated = total == pkg.globalMeta.end() ? std::nullopt : parseClockValue(total->second);
    // A difference of up to 1.0 either way is accepted, which leaves room for rounding: 60.0
    // against 60.8 passes, 62.0 against 60.0 does not.
    if (stated && (*stated - sum > 1.0 || sum - *stated > 1.0)) {
        report.add(rules::OverlayDurationSum, pkg.argPath, 0,
                   "media:duration " + total->second +
                       " is not the sum of the overlays' own durations");
    }
}

} // namespace

void checkOverlays(const Publication& pub, Report& report) {
    const Package& pkg = pub.pkg;
    const ParsedDocs& docs = pub.docs;
    const ParsedDocs& overlays = pub.overlays;
    std::vector<size_t> declared;
    std::map<std::string, std::set<size_t>> narrated; // overlay id -> documents it reaches
    for (size_t i = 0; i < pkg.items.size(); ++i) {
        const Item& item = pkg.items[i];
        if (item.mediaType != kSmilType || !item.usable || !item.whole) {
            continue;
        }
        // Entered before the parsed document is looked up, so the duration rules also cover
        // overlays that could not be parsed.
        declared.push_back(i);
        auto parsed = overlays.find(i);
        if (parsed == overlays.end()) {
            continue;
        }
        Overlay overlay(pkg, docs, i, parsed->second, report);
        overlay.run();
        // An overlay that reaches nothing still gets an entry with an empty set, and the items
        // that name it are reported below. One that was not parsed gets no entry, and nothing is
        // claimed about what it narrates.
        narrated[item.id] = overlay.referenced();
        checkOverlayProperties(pkg, item, overlay.usesRemote(), report);
    }
    bool styled = pkg.globalMeta.count("media:active-class") ||
                  pkg.globalMeta.count("media:playback-active-class");
    for (const auto& [index, overlayId] : pkg.mediaOverlay) {
        const Item& item = pkg.items[index];
        auto reached = narrated.find(overlayId);
        // The counterpart of the test in checkTextRef: there a document is narrated but its item
        // does not name the overlay, here the item names an overlay that never reaches it.
        if (reached != narrated.end() && !reached->second.count(index)) {
            report.add(rules::OverlayNarratesNone, pkg.argPath, item.line,
                       "item \"" + item.id + "\" names media overlay \"" + overlayId +
                           "\", which narrates none of its text");
        }
        auto parsed = docs.find(index);
        // Judged only if the package names a class for narrated text and the document was parsed.
        // The message stands in the content document, at its root, not in the package.
        if (styled && parsed != docs.end() && !hasStyles(parsed->second.doc.root())) {
            report.add(rules::OverlayActiveClass, shownPath(pkg, item.path),
                       lineOf(parsed->second.doc.root()),
                       "the package names classes for narrated text (media:active-class), "
                       "but this narrated document has no styles to show them");
        }
    }
    checkDurations(pkg, declared, report);
}

} // namespace pagrin
