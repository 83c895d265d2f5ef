// The content check families in the one order they run. The first error found
// sets the status, so this order decides which status a package with several
// faults gets.
#pragma once

#include "model/documents.h"

#include <vector>

namespace pagrin {

struct ContentFamily {
    const char* name;
    bool epub3Only; // skipped for OPF 2.0 and Open eBook 1.x packages
    void (*check)(const Publication& pub, Report& report);
};

// Every content check family, in run order.
const std::vector<ContentFamily>& contentFamilies();

// Runs the families that apply to the package over what load/ parsed.
void checkContent(const Publication& pub, Report& report);

// The checks load/ runs on each document as it is parsed (its ParsedHook).
void checkAsParsed(const Package& pkg, const Item& item, const ParsedDoc& doc, Report& report);

} // namespace pagrin
