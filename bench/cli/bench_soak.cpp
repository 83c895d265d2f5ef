// A long folvane-publish run: N small packages (copies of the corpus's minimal package) at
// -j 2 with the real Pagrin. While it runs, the command's memory and open descriptors are
// sampled; afterwards the per-package times of the JSON report are split into ten parts of
// the queue. Flat means the last part costs what the first did, memory and descriptors do
// not grow, and nothing is left behind: no private tool folder, no hidden temporary file
// beside a book, no compiler still running.
// Usage: bench_soak [packages] [jobs] [corpus]   (default 5000 packages, -j 2, the corpus
// folder the build was configured with)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchTiming.h"
#include "bench/cli/BookTree.h"

// Soak runs the whole measurement: it builds a scratch tree, starts the command there with its own
// TMPDIR, and polls it until it ends, taking a Sample on each poll. The per-package times are read
// from the JSON report after the command has exited. Report entries and samples are then cut into
// the same number of parts and printed row by row. Leftovers must look at the tree before it is
// removed, because its count helps decide the exit code that main passes on.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// The report is cut by number of packages and the samples by number of polls, so a row's two
// halves cover about the same stretch of the run, not exactly the same packages.
constexpr int kParts = 10;

// Zeros mean that nothing could be read, which happens when the process has just ended.
struct Sample {
    long rssKb = 0;
    size_t fds = 0;
};

// Reads the figures of the one process `pid`; the compilers it starts are not added in. A process
// that ends between the poll and this call gives zeros instead of an error.
Sample SampleOf(pid_t pid) {
    Sample s;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The label is six characters long and atol skips the blanks after it, so "VmRSS:   5120 kB"
    // gives 5120.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            s.rssKb = std::atol(line.c_str() + 6);
    std::error_code ec;
    // The error_code forms end the loop quietly if the folder vanishes while it is being listed;
    // the throwing forms would end the whole benchmark.
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end;
         !ec && it != end; it.increment(ec))
        ++s.fds;
    return s;
}

// The "seconds" of every package in the JSON report, in queue order.
std::vector<double> PackageSeconds(const fs::path& json) {
    std::ifstream in(json);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<double> seconds;
    // The pattern wants exactly one blank after the colon. A missing report or one laid out
    // differently gives an empty list, which Soak shows as a count that does not match.
    const std::regex field("\"seconds\": ([0-9.]+)");
    for (std::sregex_iterator it(all.begin(), all.end(), field), end; it != end; ++it)
        seconds.push_back(std::atof((*it)[1].str().c_str()));
    return seconds;
}

// Hidden names count at any depth under `books`, while in `tmp` each direct entry counts once,
// whatever it contains. Both folders must exist, or the iterators throw.
size_t Leftovers(const fs::path& books, const fs::path& tmp) {
    size_t left = 0;
    for (const auto& e : fs::recursive_directory_iterator(books))
        if (e.path().filename().string().starts_with("."))
            ++left;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp))
        ++left;
    return left;
}

int Soak(int argc, char** argv) {
    const int copies = argc > 1 ? std::atoi(argv[1]) : 5000;
    const std::string jobs = argc > 2 ? argv[2] : "2";
    const fs::path book = fs::path(argc > 3 ? argv[3] : CORPUS_DIR) / "epubcheck-epub2/minimal/OPS";
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char templ[] = "/tmp/folvane-bench-soak-XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    const fs::path root = templ;
    const std::vector<std::string> packages = MakeBookTree(root, book, copies, "package.opf");
    fs::create_directories(root / "app");
    fs::copy_file(FOLVANE_PUBLISH_PATH, root / "app/folvane-publish");
    fs::create_directories(root / "tool");
    fs::copy_file(PAGRIN_PATH, root / "tool/Pagrin.exe");
    // A temporary folder of the run's own starts empty, so whatever is in it afterwards was left
    // by this run.
    fs::create_directories(root / "tmp");

    std::vector<std::string> args{(root / "app/folvane-publish").string(),
                                  "--tool-folder",
                                  (root / "tool/").string(),
                                  "-j",
                                  jobs,
                                  "--json",
                                  (root / "run.json").string(),
                                  (root / "books").string()};
    std::vector<char*> argvs;
    for (auto& a : args)
        argvs.push_back(a.data());
    argvs.push_back(nullptr);
    std::vector<std::string> env{"TMPDIR=" + (root / "tmp").string()};
    for (char** e = environ; *e; ++e)
        if (!std::string(*e).starts_with("TMPDIR="))
            env.emplace_back(*e);
    // The pointers are taken once `env` is complete: a later emplace_back could move the strings
    // and leave them dangling.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

    std::vector<Sample> samples;
    int status = 0;
    const double wall = Seconds([&] {
        pid_t pid = 0;
        if (posix_spawn(&pid, argvs[0], &fa, nullptr, argvs.data(), envp.data()) != 0)
            std::abort();
        // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended. The
        // end is noticed after the sleep, so `wall` can be about 100 ms too long.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            samples.push_back(SampleOf(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    posix_spawn_file_actions_destroy(&fa);

    const std::vector<double> seconds = PackageSeconds(root / "run.json");
    std::printf("%d packages of %s at -j %s: %.1f s, %.1f packages/s, exit status %d\n", copies,
                book.string().c_str(), jobs.c_str(), wall, copies / wall,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    if (seconds.size() != packages.size())
        std::printf("the JSON report holds %zu of %zu packages\n", seconds.size(), packages.size());
    std::printf("part  ms/package (mean of the compile times)  peak RSS KB  peak fds\n");
    std::vector<double> means;
    for (int part = 0; part < kParts; ++part) {
        // Multiplying before dividing makes the parts meet without gap or overlap: 23 entries give
        // 0 to 2 for the first part and 20 to 23 for the last. With fewer than ten entries some
        // parts are empty and get a mean of 0.
        const size_t from = seconds.size() * part / kParts,
                     to = seconds.size() * (part + 1) / kParts;
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += seconds[i];
        means.push_back(to > from ? sum / static_cast<double>(to - from) * 1000 : 0);
        const size_t sFrom = samples.size() * part / kParts,
                     sTo = samples.size() * (part + 1) / kParts;
        long rss = 0;
        size_t fds = 0;
        for (size_t i = sFrom; i < sTo; ++i) {
            rss = std::max(rss, samples[i].rssKb);
            fds = std::max(fds, samples[i].fds);
        }
        std::printf("%4d  %8.2f  %10ld  %8zu\n", part + 1, means.back(), rss, fds);
    }
    // An empty first part has a mean of 0, which cannot be divided by.
    if (!means.empty() && means.front() > 0)
        std::printf("last part / first part: %.3f (flat: about 1)\n", means.back() / means.front());
    const size_t left = Leftovers(root / "books", root / "tmp");
    std::printf("left behind: %zu (hidden files beside the books, private tool folders)\n", left);
    std::error_code ec;
    fs::remove_all(root, ec);
    // Growth and missing report entries are printed for the reader to judge; the exit code depends
    // on leftovers and the command's own status.
    return left == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

} // namespace

// The filesystem calls in Soak throw on failure; caught here, that becomes a message and exit code
// 1.
int main(int argc, char** argv) {
    try {
        return Soak(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_soak: %s\n", e.what());
        return 1;
    }
}
