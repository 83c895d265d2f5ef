#include "core/misc_funcs.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/command_line.h"
#include "core/platform.h"

extern char** environ;

// ---------------------------------------------------------------------------------------
// Folder scanner

namespace {

using DirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

char FoldByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The two-second local file time as days since 30 December 1899. Outside 1980..2107 the
// same formula goes on linearly, so an odd file date never fails a scan.
double FileTimeToDays(time_t t) {
    tm local{};
    int64_t secs = static_cast<int64_t>(t);
    if (localtime_r(&t, &local))
        secs += local.tm_gmtoff;
    secs = FloorDiv(secs, 2) * 2;
    const int64_t day = FloorDiv(secs, 86400);
    const int64_t secOfDay = secs - day * 86400;
    return 25569.0 + static_cast<double>(day) + static_cast<double>(secOfDay) / 86400.0;
}

void AddRecord(const char* name, const std::string& folder, const struct stat& st,
               TDupFileList& result) {
    TDupFile rec;
    rec.Name = name;
    rec.Folder = folder;
    rec.Size = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size)));
    rec.Time = FileTimeToDays(st.st_mtime);
    result.push_back(std::move(rec));
}

struct DeepScan {
    const std::string& mask;
    TDupFileList& result;
    ScanHost& host;
    ScanStatus* status;
};

// Gone meanwhile, or a link that leads nowhere or in a circle: nothing is there to be read.
bool NothingThere(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

// One pass over an open folder: appends the matching regular files and, when `subfolders`
// is given, collects the names of the folders to enter afterwards (depth first, after the
// folder's own files). d_type spares a stat for every entry that cannot be listed. What is
// there but cannot be read (a failed listing, an entry whose type cannot be asked) goes to
// the host, so that a scan never drops a package without saying so.
void ReadFolder(DIR* dir, const std::string& folder, const std::string& mask, TDupFileList& result,
                std::vector<std::string>* subfolders, ScanHost& host) {
    const int fd = dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir);
        if (!e) {
            if (errno != 0)
                host.NotRead(folder, errno);
            return;
        }
        const char* name = e->d_name;
        if (name[0] == '.') // hidden, and "." and ".."
            continue;
        unsigned char type = e->d_type;
        struct stat st {};
        bool haveStat = false;
        if (type == DT_UNKNOWN) {
            if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // It may be a folder of packages as well as a package.
                if (!NothingThere(errno) && (subfolders || MatchesMask(name, mask)))
                    host.NotRead(folder + name, errno);
                continue;
            }
            haveStat = true;
            type = S_ISDIR(st.st_mode)   ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                   : S_ISLNK(st.st_mode) ? DT_LNK
                                         : DT_FIFO;
        }
        if (type == DT_DIR) {
            if (subfolders)
                subfolders->emplace_back(name);
            continue;
        }
        if (type != DT_REG && type != DT_LNK)
            continue; // system entries: fifo, socket, device
        if (!MatchesMask(name, mask))
            continue;
        // A link counts as what it points to, and only a regular file is listed.
        if (type == DT_LNK || !haveStat) {
            if (fstatat(fd, name, &st, 0) != 0) {
                if (!NothingThere(errno))
                    host.NotRead(folder + name, errno);
                continue;
            }
        }
        if (!S_ISREG(st.st_mode))
            continue;
        AddRecord(name, folder, st, result);
    }
}

void ScanLevel(DeepScan& scan, DIR* dir, const std::string& base) {
    std::vector<std::string> subfolders;
    ReadFolder(dir, base, scan.mask, scan.result, &subfolders, scan.host);
    const int fd = dirfd(dir);
    for (const auto& name : subfolders) {
        if (scan.status)
            scan.status->SetText(base +
                                 "\r\n\r\nFiles scanned: " + std::to_string(scan.result.size()));
        scan.host.ProcessMessages();
        // O_NOFOLLOW: a folder swapped for a link while the window ran is still not entered.
        // A subfolder that cannot be opened is skipped; the host hears why, unless it is gone.
        const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            if (!NothingThere(errno))
                scan.host.NotRead(base + name + kPathSep, errno);
            continue;
        }
        DirPtr subDir(fdopendir(sub), closedir);
        if (!subDir) {
            scan.host.NotRead(base + name + kPathSep, errno);
            close(sub);
            continue;
        }
        ScanLevel(scan, subDir.get(), base + name + kPathSep);
    }
}

} // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    // Iterative wildcard match: on a mismatch, let the last '*' swallow one more byte.
    size_t n = 0, m = 0;
    size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || FoldByte(mask[m]) == FoldByte(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

void FindFiles(const FolderPath& folder, const std::string& mask, TDupFileList& result,
               ScanHost& host) {
    const std::string& dir = folder.Str();
    if (dir.empty() || chdir(dir.c_str()) != 0)
        host.ShowMessage(kDriveNotReady);
    // Searched by its full path all the same, as the folder may be readable but not enterable.
    DirPtr d(opendir(dir.c_str()), closedir);
    if (d)
        ReadFolder(d.get(), dir, mask, result, nullptr, host);
    else if (!dir.empty() && !NothingThere(errno))
        host.NotRead(dir, errno);
}

void FindFilesDeep(const FolderPath& folder, const std::string& mask, TDupFileList& result,
                   ScanHost& host, ScanStatus* status) {
    FolderPath base = folder;
    if (base.empty() || chdir(base.c_str()) != 0) {
        const int error = errno;
        host.ShowMessage(kDriveNotReady);
        if (!base.empty() && !NothingThere(error))
            host.NotRead(base.Str(), error);
        return;
    }
    if (base.Str().front() != kPathSep) {
        // A relative folder is reported by its full path, as the current directory gives it.
        std::unique_ptr<char, void (*)(void*)> cwd(getcwd(nullptr, 0), free);
        if (cwd)
            base = FolderPath(cwd.get());
    }
    // The walk below goes by folder descriptors, so the current directory stays at the
    // folder passed whatever happens to the tree meanwhile.
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        host.NotRead(base.Str(), errno);
        return;
    }
    DirPtr d(fdopendir(fd), closedir);
    if (!d) {
        host.NotRead(base.Str(), errno);
        close(fd);
        return;
    }
    DeepScan scan{mask, result, host, status};
    ScanLevel(scan, d.get(), base.Str());
}

