// The 3.0 spine rules: page progression and linear itemrefs.
#include "base/registry.h"
#include "load/package3.h"

namespace pagrin {

void Package3::checkSpine(xmlNodePtr spine) {
    if (!spine) {
        return;
    }
    if (auto dir = attr(spine, "page-progression-direction")) {
        std::string v = trimmed(*dir);
        if (v != "ltr" && v != "rtl" && v != "default") {
            add(rules::SpineAttribute, lineOf(spine),
                "page-progression-direction \"" + v + "\" must be ltr, rtl or default");
        }
    }
    size_t itemrefs = 0, linear = 0;
    for (xmlNodePtr n : childElements(spine)) {
        if (localName(n) != "itemref" || nsOf(n) != kOpfNs) {
            continue;
        }
        ++itemrefs;
        linear += trimmed(attr(n, "linear").value_or("yes")) != "no";
        auto idref = attr(n, "idref");
        auto it = idref ? pkg_.byId.find(trimmed(*idref)) : pkg_.byId.end();
        if (it != pkg_.byId.end()) {
            checkItemref(n, it->second);
        }
    }
    // With every document auxiliary, a reader that skips non-linear ones
    // would have nothing to open the book at.
    if (itemrefs > 0 && linear == 0) {
        add(rules::SpineLinear, lineOf(spine),
            "every itemref is linear=\"no\"; at least one must be part of the reading order");
    }
}

void Package3::checkItemref(xmlNodePtr n, size_t index) {
    if (auto linear = attr(n, "linear")) {
        std::string v = trimmed(*linear);
        if (v == "no") {
            pkg_.nonLinear.emplace(index, lineOf(n));
        } else if (v != "yes") {
            add(rules::SpineAttribute, lineOf(n), "linear=\"" + v + "\" must be \"yes\" or \"no\"");
        }
    }
    checkItemrefProperties(n, index);
}

} // namespace pagrin
