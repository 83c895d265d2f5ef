// Runs the real Pagrin.exe against packages made on disk by the tests.
#pragma once

#include "base/registry.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pagrin_test {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path);
void writeAll(const fs::path& path, const std::string& data); // creates folders

struct RunResult {
    int exitCode = -1;
    std::string statusLog;          // raw bytes of Pagrin.log
    std::vector<std::string> lines; // status log split on CR LF
    std::string firstLine() const { return lines.empty() ? "" : lines[0]; }
    bool mentions(const std::string& text) const {
        return statusLog.find(text) != std::string::npos;
    }
};

// Starts `program` with `argv0` as the name it was started by, in `cwd`, and
// waits for it. With a non-empty `searchPath`, `program` is looked up in it the
// way a shell looks up a bare command name. Returns the exit code (-1 when it
// did not exit normally).
int startAs(const std::string& program, const std::string& argv0,
            const std::vector<std::string>& args, const fs::path& cwd,
            const std::string& searchPath = "");
// How a program ended and what it printed on stderr.
struct Ended {
    int exitCode = -1; // 1000 + the signal that ended it
    std::string err;
};
// Runs `argv` (argv[0] a path, not looked up) in `cwd` with `env` (this
// process's when null), its stderr caught.
Ended runCatchingStderr(const std::vector<std::string>& argv, const fs::path& cwd,
                        char* const* env = nullptr);

// The outcome of a run whose status log was written to `statusLog`.
RunResult resultOf(int exitCode, const fs::path& statusLog);

// A private folder holding its own copy of the compiler, so each test reads
// its own status log. Removed with everything in it at the end of the test.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& root() const { return root_; }
    fs::path toolDir() const { return root_ / "tool"; }
    fs::path exe() const { return toolDir() / "Pagrin.exe"; }

    // Runs Pagrin.exe with exactly these arguments (no shell involved).
    RunResult run(const std::vector<std::string>& args, const fs::path& cwd) const;
    RunResult compile(const fs::path& package) const { return run({package.string()}, root_); }

private:
    fs::path root_;
};

using Files = std::map<std::string, std::string>;

// A small valid OPF 2.0 book: package.opf, an XHTML chapter, a stylesheet, an
// image and the NCX.
Files minimalBook2();
// The same as a 3.0 package with a navigation document.
Files minimalBook3();

// The 2.0 book in the old Open eBook 1.x form: capitalised Dublin Core in
// <dc-metadata>, old media types, no NCX.
Files legacyBook();

void writeBook(const fs::path& folder, const Files& files);

// The rule of the registry with this id, null when there is none.
const pagrin::Rule* ruleById(const std::string& id);

// Replaces the one occurrence of `from` in `text`; fails the test if absent so
// that a fixture edit can never silently do nothing.
std::string replaceOnce(const std::string& text, const std::string& from, const std::string& to);

} // namespace pagrin_test
