#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeDialogs.h"
#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"
#include "tests/support/TempDir.h"
#include "app/Unit1.h"

namespace {
// Packages named ".opf" and ".draft.opf" (the file dialog accepts them) fail into ".err" and
// ".draft.err". The next start lists them with the others, and View and Delete reach them.
TEST(DotNamedLogs, AreListedAtStartAndCanBeViewedAndDeleted) {
    TempDir app;
    app.Write(".draft.err", "[ERROR_PARSE]\r\ndraft\r\n");
    app.Write(".err", "[ERROR_EMPTY]\r\n");
    app.Write("Book.err", "[ERROR_1]\r\n");
    app.Write(".hidden.txt", "not a log");
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    EXPECT_EQ(form.lbLogs->Texts(), (std::vector<std::string>{"", ".draft", "Book"}));
    EXPECT_TRUE(form.hbViewErrorLog->isEnabled());

    form.lbLogs->SetCurrentIndex(1);
    form.PerformCommand(&TForm1::View1);
    ASSERT_EQ(dialogs.logsShown.size(), 1u);
    EXPECT_EQ(dialogs.logsShown[0].first, ".draft");
    EXPECT_EQ(dialogs.logsShown[0].second, "[ERROR_PARSE]\r\ndraft\r\n");
    EXPECT_TRUE(dialogs.errors.empty());

    form.lbLogs->SetSelected(0, true);
    form.lbLogs->SetSelected(1, true);
    form.PerformCommand(&TForm1::Delete1);
    EXPECT_EQ(form.lbLogs->Texts(), (std::vector<std::string>{"Book"}));
    EXPECT_FALSE(std::filesystem::exists(app / ".draft.err"));
    EXPECT_FALSE(std::filesystem::exists(app / ".err"));
    EXPECT_TRUE(std::filesystem::exists(app / "Book.err"));
}
} // namespace
