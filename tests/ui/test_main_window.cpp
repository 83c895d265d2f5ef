/*
 * Builds the main window on a temporary program folder with fake dialogs and checks its start-up,
 * command states, layout and saving of settings. The constructor reads or creates Folvane.ini and
 * lists the failure logs it finds; the destructor writes the settings back. Tests that look at the
 * saved file therefore either let the form go out of scope first or keep it alive on purpose, to
 * show that something other than closing did the writing.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "FakeDialogs.h"
#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"
#include "tests/support/TempDir.h"
#include "controls/TitleBox.h"
#include "app/Unit1.h"

namespace {
struct Command {
    THotLabel* label;
    QAction* item;
};

// The order matters: ExpectStates matches its flags to these entries by index.
std::vector<std::pair<const char*, Command>> Commands(TForm1& f) {
    return {{"Add packages", {f.hbAddPackages, f.AddPackages1}},
            {"Add folder", {f.hbAddFolder, f.AddFolder1}},
            {"Delete packages", {f.hbDeletePackages, f.DeletePackages1}},
            {"Publish", {f.hbPublish, f.Publish1}},
            {"Cancel print run", {f.hbCancelPrintRun, f.CancelPrintRun1}},
            {"View error log", {f.hbViewErrorLog, f.View1}},
            {"Delete error logs", {f.hbDeleteErrorLogs, f.Delete1}}};
}

// Takes one flag for each entry of Commands, in that order, and holds the label and its menu item
// to the same state, so the two ways to a command cannot drift apart.
void ExpectStates(TForm1& f, const std::vector<bool>& expected) {
    const auto commands = Commands(f);
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].second.label->isEnabled(), expected[i]) << commands[i].first;
        EXPECT_EQ(commands[i].second.item->isEnabled(), expected[i]) << commands[i].first;
    }
}

TEST(MainWindow, FirstStartCreatesTheSettingsFileAndFallsBackToTheProgramFolder) {
    TempDir app;
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    EXPECT_EQ(app.Read("Folvane.ini"), "FormHeight=432\r\nFormLeft=130\r\nFormTop=97\r\n"
                                       "FormWidth=597\r\nIncludeSubfolders=True\r\n"
                                       "PagrinPath=\r\nPath=\r\n");
    // The file keeps both paths empty; the program folder is filled in only in memory.
    EXPECT_EQ(form.PackageFolder, app.Path());
    EXPECT_EQ(form.ToolFolder, app.Path());
    EXPECT_TRUE(form.IncludeSubfolders);
    EXPECT_EQ(form.lbLogs->Count(), 0);
    // With no packages and no logs, only the two commands that add packages make sense.
    ExpectStates(form, {true, true, false, false, false, false, false});
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST(MainWindow, FailureLogsPresentAtStartEnableBothLogCommands) {
    TempDir app;
    app.Write("Zed.err", "[ERROR_X]\r\n");
    app.Write("alpha.ERR", "[ERROR_X]\r\n");
    app.Write("my.err.err", "[ERROR_X]\r\n");
    app.Write("notalog.txt", "");
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    // The extension is matched without regard to case and only the last one is removed, so
    // "my.err.err" is listed as "my.err". Sorting ignores case too: by byte value "Zed" would come
    // before "alpha".
    ASSERT_EQ(form.lbLogs->Count(), 3);
    EXPECT_EQ(form.lbLogs->Item(0), "alpha");
    EXPECT_EQ(form.lbLogs->Item(1), "my.err");
    EXPECT_EQ(form.lbLogs->Item(2), "Zed");
    ExpectStates(form, {true, true, false, false, false, true, true});
}

TEST(MainWindow, UpdatePackageCommandsOnAnEmptyQueueTouchesOnlyItsFourCommands) {
    TempDir app;
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    // Everything is switched on first, even states that cannot occur in use, so that a command
    // left alone can be told from one that was switched off.
    for (auto& [name, c] : Commands(form)) {
        c.label->setEnabled(true);
        c.item->setEnabled(true);
    }
    form.UpdatePackageCommands();
    // The cancel and log commands stay on although there is no run and no log, which shows that
    // the call does not touch them.
    ExpectStates(form, {true, true, false, false, true, true, true});
    form.lbPackages->Add("/b/a.opf");
    form.UpdatePackageCommands();
    ExpectStates(form, {true, true, true, true, true, true, true});
}

TEST(MainWindow, LayoutCaptionsAndMenuAreAsDesigned) {
    TempDir app;
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    EXPECT_EQ(form.windowTitle(), "Folvane 2.0");
    EXPECT_EQ(form.centralWidget()->size(), QSize(597, 412));
    EXPECT_EQ(form.lbPackages->geometry(), QRect(20, 36, 417, 189));
    EXPECT_EQ(form.lbLogs->geometry(), QRect(20, 284, 417, 105));
    // A command keeps its designed centre and row; it is only ever widened to its caption.
    const QRect publish = form.hbPublish->geometry();
    // The designed label starts at 468 and is 72 wide, so its centre is 504. Widening by an odd
    // number of pixels moves the centre by half a pixel, hence the tolerance.
    EXPECT_NEAR(publish.x() + publish.width() / 2.0, 468 + 72 / 2.0, 1.0);
    EXPECT_EQ(publish.top(), 140);
    EXPECT_EQ(publish.height(), 14);
    EXPECT_GE(publish.width(), 72);
    EXPECT_GE(publish.width(),
              QFontMetrics(form.hbPublish->font()).horizontalAdvance("Publish ebooks"));
    EXPECT_EQ(form.TitleBox2->geometry(), QRect(8, 252, 581, 149));
    EXPECT_EQ(form.TitleBox1->Caption(), "Package Files");
    EXPECT_EQ(form.TitleBox2->Caption(), "Failed Printings");
    EXPECT_EQ(form.TitleBox1->TitleColor(), clBlue);
    EXPECT_EQ(form.TitleBox2->TitleColor(), clRed);
    EXPECT_EQ(form.lblTime->text(), "Elapsed:  00:00:00");
    EXPECT_EQ(form.Label2->text(),
              "These package(s)  contained errors and could not be published.");
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.ProgressBar1->maximum(), 100);

    auto texts = [](QMenu* m) {
        QStringList out;
        // Separators have no caption of their own, so they are shown as "-" to check their
        // positions too.
        for (QAction* a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    QStringList headers;
    for (QAction* a : form.menuBar()->actions())
        headers << a->text();
    EXPECT_EQ(headers, QStringList({"Application", "Packages", "Logs"}));
    EXPECT_EQ(texts(form.Application1), QStringList({"&Options", "-", "About", "-", "E&xit"}));
    EXPECT_EQ(texts(form.Packages1), QStringList({"Add", "Add Folder", "Delete", "-",
                                                  "Publish Ebooks", "Cancel Print Run"}));
    EXPECT_EQ(texts(form.Logs1), QStringList({"View", "Delete"}));
    // No menu entry may have a keyboard shortcut.
    for (QAction* a : form.findChildren<QAction*>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
}

TEST(MainWindow, CommandLabelsLookLikeLinksAndTakeNoFocus) {
    TempDir app;
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    for (auto& [name, c] : Commands(form)) {
        EXPECT_EQ(c.label->focusPolicy(), Qt::NoFocus) << name;
        EXPECT_EQ(c.label->cursor().shape(), Qt::PointingHandCursor) << name;
        EXPECT_TRUE(c.label->font().underline()) << name;
    }
    EXPECT_EQ(form.hbAddPackages->CurrentTextColor(), QColor(0, 0, 255));
}

TEST(MainWindow, SettingsAreWrittenOnceWhenClosedByExitOrCloseBox) {
    for (const bool byExit : {true, false}) {
        TempDir app;
        FakeDialogs dialogs;
        int saves = 0;
        {
            TForm1 form(dialogs, app.Path());
            // Counts the saves, so that a second write of the same content would be noticed as
            // well.
            form.OnSettingsSaved = [&] { ++saves; };
            form.show();
            form.PackageFolder = "/changed/";
            if (byExit)
                form.PerformCommand(&TForm1::Exit1);
            else
                form.close();
            EXPECT_EQ(saves, 0) << "closing itself writes nothing yet";
        }
        // The inner scope has ended, so the form's destructor has done the one save.
        EXPECT_EQ(saves, 1) << (byExit ? "Exit" : "close box");
        EXPECT_NE(app.Read("Folvane.ini").find("Path=/changed/\r\n"), std::string::npos);
    }
}

TEST(MainWindow, SavedPositionIsRestoredWhenShown) {
    TempDir app;
    app.Write("Folvane.ini", "FormHeight=432\r\nFormLeft=-4\r\nFormTop=33\r\nFormWidth=597\r\n"
                             "IncludeSubfolders=False\r\nPagrinPath=\r\nPath=\r\n");
    FakeDialogs dialogs;
    {
        TForm1 form(dialogs, app.Path());
        EXPECT_FALSE(form.IncludeSubfolders);
        form.show();
        // The saved position is that of the outer frame, and a negative left edge is kept and not
        // moved back to 0.
        EXPECT_EQ(form.frameGeometry().x(), -4);
        EXPECT_EQ(form.frameGeometry().y(), 33);
    }
    // The form is gone by now, so this reads the file it wrote itself and shows that the values
    // survive a full round of loading and saving.
    EXPECT_NE(app.Read("Folvane.ini").find("FormLeft=-4\r\n"), std::string::npos);
    EXPECT_NE(app.Read("Folvane.ini").find("IncludeSubfolders=False\r\n"), std::string::npos);
}

TEST(MainWindow, AStartUpErrorIsReportedAndTheWindowStillOpens) {
    TempDir app;
    // A folder that bears the settings file's name makes it impossible to create the file.
    app.MakeDir("Folvane.ini");
    app.Write("old.err", "[ERROR_X]\r\n");
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], "Cannot create file " + app.Path() + "Folvane.ini");
    // The rest of the start-up sequence was skipped: no logs listed.
    EXPECT_EQ(form.lbLogs->Count(), 0);
    form.show();
    EXPECT_TRUE(form.isVisible());
}

TEST(MainWindow, OptionsAreSavedAfterTheDialogCloses) {
    TempDir app;
    FakeDialogs dialogs;
    TForm1 form(dialogs, app.Path());
    // Plays the user who switches subfolders off; the change reaches the form through the
    // reference.
    dialogs.onOptions = [](std::string&, bool& include) { include = false; };
    form.PerformCommand(&TForm1::Options1);
    EXPECT_EQ(dialogs.optionsShown, 1);
    // The form is still alive, so this content was written by the options command and not by the
    // save on closing.
    EXPECT_NE(app.Read("Folvane.ini").find("IncludeSubfolders=False\r\n"), std::string::npos);
}
} // namespace
