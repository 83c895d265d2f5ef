#pragma once

#include <string>
#include <vector>

// The queue a run works through, or a one-line error naming the path at fault.
struct QueueResult {
    std::vector<std::string> packages;
    std::string error;
};

// What the command line names, through the engine's intake: package files are queued as
// they are, folders are scanned for packages as Add folder scans them (deep when
// `subfolders`). Relative paths are taken from the current folder. Sorted, letter case
// ignored, and without duplicates, as the window's queue. The scanner leaves the current
// folder changed.
QueueResult BuildQueue(const std::vector<std::string>& paths, bool subfolders);

// The K-th (from 1) of N slices of the sorted queue: the packages at positions K, K + N,
// K + 2N, ... The slices of one queue are disjoint and together the whole queue.
std::vector<std::string> ShardOf(const std::vector<std::string>& queue, int k, int n);
