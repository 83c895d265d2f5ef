// Add folder's deep scan against find(1) on the same tree, warm cache, side by side.
//
//   scan_bench [DIR]
//
// Builds a tree of about 100,000 files in 5,000 folders under DIR (10% package files, some
// spelt .OPF, some hidden files and folders), unless DIR already holds one, then times
// FindFilesDeep(DIR, "*.opf") and `find DIR -iname '*.opf'` alternately and prints the
// medians, their ratio and what each found. Without DIR a temporary tree is made and removed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchTiming.h"
#include "core/misc_funcs.h"

extern char** environ;

namespace {

class QuietHost : public ScanHost {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
};

void Touch(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (write(fd, "<package/>\n", 11) < 0) {
        }
        close(fd);
    }
}

// 10 x 10 x 49 leaf folders under 110 inner ones: 5,010 folders with 20 files each.
void BuildTree(const std::string& root) {
    int fileNo = 0;
    auto fill = [&](const std::string& dir, int folderNo) {
        for (int i = 0; i < 20; ++i, ++fileNo) {
            std::string name;
            if (fileNo % 10 == 0)
                name = "book" + std::to_string(fileNo) + (fileNo % 50 == 0 ? ".OPF" : ".opf");
            else
                name = "page" + std::to_string(fileNo) + (fileNo % 3 ? ".xhtml" : ".css");
            Touch(dir + name);
        }
        if (folderNo % 10 == 0)
            Touch(dir + ".hidden" + std::to_string(folderNo) + ".opf");
        if (folderNo % 100 == 0) {
            mkdir((dir + ".cache").c_str(), 0755);
            for (int i = 0; i < 5; ++i)
                Touch(dir + ".cache/cached" + std::to_string(i) + ".opf");
        }
    };
    int folderNo = 0;
    for (int a = 0; a < 10; ++a) {
        const std::string da = root + "shelf" + std::to_string(a) + "/";
        mkdir(da.c_str(), 0755);
        fill(da, folderNo++);
        for (int b = 0; b < 10; ++b) {
            const std::string db = da + "Author " + std::to_string(b) + "/";
            mkdir(db.c_str(), 0755);
            fill(db, folderNo++);
            for (int c = 0; c < 49; ++c) {
                const std::string dc = db + "title" + std::to_string(c) + "/";
                mkdir(dc.c_str(), 0755);
                fill(dc, folderNo++);
            }
        }
    }
    std::printf("built %d files in %d folders under %s\n", fileNo, folderNo, root.c_str());
}

// Runs find with its output into a pipe and counts the lines, so it pays for its output as
// the scan pays for its records.
long RunFind(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawnp(&pid, "find", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    long lines = 0;
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        lines += std::count(buf, buf + n, '\n');
    close(fds[0]);
    if (rc != 0)
        return -1;
    int status;
    waitpid(pid, &status, 0);
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    bool temporary = argc < 2;
    std::string root;
    if (temporary) {
        char name[] = "/tmp/folvane-scan-bench-XXXXXX";
        if (!mkdtemp(name))
            return 1;
        root = name;
    } else {
        root = argv[1];
        mkdir(root.c_str(), 0755);
    }
    if (root.back() != '/')
        root += '/';
    if (access((root + "shelf0").c_str(), F_OK) != 0)
        BuildTree(root);

    const std::string dir = root.substr(0, root.size() - 1);
    QuietHost host;
    size_t scanned = 0;
    long findAll = 0, findVisible = 0;
    auto scan = [&] {
        TDupFileList found;
        FindFilesDeep(FolderPath(root), "*.opf", found, host, nullptr);
        scanned = found.size();
    };
    auto find = [&] { findAll = RunFind({"find", dir, "-iname", "*.opf"}); };
    scan(); // warm the cache for both
    find();
    std::vector<double> tScan, tFind;
    for (int r = 0; r < 9; ++r) {
        tScan.push_back(Seconds(scan));
        tFind.push_back(Seconds(find));
    }
    findVisible =
        RunFind({"find", dir, "-name", ".*", "-prune", "-o", "-iname", "*.opf", "-print"});

    const double s = Median(tScan), f = Median(tFind);
    std::printf("FindFilesDeep *.opf          %8.1f ms  (median of 9)\n", s * 1e3);
    std::printf("find -iname '*.opf'          %8.1f ms  (median of 9)\n", f * 1e3);
    std::printf("ratio scan / find            %8.2f  (target <= 1.5)\n", s / f);
    std::printf("found: scan %zu, find %ld (hidden included), find without hidden %ld\n", scanned,
                findAll, findVisible);

    if (temporary)
        nftw(
            dir.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 32,
            FTW_DEPTH | FTW_PHYS);
    return scanned == static_cast<size_t>(findVisible) ? 0 : 2;
}
