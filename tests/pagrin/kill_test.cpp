// Pagrin stopped and killed for real at named points of a run (the copy built
// with pause_on.cpp stops itself there), then run again: no temporary book is
// left, and the book in place is always a whole one, the old or the new.
#include "harness.h"

#include "tests/support/ChildEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pagrin_test {
namespace {

constexpr int kChapters = 40;
constexpr size_t kFilmBytes = 12u << 20; // over the size that is copied in pieces

// The minimal 3.0 book with many chapters and a film, so that packing takes
// long enough to be in the middle of; `version` changes the film's bytes.
Files largeBook(int version) {
    Files files = minimalBook3();
    std::string items, spine;
    for (int i = 2; i <= kChapters; ++i) {
        const std::string n = std::to_string(i);
        files["text/chapter" + n + ".xhtml"] = files["text/chapter1.xhtml"];
        items.append("<item id=\"c").append(n).append("\" href=\"text/chapter").append(n);
        items.append(".xhtml\" media-type=\"application/xhtml+xml\"/>\n");
        spine.append("<itemref idref=\"c").append(n).append("\"/>\n");
    }
    items += "<item id=\"film\" href=\"film.mp4\" media-type=\"video/mp4\"/>\n";
    std::string& opf = files["package.opf"];
    opf = replaceOnce(opf, "</manifest>", items + "</manifest>");
    opf = replaceOnce(opf, "</spine>", spine + "</spine>");
    std::string film(kFilmBytes, '\0');
    unsigned state = 2463534242u + static_cast<unsigned>(version);
    for (char& c : film) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    files["film.mp4"] = film;
    return files;
}

// Every write of a log makes a new file (a new inode).
ino_t inodeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The hidden temporary books beside `book`.
std::vector<std::string> temporaries(const fs::path& book) {
    std::vector<std::string> found;
    const std::string prefix = "." + book.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(book.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// The pausing copy, started in its own tool folder; returns its pid once it
// has stopped itself at `point` (-1 when it ended before getting there).
pid_t startPaused(const Sandbox& box, const fs::path& package, const std::string& point) {
    const ChildEnvironment env("PAGRIN_PAUSE_AT", point);
    const std::string exe = box.exe().string();
    const std::string arg = package.string();
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(exe.c_str(), argv, env.get());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
        return -1;
    }
    return pid;
}

// Sends `signal` to the stopped run, lets it go on and waits for its end:
// the exit code, or 1000 + the signal that ended it.
int signalAndWait(pid_t pid, int signal) {
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    int status = 0;
    while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

class PausingSandbox : public Sandbox {
public:
    PausingSandbox() {
        fs::copy_file(PAGRIN_PAUSING_EXE, exe(), fs::copy_options::overwrite_existing);
    }
};

enum class Left { OldBook, NewBook };

struct KillCase {
    const char* point;
    int signal;
    int exitCode;       // 1000 + signal when the signal ends it
    const char* status; // the status log's first line; "" when it must be the earlier log
    Left book;
};

std::ostream& operator<<(std::ostream& out, const KillCase& c) {
    return out << c.point << " " << strsignal(c.signal);
}

class Killed : public ::testing::TestWithParam<KillCase> {};

TEST_P(Killed, LeavesAWholeBookAndTheNextRunLeavesNoTemporary) {
    const KillCase& c = GetParam();
    PausingSandbox box;
    const fs::path folder = box.root() / "book";
    const fs::path package = folder / "package.opf";
    const fs::path book = folder / "package.epub";
    writeBook(folder, largeBook(1));
    ASSERT_EQ(box.compile(package).exitCode, 0);
    const std::string oldBook = readAll(book);
    const ino_t oldLog = inodeOf(box.toolDir() / "Pagrin.log");
    writeBook(folder, largeBook(2));

    const pid_t pid = startPaused(box, package, c.point);
    ASSERT_GT(pid, 0) << "the run ended before " << c.point;
    EXPECT_EQ(signalAndWait(pid, c.signal), c.exitCode);
    const std::string log = readAll(box.toolDir() / "Pagrin.log");
    if (*c.status) {
        EXPECT_EQ(log.substr(0, log.find("\r\n")), c.status) << log;
        if (c.exitCode == 31) {
            EXPECT_NE(log.find(": error [stopped-by-signal]: "), std::string::npos) << log;
        }
    } else {
        EXPECT_EQ(inodeOf(box.toolDir() / "Pagrin.log"), oldLog)
            << "a status log written by a killed run: " << log;
    }
    if (c.signal != SIGKILL) {
        EXPECT_TRUE(temporaries(book).empty()) << temporaries(book)[0];
    }
    const std::string afterKill = readAll(book);

    // The next run removes what a killed one left and makes the new book.
    const RunResult next = box.compile(package);
    ASSERT_EQ(next.exitCode, 0) << next.statusLog;
    EXPECT_TRUE(temporaries(book).empty()) << temporaries(book)[0];
    const std::string newBook = readAll(book);
    ASSERT_NE(newBook, oldBook);
    EXPECT_TRUE(afterKill == (c.book == Left::OldBook ? oldBook : newBook))
        << "the book left is neither whole old nor whole new (" << afterKill.size() << " bytes)";
}

INSTANTIATE_TEST_SUITE_P(AtEachPoint, Killed,
                         ::testing::Values(
                             // Before the commit a stop ends the run without a book.
                             KillCase{"packing", SIGTERM, 31, "[ERROR_STOPPED]", Left::OldBook},
                             KillCase{"packing", SIGINT, 31, "[ERROR_STOPPED]", Left::OldBook},
                             KillCase{"packing", SIGHUP, 31, "[ERROR_STOPPED]", Left::OldBook},
                             KillCase{"packed", SIGTERM, 31, "[ERROR_STOPPED]", Left::OldBook},
                             // In the commit it is too late: the run finishes and says so.
                             KillCase{"placing", SIGTERM, 0, "[ERROR_NONE]", Left::NewBook},
                             KillCase{"placed", SIGTERM, 0, "[ERROR_NONE]", Left::NewBook},
                             // SIGKILL leaves the temporary book; the book in place is one whole.
                             KillCase{"packing", SIGKILL, 1000 + SIGKILL, "", Left::OldBook},
                             KillCase{"packed", SIGKILL, 1000 + SIGKILL, "", Left::OldBook},
                             KillCase{"placing", SIGKILL, 1000 + SIGKILL, "", Left::OldBook},
                             KillCase{"placed", SIGKILL, 1000 + SIGKILL, "", Left::NewBook}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.point) + "_" +
                                    sigabbrev_np(info.param.signal);
                         });

// A run that is alive keeps its temporary book, whatever another run on the
// same package does meanwhile; both books are whole.
TEST(KilledNeighbour, ARunningRunKeepsItsTemporaryBook) {
    PausingSandbox box;
    const fs::path folder = box.root() / "book";
    const fs::path package = folder / "package.opf";
    const fs::path book = folder / "package.epub";
    writeBook(folder, largeBook(1));
    const pid_t paused = startPaused(box, package, "packing");
    ASSERT_GT(paused, 0);
    ASSERT_EQ(temporaries(book).size(), 1u);

    Sandbox other;
    const RunResult second = other.compile(package);
    EXPECT_EQ(second.exitCode, 0) << second.statusLog;
    EXPECT_EQ(temporaries(book).size(), 1u) << "the living run's book was taken";
    const std::string secondBook = readAll(book);

    EXPECT_EQ(signalAndWait(paused, SIGCONT), 0);
    EXPECT_TRUE(temporaries(book).empty());
    EXPECT_EQ(readAll(book), secondBook) << "the same package gives the same book";
}

} // namespace
} // namespace pagrin_test
