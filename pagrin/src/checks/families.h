// The content check families in the one order they run: the order of their
// lines in the logs. The status of a package with several faults does not
// depend on it (base/families.def).
#pragma once

#include "model/documents.h"

#include <vector>

namespace pagrin {

struct ContentFamily {
    const char* name;
    Status family; // skipped for OPF 2.0 and Open eBook 1.x packages when the family is EPUB 3 only
    void (*check)(const Publication& pub, Report& report);
};

// Every content check family, in run order.
const std::vector<ContentFamily>& contentFamilies();

// Runs the families that apply to the package over what load/ parsed.
void checkContent(const Publication& pub, Report& report);

// The checks load/ runs on each document as it is parsed (its ParsedHook).
void checkAsParsed(const Package& pkg, const Item& item, const ParsedDoc& doc, Report& report);

} // namespace pagrin
