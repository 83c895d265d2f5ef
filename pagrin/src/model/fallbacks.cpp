/*
 * Follows fallback ids through byId from item to item until `accept` takes one or the chain gives
 * out.
 */
#include "model/fallbacks.h"

#include <set>

namespace pagrin {

bool fallbackChainReaches(const Package& pkg, long index,
                          const std::function<bool(const Item&)>& accept) {
    std::set<long> seen;
    // insert reports false for a repeated index, which ends a cycle.
    while (index >= 0 && seen.insert(index).second) {
        const Item& item = pkg.items[static_cast<size_t>(index)];
        if (accept(item)) {
            return true;
        }
        auto next = pkg.byId.find(item.fallback);
        index =
            item.fallback.empty() || next == pkg.byId.end() ? -1 : static_cast<long>(next->second);
    }
    return false;
}

} // namespace pagrin
