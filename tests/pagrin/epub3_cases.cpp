/*
 * Builds a minimal book in a sandbox, applies one case's change, compiles it and judges the
 * outcome by the status log, the exit code and whether package.epub exists.
 */
#include "epub3_cases.h"

#include <gtest/gtest.h>

namespace pagrin_test {

// The count check comes first because f[name] would add an empty entry for a missing name. A
// failed ASSERT leaves only this function, so the caller carries on.
void edit(Files& f, const std::string& name, const std::string& from, const std::string& to) {
    ASSERT_TRUE(f.count(name)) << "no fixture file " << name;
    f[name] = replaceOnce(f[name], from, to);
}

namespace {
// Writes the minimal 3.0 book with `change` applied into the sandbox and compiles it.
RunResult compileEdited(Sandbox& box, const Edit& change, const fs::path& book) {
    Files files = minimalBook3();
    change(files);
    writeBook(book, files);
    return box.compile(book / "package.opf");
}
} // namespace

void expectRefused(const Refused& c) {
    Sandbox box;
    const fs::path book = box.root() / "book";
    RunResult r = compileEdited(box, c.breakIt, book);

    EXPECT_EQ(r.firstLine(), c.status) << r.statusLog;
    EXPECT_NE(r.exitCode, 0);
    // Must be fatal, since lines[1] is read next.
    ASSERT_GE(r.lines.size(), 2u) << "the log must say what to fix";
    EXPECT_NE(r.lines[1].find(c.blames), std::string::npos) << r.statusLog;
    EXPECT_NE(r.lines[1].find(std::string(": error [") + c.rule + "]: "), std::string::npos)
        << r.statusLog;
    EXPECT_FALSE(fs::exists(book / "package.epub"));
}

void expectAccepted(const Accepted& c) {
    Sandbox box;
    const fs::path book = box.root() / "book";
    RunResult r = compileEdited(box, c.change, book);

    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::exists(book / "package.epub"));
    std::string warning = c.warning;
    if (warning.empty()) {
        // With no warning expected, the log may hold only its status line, so a stray message
        // fails the case.
        EXPECT_EQ(r.lines.size(), 1u) << r.statusLog;
    } else {
        EXPECT_TRUE(r.mentions(": warning [" + warning + "]: ")) << r.statusLog;
    }
}

} // namespace pagrin_test
