#include "cli/package_queue.h"

#include <map>

#include "core/misc_funcs.h"
#include "core/platform.h"
#include "core/publishing.h"
#include "core/sorted_list.h"

namespace {

// Collects what the scanner would show the user, to report it as an error instead.
class CollectingHost : public ScanHost {
public:
    void ShowMessage(const std::string& text) override { message = text; }
    std::string message;
};

} // namespace

QueueResult BuildQueue(const std::vector<std::string>& paths, bool subfolders) {
    QueueResult result;
    std::vector<std::string> whole;
    whole.reserve(paths.size());
    // The scanner moves the current folder, so every path is made whole before any scan.
    for (const std::string& given : paths)
        whole.push_back(WholePath(given));
    std::vector<std::string> found;
    std::map<std::string, std::string> keys; // the first root that finds a package names it
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& given = paths[i];
        const std::string& path = whole[i];
        switch (KindOfPath(path)) {
        case PathKind::Folder: {
            const FolderPath root(path);
            CollectingHost scanHost;
            std::vector<std::string> packages =
                PackagesInFolder(root, subfolders, scanHost, nullptr);
            if (!scanHost.message.empty()) {
                result.error = "cannot enter the folder " + given;
                return result;
            }
            for (std::string& full : packages) {
                std::string key =
                    full.starts_with(root.Str()) ? full.substr(root.size()) : ExtractFileName(full);
                keys.emplace(full, std::move(key));
                found.push_back(std::move(full));
            }
            break;
        }
        case PathKind::Package:
            keys.emplace(path, path);
            found.push_back(path);
            break;
        case PathKind::NotAPackage:
            result.error = "not a package file (.opf): " + given;
            return result;
        default:
            result.error = "no such file or folder: " + given;
            return result;
        }
    }
    TSortedTextList queue;
    queue.AddUnique(found);
    result.packages.reserve(static_cast<size_t>(queue.Count()));
    result.shardKeys.reserve(static_cast<size_t>(queue.Count()));
    for (int i = 0; i < queue.Count(); ++i) {
        result.packages.push_back(queue[i]);
        const auto key = keys.find(queue[i]);
        result.shardKeys.push_back(key != keys.end() ? key->second : queue[i]);
    }
    return result;
}

std::uint64_t ShardHash(std::string_view key) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

int ShardOfKey(std::string_view key, int n) {
    if (n < 1)
        return 1;
    return static_cast<int>(ShardHash(key) % static_cast<std::uint64_t>(n)) + 1;
}

std::vector<std::string> ShardOf(const QueueResult& queue, int k, int n) {
    std::vector<std::string> slice;
    if (k < 1 || n < 1 || k > n)
        return slice;
    for (size_t i = 0; i < queue.packages.size(); ++i)
        if (n == 1 || ShardOfKey(queue.shardKeys[i], n) == k)
            slice.push_back(queue.packages[i]);
    return slice;
}
