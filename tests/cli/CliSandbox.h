#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

extern char** environ;

// The lines of a command's output.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A program folder holding a copy of folvane-publish (so Folvane.ini and the failure logs
// are the test's own), a tool folder with the scriptable fake compiler, and a books folder.
class CliSandbox {
public:
    struct Result {
        int status = -1;
        std::string out;
        std::string err;
    };

    CliSandbox() {
        namespace fs = std::filesystem;
        fs::create_directories(dir_ / "app");
        fs::copy_file(FOLVANE_PUBLISH_PATH, dir_ / "app/folvane-publish");
        fs::permissions(dir_ / "app/folvane-publish", fs::perms::owner_all);
        fs::create_directories(dir_ / "tool");
        fs::copy_file(FAKE_COMPILER_PATH, dir_ / "tool/Pagrin.exe");
        fs::permissions(dir_ / "tool/Pagrin.exe", fs::perms::owner_all);
        // The journal exists before the run, so every worker's private folder links to it.
        dir_.Write("tool/journal.txt", "");
        fs::create_directories(dir_ / "books");
        fs::create_directories(dir_ / "tmp");
    }

    std::string App() const { return dir_ / "app/"; }
    std::string Tool() const { return dir_ / "tool/"; }
    std::string Books() const { return dir_ / "books/"; }
    const TempDir& Dir() const { return dir_; }

    // Lines "PATTERN<TAB>ACTIONS" for the fake compiler.
    void Script(const std::string& lines) const { dir_.Write("tool/script.txt", lines); }
    // A package file under books/; returns its full path.
    std::string Book(const std::string& name) const { return dir_.Write("books/" + name, "x"); }

    // The package argument of every compiler call, in the order the calls were journaled.
    std::vector<std::string> Compiled() const {
        std::vector<std::string> packages;
        std::istringstream in(dir_.Read("tool/journal.txt"));
        for (std::string line; std::getline(in, line);) {
            const auto a = line.find('\t');
            const auto b = line.find('\t', a + 1);
            packages.push_back(line.substr(a + 1, b - a - 1));
        }
        return packages;
    }

    // The temporary folder the command is given (TMPDIR), to see that it cleans up.
    std::string Tmp() const { return dir_ / "tmp/"; }

    // Starts the command in a process group of its own, as a shell starts a job, with
    // stdout and stderr going to files named after `tag`; the working folder is `cwd`
    // (default: books/).
    pid_t Start(const std::vector<std::string>& args, const std::string& cwd = "",
                const std::string& tag = "run") {
        std::vector<std::string> all = wrapper;
        all.push_back(App() + "folvane-publish");
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, (dir_ / (tag + ".out")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, (dir_ / (tag + ".err.txt")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string where = cwd.empty() ? Books() : cwd;
        posix_spawn_file_actions_addchdir_np(&fa, where.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        std::vector<std::string> env = extraEnv;
        env.push_back("TMPDIR=" + Tmp());
        const auto overridden = [&env](const std::string& entry) {
            for (const auto& mine : env)
                if (entry.starts_with(mine.substr(0, mine.find('=') + 1)))
                    return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!overridden(*e))
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        return pid;
    }

    Result Wait(pid_t pid, const std::string& tag = "run") const {
        Result r;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        r.out = dir_.Read(tag + ".out");
        r.err = dir_.Read(tag + ".err.txt");
        return r;
    }

    Result Run(const std::vector<std::string>& args, const std::string& cwd = "") {
        return Wait(Start(args, cwd));
    }

    // The failure logs in the program folder: file name and bytes.
    std::map<std::string, std::string> FailureLogs() const {
        std::map<std::string, std::string> logs;
        for (const auto& e : std::filesystem::directory_iterator(App()))
            if (e.path().extension() == ".err")
                logs[e.path().filename().string()] =
                    dir_.Read("app/" + e.path().filename().string());
        return logs;
    }
    void RemoveFailureLogs() const {
        for (const auto& [name, bytes] : FailureLogs())
            std::filesystem::remove(App() + name);
    }

    // Waits (without a time limit of its own: ctest's timeout ends a hung test) until the
    // journal holds `count` calls.
    void AwaitCalls(size_t count) const {
        while (Compiled().size() < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // "NAME=value" entries the command gets besides (or instead of) the test's own.
    std::vector<std::string> extraEnv;
    // A program the command is started through, with its arguments (strace), before it.
    std::vector<std::string> wrapper;

private:
    TempDir dir_;
};
