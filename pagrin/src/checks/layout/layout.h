// Fixed-layout pages: each must say the size it was laid out for.
#pragma once

#include "model/documents.h"

namespace pagrin {

void checkLayout(const Publication& pub, Report& report);

} // namespace pagrin
