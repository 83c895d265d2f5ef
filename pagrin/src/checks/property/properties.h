// The properties of manifest items against the vocabulary, against the media
// types they apply to, and against what the content really does: a reader
// prepares for scripts, MathML, SVG, switches and remote resources only when
// the item announces them.
#pragma once

#include "model/package.h"

#include <map>

namespace pagrin {

// What a document does that its manifest properties must announce, as the
// resource walk finds it.
struct ContentFeatures {
    bool scripted = false;
    bool mathml = false;
    bool svgInline = false;
    bool svgLinked = false;
    bool switches = false;
    bool remote = false;
    bool mayFetch = false; // scripts or plugins could load what we cannot see
    bool known = false;    // the document or style sheet was read
};

// Every item's properties, in manifest order; `features` by manifest index.
void checkItemProperties(const Package& pkg, const std::map<size_t, ContentFeatures>& features,
                         Report& report);

// A media overlay that plays remote audio must say so, as a document must.
void checkOverlayProperties(const Package& pkg, const Item& overlay, bool playsRemote,
                            Report& report);

} // namespace pagrin
