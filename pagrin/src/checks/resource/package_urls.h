// Resource rules for the URLs of the package document itself: the schemes no
// part of it may use, and the remote resources its links may name.
#pragma once

#include "base/paths.h"
#include "base/report.h"
#include "model/package.h"

namespace pagrin {

// Reports a data: or file: URL standing in the package document; `named` says
// where ("guide reference href=\"...\"").
void checkPackageUrlScheme(const Package& pkg, const Ref& ref, long line, const std::string& named,
                           Report& report);

// A linked record stays outside the book; listed in the manifest as well, it
// becomes a publication resource, and only audio, video and fonts may be
// remote ones.
void checkRemoteLink(const Package& pkg, const PackageRef& link, Report& report);

} // namespace pagrin
