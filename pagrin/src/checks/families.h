// Every check in the one order they run: the order of their lines in the
// logs. The status of a package with several faults does not depend on it
// (base/families.def).
#pragma once

#include "model/documents.h"

#include <vector>

namespace pagrin {

// The package checks read the package as loaded, before any document is
// parsed: a package they fail is neither rewritten nor packed. The content
// checks read the parsed documents too.
enum class Stage { Package, Content };

struct Check {
    const char* name;
    Status family; // skipped for OPF 2.0 and Open eBook 1.x packages when the family is EPUB 3 only
    Stage stage;
    void (*run)(const Publication& pub, Report& report);
};

// Every check, in run order.
const std::vector<Check>& allChecks();

// Runs the checks of the stage that apply to the package over what load/
// read; the package stage's publication has no parsed documents.
void runChecks(Stage stage, const Publication& pub, Report& report);

} // namespace pagrin
