#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/publishing.h"

// The queue a run works through, or a one-line error naming the path at fault.
struct QueueResult {
    std::vector<std::string> packages;
    // For each package, the path that picks its shard: relative to the folder named on the
    // command line that found it (the first such folder), or the whole path of a package
    // named itself.
    std::vector<std::string> shardKeys;
    // What the scans found but could not read, in byte order of the path, with the keys that
    // pick their shards as a package's key would.
    std::vector<UnreadPath> notRead;
    std::vector<std::string> notReadKeys;
    std::string error;
};

// What the command line names, through the engine's intake (refusing what is neither a
// package nor a folder): package files are queued as they are, folders are scanned for
// packages as Add folder scans them (deep when `subfolders`). Relative paths are taken from
// the current folder. Sorted, letter case ignored, and without duplicates, as the window's
// queue. A folder or package that is there but cannot be read is no error of the command
// line: it is listed in `notRead`. The scanner leaves the current folder changed.
QueueResult BuildQueue(const std::vector<std::string>& paths, bool subfolders);

// FNV-1a, 64 bits, over the bytes of `key`.
std::uint64_t ShardHash(std::string_view key);
// The shard (from 1) of N that takes the package with this key: ShardHash(key) mod N, plus 1.
int ShardOfKey(std::string_view key, int n);

// The K-th (from 1) of N slices of the queue, in queue order: the packages whose key falls to
// shard K. A package's slice depends on its own key alone, so neither the collation nor other
// packages coming or going move it; the slices of one queue are disjoint and cover it.
std::vector<std::string> ShardOf(const QueueResult& queue, int k, int n);
// The K-th of N slices of what could not be read, by the same keys.
std::vector<UnreadPath> NotReadOfShard(const QueueResult& queue, int k, int n);
