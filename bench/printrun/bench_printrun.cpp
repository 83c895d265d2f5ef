// The print run's own cost per package, measured side by side with (a) a bash loop that
// starts the same compiler and reads the first status line with `read`, and (b) a bare loop
// of posix_spawn and waitpid, the floor. Usage: bench_printrun [packages] [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include "bench/BenchTiming.h"
#include "dialogs/DialogService.h"
#include "controls/SortedListBox.h"
#include "app/Unit1.h"

// Runs the same packages through three drivers, BashLoop, BareLoop and PrintRun, each returning
// the seconds it took. main prepares one scratch folder with the compiler and the package files,
// calls the three in turn in every round, and compares their medians. All three start the same
// Pagrin.exe from the shared tool folder, so the differences come from the drivers.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Counts messages instead of showing them, so that no box waits for an answer in an unattended
// run. PrintRun treats any count above zero as a sign of trouble.
class SilentDialogs : public TDialogService {
public:
    int messages = 0;
    void ShowInformation(QWidget*, const std::string&) override { ++messages; }
    void ShowError(QWidget*, const std::string&) override { ++messages; }
};

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns the wall time of the whole script, the start of bash included.
double BashLoop(const fs::path& root, const std::string& tool, const std::string& packages) {
    // The same work as a shell script would do it: start the compiler, read the first
    // status line with the shell's own `read`, compare it.
    const fs::path script = root / "loop.sh";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before bash opens it. `read` strips the line feed but not the carriage return before
    // it, hence the \r in the comparison.
    std::ofstream(script) << "tool=$1; fails=0\n"
                             "for p in \"$2\"/*.opf; do\n"
                             "  \"$tool/Pagrin.exe\" \"$p\"\n"
                             "  read -r first < \"$tool/Pagrin.log\"\n"
                             "  [ \"$first\" = $'[ERROR_NONE]\\r' ] || fails=$((fails+1))\n"
                             "done\n"
                             "exit $fails\n";
    const std::string command = "bash '" + script.string() + "' '" + tool + "' '" + packages + "'";
    const auto t0 = Clock::now();
    const int rc = std::system(command.c_str());
    const double s = Since(t0);
    if (rc != 0)
        std::fprintf(stderr, "bash loop: exit status %d\n", rc);
    return s;
}

// Starts one compiler at a time and waits for it, without reading the log or checking the status,
// so it does less than the other two.
double BareLoop(const std::string& tool, const std::vector<std::string>& paths) {
    const std::string exe = tool + "Pagrin.exe";
    const auto t0 = Clock::now();
    for (const auto& p : paths) {
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(p.c_str()), nullptr};
        pid_t pid;
        // A failed start aborts, since skipped packages would make the floor look faster than it
        // is.
        if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0)
            std::abort();
        int status;
        waitpid(pid, &status, 0);
    }
    return Since(t0);
}

// Builds a new form for each call; constructing it and filling its queue happen before the clock
// starts.
double PrintRun(const std::string& app, const std::string& tool,
                const std::vector<std::string>& paths) {
    SilentDialogs dialogs;
    TForm1 form(dialogs, app);
    form.ToolFolder = tool;
    form.lbPackages->AddUnique(paths);
    // The list was filled directly, so the refresh that the form's own handlers do after changing
    // the queue is done here.
    form.UpdatePackageCommands();
    const auto t0 = Clock::now();
    form.PerformCommand(&TForm1::Publish1);
    const double s = Since(t0);
    // The time counts for a full run if the queue is empty, no failure is listed and no message
    // came up. Anything else is reported, but the time is still returned.
    if (form.lbPackages->Count() != 0 || form.lbLogs->Count() != 0 || dialogs.messages != 0)
        std::fprintf(stderr, "print run: %d left, %d failed, %d messages\n",
                     form.lbPackages->Count(), form.lbLogs->Count(), dialogs.messages);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;

    // The process id keeps the folders of two benchmarks running at once apart.
    const fs::path root = fs::temp_directory_path() / ("folvane-bench-" + std::to_string(getpid()));
    const std::string app = (root / "app").string() + "/";
    // The closing slash is needed: BareLoop appends the program name directly to this string.
    const std::string tool = (root / "tool").string() + "/";
    const std::string packages = (root / "books").string();
    fs::create_directories(app);
    fs::create_directories(tool);
    fs::create_directories(packages);
    fs::copy_file(TRIVIAL_COMPILER_PATH, tool + "Pagrin.exe");
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
        char name[32];
        // Zero padding makes the shell's sorted *.opf match the order of `paths` up to 100,000
        // packages.
        std::snprintf(name, sizeof name, "/book%05d.opf", i);
        paths.push_back(packages + name);
        std::ofstream(paths.back()) << "<package/>";
    }

    std::vector<double> bash, bare, run;
    // Taking the three in turn within a round spreads a slow spell of the machine over all of
    // them.
    for (int r = 0; r < rounds; ++r) {
        bash.push_back(BashLoop(root, tool, packages));
        bare.push_back(BareLoop(tool, paths));
        run.push_back(PrintRun(app, tool, paths));
    }
    const double tBash = Median(bash), tBare = Median(bare), tRun = Median(run);
    std::printf("packages: %d, rounds: %d (medians)\n", n, rounds);
    std::printf("bash loop         %8.3f s  %7.0f us/package\n", tBash, tBash / n * 1e6);
    std::printf("bare spawn loop   %8.3f s  %7.0f us/package\n", tBare, tBare / n * 1e6);
    std::printf("print run         %8.3f s  %7.0f us/package\n", tRun, tRun / n * 1e6);
    std::printf("print run / bash  %8.2f  (target <= 1.0)\n", tRun / tBash);
    std::printf("print run / bare  %8.2f  (target <= 1.2)\n", tRun / tBare);
    // For example, medians of 2.4 s and 2.0 s over 1,000 packages give 400 us.
    std::printf("overhead per package over the bare loop: %.0f us\n", (tRun - tBare) / n * 1e6);
    fs::remove_all(root);
    return 0;
}
