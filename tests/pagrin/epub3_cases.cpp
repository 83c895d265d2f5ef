#include "epub3_cases.h"

#include <gtest/gtest.h>

namespace pagrin_test {

void edit(Files& f, const std::string& name, const std::string& from, const std::string& to) {
    ASSERT_TRUE(f.count(name)) << "no fixture file " << name;
    f[name] = replaceOnce(f[name], from, to);
}

void expectRefused(const Refused& c) {
    Sandbox box;
    Files files = minimalBook3();
    c.breakIt(files);
    fs::path book = box.root() / "book";
    writeBook(book, files);

    RunResult r = box.compile(book / "package.opf");

    EXPECT_EQ(r.firstLine(), c.status) << r.statusLog;
    EXPECT_NE(r.exitCode, 0);
    ASSERT_GE(r.lines.size(), 2u) << "the log must say what to fix";
    EXPECT_NE(r.lines[1].find(c.blames), std::string::npos) << r.statusLog;
    EXPECT_FALSE(fs::exists(book / "package.epub"));
}

void expectAccepted(const Accepted& c) {
    Sandbox box;
    Files files = minimalBook3();
    c.change(files);
    fs::path book = box.root() / "book";
    writeBook(book, files);

    RunResult r = box.compile(book / "package.opf");

    EXPECT_EQ(r.firstLine(), "[ERROR_NONE]") << r.statusLog;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::exists(book / "package.epub"));
    std::string warning = c.warning;
    if (warning.empty()) {
        EXPECT_EQ(r.lines.size(), 1u) << r.statusLog;
    } else {
        EXPECT_TRUE(r.mentions(": warning: ") && r.mentions(warning)) << r.statusLog;
    }
}

} // namespace pagrin_test
