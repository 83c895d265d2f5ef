// The media overlay rules of the package document: the media-overlay
// attribute of items and the media: properties of the metadata.
#include "base/clock.h"
#include "base/registry.h"
#include "checks/package3.h"
#include "model/documents.h"

namespace pagrin {

namespace {

constexpr const char* kSmilType = "application/smil+xml";

} // namespace

// Each entry gets at most one report, because the tests form a chain. Properties other than the
// three named here fall through without one. `refines` matters only for the two class properties,
// since a duration may stand with or without it.
void Package3::checkOverlayMeta(const MetaEntry& meta, bool refines) {
    const std::string& prop = meta.property;
    const std::string& value = meta.value;
    if (prop == "media:duration") {
        if (!parseClockValue(value)) {
            add(rules::OverlayDuration, meta.line,
                "media:duration \"" + value + "\" is not a clock value (e.g. 0:01:30.5)");
        }
    } else if (prop == "media:active-class" || prop == "media:playback-active-class") {
        // The order matters: a refining entry is reported before the insert, so it never enters
        // globalSeen_ and a later global entry of the same name isn't taken for a duplicate. The
        // insert is itself the test, as `second` is false when the name was already there.
        if (refines) {
            add(rules::OverlayActiveClass, meta.line, prop + " must not refine anything");
        } else if (!globalSeen_.insert(prop).second) {
            add(rules::OverlayActiveClass, meta.line, prop + " is declared more than once");
        } else if (value.find_first_of(" \t\r\n") != std::string::npos) {
            add(rules::OverlayActiveClass, meta.line, prop + " must be one class name");
        }
    }
}

void Package3::checkOverlayAttributes() {
    for (const Item& item : pkg_.items) {
        if (!item.overlay || item.id.empty()) {
            continue;
        }
        const std::string& target = *item.overlay;
        // at() throws for an id that isn't in the map, which is why items without an id are
        // skipped above.
        size_t index = pkg_.byId.at(item.id); // the first item of the id
        auto it = pkg_.byId.find(target);
        if (it == pkg_.byId.end()) {
            // The target is judged before the item that carries the attribute, so an item with a
            // bad target gets no second report about its own type.
            add(rules::OverlayItem, item.line,
                "media-overlay=\"" + target + "\" names no manifest item");
        } else if (pkg_.items[it->second].mediaType != kSmilType) {
            add(rules::OverlayItem, item.line,
                "media-overlay=\"" + target + "\" must name a media overlay (" + kSmilType +
                    "), not a " + pkg_.items[it->second].mediaType + " item");
        } else if (!isContentDocument(pkg_.items[index].mediaType)) {
            add(rules::OverlayItem, item.line,
                "only XHTML and SVG content documents may have a media overlay");
        }
    }
}

} // namespace pagrin
