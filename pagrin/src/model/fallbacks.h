// A reader that cannot show an item follows its fallback chain to one it can;
// the checks ask where such a chain leads.
#pragma once

#include "model/package.h"

#include <functional>

namespace pagrin {

// Whether `accept` holds for the item at `index` or for one its fallback
// chain leads to. The walk ends at a fallback that names no item or comes
// back to an item already seen; `index` -1 is no item at all.
bool fallbackChainReaches(const Package& pkg, long index,
                          const std::function<bool(const Item&)>& accept);

} // namespace pagrin
