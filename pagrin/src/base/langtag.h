// The grammar of language tags (BCP 47, RFC 5646 section 2.1), without the
// registry: a tag may be well-formed and still name no language. One parser
// for the package's languages, the pages' lang attributes and the
// accessibility checks.
#pragma once

#include <string>

namespace pagrin {

// Well-formed by the grammar of BCP 47: language (with up to three extended
// subtags), script, region, variants, extensions, private use, and the
// irregular grandfathered tags the grammar cannot express.
bool isWellFormedLanguageTag(const std::string& tag);

} // namespace pagrin
