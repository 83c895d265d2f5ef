// The 3.0 spine rules: page progression and linear itemrefs.
#include "base/registry.h"
#include "base/text.h"
#include "checks/package3.h"

namespace pagrin {

void Package3::checkSpine() {
    if (!pkg_.hasSpine) {
        return;
    }
    if (const auto& dir = pkg_.pageProgression) {
        std::string v = trimmed(*dir);
        if (v != "ltr" && v != "rtl" && v != "default") {
            add(rules::SpineAttribute, pkg_.spineLine,
                "page-progression-direction \"" + v + "\" must be ltr, rtl or default");
        }
    }
    size_t linear = 0;
    for (const SpineRef& ref : pkg_.spineRefs) {
        linear += trimmed(ref.linear.value_or("yes")) != "no";
        auto it = pkg_.byId.find(ref.idref);
        if (it != pkg_.byId.end()) {
            checkItemref(ref);
        }
    }
    // With every document auxiliary, a reader that skips non-linear ones
    // would have nothing to open the book at.
    if (!pkg_.spineRefs.empty() && linear == 0) {
        add(rules::SpineLinear, pkg_.spineLine,
            "every itemref is linear=\"no\"; at least one must be part of the reading order");
    }
}

void Package3::checkItemref(const SpineRef& ref) {
    if (ref.linear) {
        std::string v = trimmed(*ref.linear);
        if (v != "yes" && v != "no") {
            add(rules::SpineAttribute, ref.line, "linear=\"" + v + "\" must be \"yes\" or \"no\"");
        }
    }
    checkItemrefProperties(ref);
}

} // namespace pagrin
