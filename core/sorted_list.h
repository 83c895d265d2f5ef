#pragma once

#include <deque>
#include <string>
#include <vector>

// The items of a sorted list box: ascending, letter case ignored (CompareTextNoCase), each
// item with a payload of its own. Lookups and inserts are binary searches over cached
// collation keys, and bulk adds merge, so a queue of 100,000 paths stays fast.
class TSortedTextList {
public:
    struct Item {
        std::string text;
        std::string data;
        std::string key;
    };

    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int index) const { return items_[index].text; }
    const Item& At(int index) const { return items_[index]; }

    // Index of the item equal to `text` without regard to case, or -1.
    int IndexOf(const std::string& text) const;
    // Inserts at the sorted place (after equal items) and returns the index.
    int Add(const std::string& text, const std::string& data = {});
    // Adds every text not yet present (nor earlier in `texts`), in one merge; returns the
    // indices (in the new list) of the added items, ascending.
    std::vector<int> AddUnique(const std::vector<std::string>& texts);
    void Delete(int index);
    // Deletes `count` items from `first` on; cheap at either end of the list.
    void DeleteRange(int first, int count);
    // Deletes the items at the given indices (any order, duplicates ignored) in one pass.
    void DeleteMany(std::vector<int> indices);
    void Clear() { items_.clear(); }

private:
    // A deque, so that the print run taking the first entry off a long queue costs nothing
    // per package, where a vector would shift every other entry.
    std::deque<Item> items_;
};
