/*
 * Turns the paths given to a run into one sorted queue and divides it into shards. BuildQueue
 * gathers packages and unreadable paths, each list with a parallel list of keys, and ShardOf and
 * NotReadOfShard pick items by those keys. The choice depends on the key and N alone, so runs that
 * see the same keys can split the work without exchanging anything.
 */
#include "cli/package_queue.h"

#include <map>

#include "core/misc_funcs.h"
#include "core/platform.h"
#include "core/publishing.h"
#include "core/sorted_list.h"

namespace {

// The scanner's message box has no place here: what a scan could not read comes back with
// its reason, as part of the queue.
class QuietHost : public ScanHost {
public:
    void ShowMessage(const std::string&) override {}
};

// The path that picks a shard: relative to the folder that found it.
std::string KeyUnder(const FolderPath& root, const std::string& full) {
    // With root "/mnt/a/", "/mnt/a/x/b.opf" gives "x/b.opf", so the same tree under another root
    // yields the same keys.
    return full.starts_with(root.Str()) ? full.substr(root.size()) : ExtractFileName(full);
}

} // namespace

QueueResult BuildQueue(const std::vector<std::string>& paths, bool subfolders) {
    QueueResult result;
    const Intake intake = SortOutPaths(paths, IntakePolicy::Refuse);
    // One refused path ends the whole build: the caller gets the error and an empty queue.
    if (!intake.refused.empty()) {
        result.error = intake.refused;
        return result;
    }
    std::vector<std::string> found;
    std::map<std::string, std::string> keys; // the first root that finds a package names it
    std::map<std::string, UnreadPath> unread;
    for (const UnreadPath& u : intake.notRead) {
        keys.emplace(u.path, u.path);
        unread.emplace(u.path, u);
    }
    for (const IntakeItem& item : intake.items) {
        if (item.kind == PathKind::Package) {
            keys.emplace(item.path, item.path);
            found.push_back(item.path);
            continue;
        }
        const FolderPath root(item.path);
        QuietHost scanHost;
        FolderScan scan = PackagesInFolder(root, subfolders, scanHost, nullptr);
        for (std::string& full : scan.packages) {
            // emplace keeps an existing key, so the order of overlapping roots matters. The key is
            // also made before the next line moves the string away.
            keys.emplace(full, KeyUnder(root, full));
            found.push_back(std::move(full));
        }
        for (UnreadPath& u : scan.notRead) {
            keys.emplace(u.path, KeyUnder(root, u.path));
            unread.emplace(u.path, std::move(u));
        }
    }
    TSortedTextList queue;
    queue.AddUnique(found);
    result.packages.reserve(static_cast<size_t>(queue.Count()));
    result.shardKeys.reserve(static_cast<size_t>(queue.Count()));
    for (int i = 0; i < queue.Count(); ++i) {
        result.packages.push_back(queue[i]);
        const auto key = keys.find(queue[i]);
        // The lookup needs the exact spelling; a path without a key falls back to itself.
        result.shardKeys.push_back(key != keys.end() ? key->second : queue[i]);
    }
    // The map holds one entry per path, so a path reported by several scans is listed once, with
    // its first reason.
    for (auto& [path, u] : unread) {
        result.notReadKeys.push_back(keys[path]);
        result.notRead.push_back(std::move(u));
    }
    return result;
}

std::uint64_t ShardHash(std::string_view key) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : key) {
        // The cast gives the same hash whether char is signed or not. Changing any step here would
        // move packages to other shards, so cooperating runs must hash alike.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

int ShardOfKey(std::string_view key, int n) {
    if (n < 1)
        return 1;
    // The remainder is 0 to n - 1 and shards count from 1: with n = 4, a remainder of 2 means
    // shard 3.
    return static_cast<int>(ShardHash(key) % static_cast<std::uint64_t>(n)) + 1;
}

namespace {

// The items whose keys fall to shard K of N, in their order.
template <typename Item>
std::vector<Item> SliceOf(const std::vector<Item>& items, const std::vector<std::string>& keys,
                          int k, int n) {
    std::vector<Item> slice;
    if (k < 1 || n < 1 || k > n)
        return slice;
    // keys must be at least as long as items and in the same order. For a fixed N each item falls
    // to exactly one K, so the slices neither overlap nor leave gaps.
    for (size_t i = 0; i < items.size(); ++i)
        if (n == 1 || ShardOfKey(keys[i], n) == k)
            slice.push_back(items[i]);
    return slice;
}

} // namespace

std::vector<std::string> ShardOf(const QueueResult& queue, int k, int n) {
    return SliceOf(queue.packages, queue.shardKeys, k, n);
}

std::vector<UnreadPath> NotReadOfShard(const QueueResult& queue, int k, int n) {
    return SliceOf(queue.notRead, queue.notReadKeys, k, n);
}
