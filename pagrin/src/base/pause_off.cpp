#include "base/pause.h"

namespace pagrin {

void pausePoint(const char*) {}

} // namespace pagrin
