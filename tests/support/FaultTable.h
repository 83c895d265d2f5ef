#pragma once

// What the fault tables share: the classes of system calls made to fail, the errors they fail
// with, strace to fail them, which call numbers a trial takes, and how a trial's end is read.
// strace fails the N-th call of a class (`-e inject=CALLS:error=E:when=N`), counting the calls
// of every thread and process it follows apart.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

struct FaultCalls {
    const char* name;
    const char* syscalls; // strace's names for the class
};

inline constexpr FaultCalls kFaultCalls[] = {
    {"open", "open,openat,openat2,creat"},
    {"read", "read,pread64,readv"},
    {"write", "write,pwrite64,writev"},
    {"fsync", "fsync,fdatasync"},
    {"rename", "rename,renameat,renameat2"},
    {"link", "link,linkat"},
    {"mkdir", "mkdir,mkdirat"},
    {"unlink", "unlink,unlinkat"},
    {"getdents", "getdents64"},
    {"fchmod", "fchmod,fchmodat"},
};

struct FaultError {
    const char* name;
    int value;
};

inline constexpr FaultError kFaultErrors[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}, {"EACCES", EACCES}};

// strace's path, or "" when it is not installed.
inline std::string StraceProgram() {
    for (const char* candidate : {"/usr/bin/strace", "/bin/strace"})
        if (access(candidate, X_OK) == 0)
            return candidate;
    return "";
}

// FOLVANE_FAULT_SWEEP=full asks for every call number (the benches); else a sample.
inline bool FullFaultSweep() {
    const char* sweep = std::getenv("FOLVANE_FAULT_SWEEP");
    return sweep && std::string(sweep) == "full";
}

// The calls in strace's output at `path`, by the thread or process that made them ("-o" with
// "-f" starts each line with its id). A call split by another thread's is counted once.
inline std::map<long, long> CallsByThread(const std::string& path) {
    std::map<long, long> calls;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.find("resumed>") != std::string::npos || line.find('(') == std::string::npos)
            continue;
        ++calls[std::strtol(line.c_str(), nullptr, 10)];
    }
    return calls;
}

// The same, of every thread together.
inline long CallsInTrace(const std::string& path) {
    long total = 0;
    for (const auto& [thread, calls] : CallsByThread(path))
        total += calls;
    return total;
}

// The call numbers `first`..`last` a trial makes fail: every one in the full sweep or where
// there are at most `alwaysAll` of them, else `points` spread over them, other ones for each
// error (`errorIndex` into kFaultErrors).
inline std::vector<long> FaultCallNumbers(long first, long last, size_t errorIndex, long alwaysAll,
                                          long points) {
    std::vector<long> numbers;
    const long span = last - first + 1;
    if (FullFaultSweep() || span <= alwaysAll) {
        for (long n = first; n <= last; ++n)
            numbers.push_back(n);
        return numbers;
    }
    const long errors = static_cast<long>(std::size(kFaultErrors));
    const long slots = points * errors;
    for (long i = 0; i < points; ++i) {
        const long slot = i * errors + static_cast<long>(errorIndex);
        numbers.push_back(first + (span - 1) * slot / (slots - 1));
    }
    return numbers;
}

// strace's options that fail call `when` of `calls` with `error`, its own output dropped.
inline std::vector<std::string> InjectionOptions(const FaultCalls& calls, const FaultError& error,
                                                 long when) {
    return {"-o",
            "/dev/null",
            "-e",
            std::string("trace=") + calls.syscalls,
            "-e",
            std::string("inject=") + calls.syscalls + ":error=" + error.name +
                ":when=" + std::to_string(when)};
}

// The sanitizers' options for a program under strace: their leak check cannot run under a
// tracer; everything else of theirs stays on.
inline std::string AsanOptionsUnderTracer() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string(asan ? asan : "") + ":detect_leaks=0";
}

// Under a sanitizer the failed call may be the runtime's own: it probes memory by writing to
// a pipe and stops when the write does not fail as it expects. Such a trial says nothing of
// the program, and is passed over.
inline bool SanitizerProbeFailed(const std::string& err) {
    return err.find("SanitizerTool: CHECK failed") != std::string::npos;
}

// A run that never started: the loader could not load a library.
inline bool LoaderFailed(int exitCode, const std::string& err) {
    return exitCode == 127 && err.find("error while loading shared libraries") != std::string::npos;
}

// How a run crashed, from its exit code (1000 + the signal that ended it) and error output;
// "" when it did not.
inline std::string CrashOf(int exitCode, const std::string& err) {
    if (exitCode >= 1000 || err.find("Sanitizer") != std::string::npos ||
        err.find("runtime error:") != std::string::npos ||
        err.find("terminate called") != std::string::npos)
        return "crashed (" + std::to_string(exitCode) + "): " + err;
    return "";
}
