#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildEnvironment.h"

// Root reads and writes every file whatever its rights, so a test about missing rights would
// prove nothing when the suite runs as root (as it does in CI). Such a test starts this test
// program anew for itself alone under the user "nobody", and passes when that run passes.
enum class NobodyRun {
    Here,        // not root (or already the run as nobody): run the checks in this process
    Passed,      // the run as nobody passed
    Failed,      // it failed; the reason is in `why`
    Unavailable, // there is no user nobody to become; the reason is in `why`
};

inline NobodyRun RerunAsNobody(std::string& why) {
    constexpr const char* kProofFd = "FOLVANE_TEST_AS_NOBODY_FD";
    if (geteuid() != 0) {
        // Tell the parent that the test body really ran here (a filter that matched nothing
        // would pass as well).
        if (const char* fd = std::getenv(kProofFd)) {
            const int n = std::atoi(fd);
            [[maybe_unused]] const ssize_t w = write(n, "1", 1);
            close(n);
            unsetenv(kProofFd);
        }
        return NobodyRun::Here;
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        why = "root reads every file and there is no user nobody to run this test as";
        return NobodyRun::Unavailable;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char exe[PATH_MAX] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) {
        why = "cannot find this test program";
        return NobodyRun::Failed;
    }
    int proof[2];
    if (pipe(proof) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return NobodyRun::Failed;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const ChildEnvironment env(kProofFd, std::to_string(proof[1]));
    char* const argv[] = {exe, const_cast<char*>(filter.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        close(proof[0]);
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || chdir("/") != 0)
            _exit(126);
        execve(exe, argv, env.get());
        _exit(127);
    }
    close(proof[1]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        close(proof[0]);
        why = "cannot start the run as nobody";
        return NobodyRun::Failed;
    }
    char ran = 0;
    const bool bodyRan = read(proof[0], &ran, 1) == 1;
    close(proof[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "the run as nobody failed (status " + std::to_string(status) + "), see above";
        return NobodyRun::Failed;
    }
    if (!bodyRan) {
        why = "the run as nobody did not reach the test body";
        return NobodyRun::Failed;
    }
    return NobodyRun::Passed;
}

// First statement of a test whose checks need a user without root's rights.
#define RUN_AS_NOBODY_WHEN_ROOT()                                                                  \
    do {                                                                                           \
        std::string nobodyWhy_;                                                                    \
        switch (RerunAsNobody(nobodyWhy_)) {                                                       \
        case NobodyRun::Here:                                                                      \
            break;                                                                                 \
        case NobodyRun::Passed:                                                                    \
            return;                                                                                \
        case NobodyRun::Failed:                                                                    \
            FAIL() << nobodyWhy_;                                                                  \
        case NobodyRun::Unavailable:                                                               \
            GTEST_SKIP() << nobodyWhy_;                                                            \
        }                                                                                          \
    } while (0)
