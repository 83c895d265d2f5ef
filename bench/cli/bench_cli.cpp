// folvane-publish against the floor: N copies of a corpus book published with Pagrin by
// (a) a bare loop that starts the compiler on each package and reads the first status line,
// (b) folvane-publish -j 1, (c) folvane-publish -j 2, side by side in one run.
// Usage: bench_cli [copies] [rounds] [book folder]   (default 500 copies, 1 round, the
// smallest book of the corpus).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchTiming.h"
#include "bench/cli/BookTree.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct Timing {
    double wall = 0;
    double cpu = 0; // user + system of the process and every compiler it waited for
};

double CpuOf(const rusage& ru) {
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Starts `args` with output to /dev/null and returns its wall and CPU time.
Timing RunTimed(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    Timing t;
    int status = 0;
    rusage ru{};
    t.wall = Seconds([&] {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
            std::abort();
        wait4(pid, &status, 0, &ru);
    });
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s: exit status %d\n", args[0].c_str(), status);
    t.cpu = CpuOf(ru);
    return t;
}

// The floor: start, wait, read the first status line; nothing else.
Timing BareLoop(const std::string& tool, const std::vector<std::string>& packages) {
    const std::string exe = tool + "Pagrin.exe";
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    size_t failed = 0;
    Timing t;
    t.wall = Seconds([&] {
        for (const auto& p : packages) {
            char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(p.c_str()), nullptr};
            pid_t pid = 0;
            if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0)
                std::abort();
            int status = 0;
            waitpid(pid, &status, 0);
            std::ifstream log(tool + "Pagrin.log");
            std::string first;
            std::getline(log, first);
            failed += first.rfind("[ERROR_NONE]", 0) == 0 ? 0 : 1;
        }
    });
    getrusage(RUSAGE_CHILDREN, &after);
    t.cpu = CpuOf(after) - CpuOf(before);
    if (failed > 0)
        std::fprintf(stderr, "bare loop: %zu packages failed\n", failed);
    return t;
}

fs::path SmallestBook() {
    fs::path best;
    uintmax_t bestSize = UINTMAX_MAX;
    for (const auto& d : fs::directory_iterator(fs::path(CORPUS_DIR) / "standardebooks")) {
        uintmax_t size = 0;
        for (const auto& f : fs::recursive_directory_iterator(d.path() / "src/epub"))
            size += f.is_regular_file() ? f.file_size() : 0;
        if (size < bestSize) {
            bestSize = size;
            best = d.path() / "src/epub";
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::atoi(argv[1]) : 500;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    const fs::path book = argc > 3 ? fs::path(argv[3]) : SmallestBook();
    char templ[] = "/tmp/folvane-bench-cli-XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    const fs::path root = templ;
    const std::vector<std::string> packages = MakeBookTree(root, book, copies, "content.opf");
    // A program folder of its own, so the failure logs and settings of the build stay apart.
    fs::create_directories(root / "app");
    fs::copy_file(FOLVANE_PUBLISH_PATH, root / "app/folvane-publish");
    fs::create_directories(root / "tool");
    fs::copy_file(PAGRIN_PATH, root / "tool/Pagrin.exe");
    const std::string exe = (root / "app/folvane-publish").string();
    const std::string tool = (root / "tool/").string();
    const std::string books = (root / "books").string();

    // Every run writes its books afresh: replacing the books of the run before costs the file
    // system more than writing new ones, and would weigh on the later runs alone.
    const auto fresh = [&packages] {
        for (const auto& p : packages)
            fs::remove(fs::path(p).replace_extension(".epub"));
    };
    std::vector<double> bare, barecpu, j1, j2, j2cpu, j1cpu;
    for (int r = 0; r < rounds; ++r) {
        fresh();
        const Timing b = BareLoop(tool, packages);
        fresh();
        const Timing one = RunTimed({exe, "--tool-folder", tool, "-j", "1", books});
        fresh();
        const Timing two = RunTimed({exe, "--tool-folder", tool, "-j", "2", books});
        barecpu.push_back(b.cpu);
        bare.push_back(b.wall);
        j1.push_back(one.wall);
        j1cpu.push_back(one.cpu);
        j2.push_back(two.wall);
        j2cpu.push_back(two.cpu);
    }
    const double n = copies;
    std::printf("%d copies of %s, %d round(s), medians\n", copies, book.string().c_str(), rounds);
    std::printf("bare loop   %8.2f s  %6.1f books/s  cpu %.2f s\n", Median(bare), n / Median(bare),
                Median(barecpu));
    std::printf("-j 1        %8.2f s  %6.1f books/s  cpu %.2f s\n", Median(j1), n / Median(j1),
                Median(j1cpu));
    std::printf("-j 2        %8.2f s  %6.1f books/s  cpu %.2f s\n", Median(j2), n / Median(j2),
                Median(j2cpu));
    std::printf("-j 1 / bare loop            %.3f  (target <= 1.05)\n", Median(j1) / Median(bare));
    std::printf("-j 2 wall / (cpu / 2)       %.3f  (target <= 1.10)\n",
                Median(j2) / (Median(j2cpu) / 2));
    std::printf("-j 1 / -j 2                 %.3f\n", Median(j1) / Median(j2));
    std::printf("overhead per package (-j 1 - bare) %.2f ms\n",
                (Median(j1) - Median(bare)) / n * 1000);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
