// The media overlay rules of the package document: the media-overlay
// attribute of items and the media: properties of the metadata.
#include "base/clock.h"
#include "base/registry.h"
#include "load/package3.h"
#include "model/documents.h"

namespace pagrin {

namespace {

constexpr const char* kSmilType = "application/smil+xml";

} // namespace

void Package3::checkOverlayMeta(xmlNodePtr n, const std::string& prop, const std::string& value,
                                bool refines) {
    if (prop == "media:duration") {
        if (!parseClockValue(value)) {
            add(rules::OverlayDuration, lineOf(n),
                "media:duration \"" + value + "\" is not a clock value (e.g. 0:01:30.5)");
        } else if (refines) {
            const std::string& target = refOf(n, RefContext::PackageRefines)->url;
            pkg_.itemDurations.emplace(target.empty() ? target : target.substr(1), value);
        }
    } else if (prop == "media:active-class" || prop == "media:playback-active-class") {
        if (refines) {
            add(rules::OverlayActiveClass, lineOf(n), prop + " must not refine anything");
        } else if (!globalSeen_.insert(prop).second) {
            add(rules::OverlayActiveClass, lineOf(n), prop + " is declared more than once");
        } else if (value.find_first_of(" \t\r\n") != std::string::npos) {
            add(rules::OverlayActiveClass, lineOf(n), prop + " must be one class name");
        }
    }
}

void Package3::checkOverlayAttributes(xmlNodePtr manifest) {
    for (xmlNodePtr n : childElements(manifest)) {
        if (localName(n) != "item" || nsOf(n) != kOpfNs) {
            continue;
        }
        auto overlay = attr(n, "media-overlay");
        auto id = attr(n, "id");
        if (!overlay || !id || !pkg_.byId.count(trimmed(*id))) {
            continue;
        }
        std::string target = trimmed(*overlay);
        size_t index = pkg_.byId.at(trimmed(*id));
        auto it = pkg_.byId.find(target);
        if (it == pkg_.byId.end()) {
            add(rules::OverlayItem, lineOf(n),
                "media-overlay=\"" + target + "\" names no manifest item");
        } else if (pkg_.items[it->second].mediaType != kSmilType) {
            add(rules::OverlayItem, lineOf(n),
                "media-overlay=\"" + target + "\" must name a media overlay (" + kSmilType +
                    "), not a " + pkg_.items[it->second].mediaType + " item");
        } else if (!isContentDocument(pkg_.items[index].mediaType)) {
            add(rules::OverlayItem, lineOf(n),
                "only XHTML and SVG content documents may have a media overlay");
        } else {
            pkg_.mediaOverlay[index] = target;
        }
    }
}

} // namespace pagrin