// ---------------------------------------------------------------------------------------
// Process runner

namespace {

// The kernel's sigaction record (not the C library's, whose mask is larger), for the raw
// system call the child makes: the C library's wrapper may be replaced by a sanitizer's, which
// must not run in a child that shares the parent's memory.
struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    uint64_t mask;
};

// What the child needs, set up by the parent before the clone: the child shares the parent's
// memory until it execs and must not allocate.
struct ChildSetup {
    const char* path;
    char* const* argv;
    char* const* envp;
    pid_t parent;
    bool ownProcessGroup;
    int errorOutput; // the descriptor that becomes the child's stderr, or -1
    int error;       // errno of the step that failed, written by the child
};

// The child, on a stack of its own, while the parent thread waits (CLONE_VFORK). The compiler
// must die with us: SIGKILL when the starting thread ends, and the check after it catches a
// parent that ended before (the child then belongs to another process).
__attribute__((no_sanitize("address", "undefined"))) int ChildMain(void* arg) {
    auto* setup = static_cast<ChildSetup*>(arg);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != setup->parent) {
        setup->error = ECHILD;
        _exit(127);
    }
    if (setup->ownProcessGroup && setpgid(0, 0) != 0) {
        setup->error = errno;
        _exit(127);
    }
    // The window may catch, block or ignore signals; the compiler starts with the defaults.
    KernelSigaction dfl{};
    dfl.handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof dfl.mask);
    const uint64_t none = 0;
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || (in != STDIN_FILENO && dup2(in, STDIN_FILENO) != STDIN_FILENO)) {
        setup->error = errno;
        _exit(127);
    }
    if (setup->errorOutput >= 0 && dup2(setup->errorOutput, STDERR_FILENO) != STDERR_FILENO) {
        setup->error = errno;
        _exit(127);
    }
    // Descriptors that other parts of the program opened without O_CLOEXEC stay ours.
    syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, 0);
    execve(setup->path, setup->argv, setup->envp);
    setup->error = errno;
    _exit(127);
}

// Starts the child through clone with CLONE_VM | CLONE_VFORK, as posix_spawn does, since
// posix_spawn cannot ask for a parent-death signal in the child. Returns its pid, or -1 with
// the reason.
pid_t StartChild(ChildSetup& setup, std::string& error) {
    constexpr size_t kStackSize = 64 * 1024;
    const std::unique_ptr<char[]> stack(new char[kStackSize]);
    // No handler of ours may run in the child before it has reset them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    setup.parent = getpid();
    setup.error = 0;
    const pid_t pid =
        clone(ChildMain, stack.get() + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) {
        error = std::strerror(cloneError);
        return -1;
    }
    if (setup.error != 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        error = std::strerror(setup.error);
        return -1;
    }
    return pid;
}

uint32_t ExitCodeOf(int status) {
    if (WIFEXITED(status))
        return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return 0;
}

} // namespace

RunResult RunCommandLine(const std::string& commandLine,
                         const std::function<void(int pidfd)>& waitHook, bool ownProcessGroup) {
    return RunProgram(SplitCommandLine(commandLine), waitHook, ownProcessGroup);
}

RunResult RunProgram(const std::vector<std::string>& args,
                     const std::function<void(int pidfd)>& waitHook, bool ownProcessGroup,
                     int errorOutput) {
    RunResult out;
    if (args.empty() || args[0].empty()) {
        out.error = "The command line names no program";
        return out;
    }
    // The child may not allocate, so everything execve takes is made here.
    std::vector<std::string> owned(args);
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (auto& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    ChildSetup setup{argv[0], argv.data(), environ, 0, ownProcessGroup, errorOutput, 0};
    const pid_t pid = StartChild(setup, out.error);
    if (pid < 0)
        return out;
    out.started = true;

    if (waitHook) {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            struct Closer {
                int fd;
                ~Closer() { close(fd); }
            } closer{pidfd};
            waitHook(pidfd);
        }
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid)
        out.exitCode = ExitCodeOf(status);
    return out;
}

uint32_t RunAndWait(const std::string& commandLine,
                    const std::function<void(int pidfd)>& waitHook) {
    return RunCommandLine(commandLine, waitHook).exitCode;
}

// ---------------------------------------------------------------------------------------
// Dialog placement

namespace {
int PlaceOnAxis(int ownerStart, int ownerSize, int size, int screenSize) {
    int pos = ownerStart + (ownerSize - size) / 2;
    if (screenSize < pos + size)
        pos = screenSize - size - 20;
    else if (pos < 0)
        pos = 20;
    return pos;
}
} // namespace

WindowRect CenterOver(const WindowRect& owner, WindowRect dialog, int screenWidth,
                      int screenHeight) {
    dialog.left = PlaceOnAxis(owner.left, owner.width, dialog.width, screenWidth);
    dialog.top = PlaceOnAxis(owner.top, owner.height, dialog.height, screenHeight);
    return dialog;
}
