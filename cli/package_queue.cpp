#include "cli/package_queue.h"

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
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& given = paths[i];
        const std::string& path = whole[i];
        switch (KindOfPath(path)) {
        case PathKind::Folder: {
            CollectingHost scanHost;
            std::vector<std::string> packages =
                PackagesInFolder(path, subfolders, scanHost, nullptr);
            if (!scanHost.message.empty()) {
                result.error = "cannot enter the folder " + given;
                return result;
            }
            found.insert(found.end(), packages.begin(), packages.end());
            break;
        }
        case PathKind::Package:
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
    for (int i = 0; i < queue.Count(); ++i)
        result.packages.push_back(queue[i]);
    return result;
}

std::vector<std::string> ShardOf(const std::vector<std::string>& queue, int k, int n) {
    std::vector<std::string> slice;
    if (k < 1 || n < 1 || k > n)
        return slice;
    for (size_t i = static_cast<size_t>(k - 1); i < queue.size(); i += static_cast<size_t>(n))
        slice.push_back(queue[i]);
    return slice;
}
