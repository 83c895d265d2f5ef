// What the XML files of an EPUB 3 book declare before their root element:
// their encoding and XML version, and document type declarations, of which
// only the few well-known ones are allowed since readers never fetch a DTD.
// Read from the prologs the loader recorded as the parser saw them.
#pragma once

#include "model/documents.h"

namespace pagrin {

// The package document and every XML item read whole; nothing for other
// versions than 3.0.
void checkDoctypes(const Publication& pub, Report& report);

} // namespace pagrin
