// Open eBook 1.x packages predate EPUB: readers and validators expect the OPF
// 2.0 form, so such packages are rewritten on the way into the book.
#pragma once

#include "base/report.h"
#include "load/package.h"
#include "model/package.h"

namespace pagrin {

// Media type an Open eBook 1.x item gets in the book.
std::string modernMediaType(const std::string& mediaType);

// Replaces pkg.data by an OPF 2.0 package with the same metadata, manifest,
// spine and guide, and adds a generated NCX table of contents built from the
// spine (the old form had none). The spine pages it parses for their titles
// go to `early`.
void convertLegacy(Package& pkg, const PackageParts& parts, Report& report, EarlyParsed& early);

} // namespace pagrin
