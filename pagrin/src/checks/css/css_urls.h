// What a url() of a style sheet answers to besides the rules of every
// reference: it names something, inside the book, that the manifest declares.
// The resource walk calls these where it meets each url().
#pragma once

#include "base/paths.h"
#include "model/package.h"

#include <string>

namespace pagrin {

// url() with nothing in it; `fontSource` for a src of @font-face.
void checkCssUrlEmpty(const std::string& file, long line, bool fontSource, Report& report);

// A remote url() that may stay remote; `target` is the manifest item it
// names, -1 when none.
void checkCssRemoteUrl(const std::string& file, long line, const std::string& shownUrl, long target,
                       Report& report);

// A url() without a scheme, `local` as it resolves from the style sheet's folder.
void checkCssLocalUrl(const Package& pkg, const std::string& file, long line,
                      const std::string& shownUrl, const Ref& local, Report& report);

} // namespace pagrin
