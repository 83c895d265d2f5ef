// Files that are not what the program expects where it reads and writes its own: a file it
// may not read or write, a fifo in the place of a text file. Whatever happens, the user
// gets the file error and the file keeps what it held.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/AsNobody.h"
#include "tests/support/TempDir.h"
#include "core/file_error.h"
#include "core/settings.h"
#include "core/text_lines.h"

namespace {
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EFileError& e) {
        return e.what();
    }
    return "no error";
}

TEST(HostileFiles, AFileWithoutRightsIsNeitherReadNorReplaced) {
    RUN_AS_NOBODY_WHEN_ROOT();
    const struct {
        mode_t mode;
        bool readable;
    } cases[] = {{0000, false}, {0444, true}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string file = dir.Write("Folvane.ini", "Path=/books/\r\nFormLeft=-4\r\n");
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        if (c.readable)
            EXPECT_EQ(LoadLines(file), (TextLines{"Path=/books/", "FormLeft=-4"}));
        else
            EXPECT_EQ(ErrorOf([&] { LoadLines(file); }), "Cannot open file " + file);
        // Write permission is the file's own; the folder's must not override it.
        EXPECT_EQ(ErrorOf([&] {
                      WriteSettings(file, {"/x/", "/y/", false});
                  }),
                  "Cannot create file " + file)
            << std::oct << c.mode;
        chmod(file.c_str(), 0600);
        EXPECT_EQ(dir.Read("Folvane.ini"), "Path=/books/\r\nFormLeft=-4\r\n");
    }
}

TEST(HostileFiles, AFifoInThePlaceOfATextFileIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir / "Folvane.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a fifo for reading waits for a writer: a hang here is the fault.
    EXPECT_EQ(ErrorOf([&] { LoadLines(fifo); }), "Cannot open file " + fifo);
    AppSettings s;
    EXPECT_EQ(ErrorOf([&] { ReadSettings(fifo, dir.Path(), s); }), "Cannot open file " + fifo);
    EXPECT_EQ(ErrorOf([&] { SaveLines(fifo, {"x"}); }), "Cannot create file " + fifo);
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
} // namespace
