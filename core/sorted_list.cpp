/*
 * Keeps items_ ordered by the collation key stored in each item, so that listed texts need not be
 * collated again. Single lookups and inserts search by halves, while AddUnique and DeleteMany go
 * through the list once for a whole batch. The searches and the merge rely on that order, and the
 * deletions keep it by leaving the survivors in sequence.
 */
#include "core/sorted_list.h"

#include <algorithm>

#include "core/text_compare.h"

namespace {
bool KeyLess(const TSortedTextList::Item& item, const std::string& key) {
    return item.key < key;
}
// std::upper_bound passes the sought value first and std::lower_bound the element first, hence two
// comparers with opposite parameters.
bool KeyGreater(const std::string& key, const TSortedTextList::Item& item) {
    return key < item.key;
}
} // namespace

int TSortedTextList::IndexOf(const std::string& text) const {
    const std::string key = CollationKey(text);
    auto it = std::lower_bound(items_.begin(), items_.end(), key, KeyLess);
    // Keys carry the folded text, so equal keys mean equal without regard to case.
    if (it == items_.end() || it->key != key)
        return -1;
    return static_cast<int>(it - items_.begin());
}

int TSortedTextList::Add(const std::string& text, const std::string& data) {
    std::string key = CollationKey(text);
    auto it = std::upper_bound(items_.begin(), items_.end(), key, KeyGreater);
    it = items_.insert(it, Item{text, data, std::move(key)});
    return static_cast<int>(it - items_.begin());
}

std::vector<int> TSortedTextList::AddUnique(const std::vector<std::string>& texts) {
    std::vector<Item> fresh;
    fresh.reserve(texts.size());
    for (const auto& t : texts)
        fresh.push_back(Item{t, {}, CollationKey(t)});
    // Sorting positions rather than the items keeps the moves small once the batch no
    // longer fits the cache; ties broken by position keep the first of texts repeated in
    // other case.
    std::vector<size_t> order(fresh.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = fresh[a].key.compare(fresh[b].key);
        return c < 0 || (c == 0 && a < b);
    });

    // Merges two sorted runs. With "a", "c" listed and "d", "B", "b", "C" given, "B" lands at 1,
    // "b" repeats it, "C" matches "c", and "d" lands at 3, so the result is {1, 3}.
    std::deque<Item> merged;
    std::vector<int> added;
    auto old = items_.begin();
    const std::string* previous = nullptr;
    for (size_t i : order) {
        Item& item = fresh[i];
        if (previous && *previous == item.key)
            continue; // repeated within the batch
        while (old != items_.end() && old->key < item.key)
            merged.push_back(std::move(*old++));
        if (old != items_.end() && old->key == item.key) {
            previous = &old->key;
            continue; // already listed
        }
        // Everything smaller has been moved over by now, so the current size is the item's final
        // index.
        added.push_back(static_cast<int>(merged.size()));
        merged.push_back(std::move(item));
        // Appending to a deque leaves references to its elements valid, so this pointer survives
        // later additions.
        previous = &merged.back().key;
    }
    while (old != items_.end())
        merged.push_back(std::move(*old++));
    items_ = std::move(merged);
    return added;
}

void TSortedTextList::Delete(int index) {
    items_.erase(items_.begin() + index);
}

void TSortedTextList::DeleteRange(int first, int count) {
    items_.erase(items_.begin() + first, items_.begin() + first + count);
}

void TSortedTextList::DeleteMany(std::vector<int> indices) {
    std::sort(indices.begin(), indices.end());
    auto next = indices.begin();
    size_t kept = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        // Steps past duplicates and negative indices; those beyond the end never match.
        while (next != indices.end() && *next < static_cast<int>(i))
            ++next;
        if (next != indices.end() && *next == static_cast<int>(i))
            continue;
        // Survivors close the gaps: of five items with {3, 1, 3} given, items 2 and 4 move to 1
        // and 2, and the last two places are erased.
        if (kept != i)
            items_[kept] = std::move(items_[i]);
        ++kept;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
}
