/*
 * Drives a TOptionsDialog with real mouse and key events and checks what reaches the settings
 * object, the widgets and the dialog result. The dialog works directly on the fixture's
 * AppSettings, so a change made in a widget can be read back through the fixture's references
 * without an OK. Picker answers are scripted in FakeDialogs, which also records the pickers opened
 * and the messages shown. A test sets the settings before Open, puts the picker answer in place
 * before Browse, and only then looks at the results.
 */
#include <filesystem>
#include <string>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "FakeDialogs.h"
#include "controls/HotLabel.h"
#include "ModalDriver.h"
#include "dialogs/OptionsDialog01.h"
#include "tests/support/TempDir.h"

namespace {
// Compared as a whole, line break included, so a new wording in the dialog has to be repeated
// here.
const char* const kNotFound =
    "Pagrin could not be found in the folder you selected.\r\nPlease try another folder.";

class OptionsDialog : public ::testing::Test {
protected:
    // May be called several times in one test: the assignment to dialog destroys the previous
    // window. The setting is written before construction because the check box takes its first
    // state from it. Waiting for an active window matters for the tests that send keys or ask for
    // the focus widget.
    void Open(bool include) {
        includeSubfolders = include;
        dialog = std::make_unique<TOptionsDialog>(settings, fakes);
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    // Clicks near the top left corner because the default point is the widget's centre, and the
    // centre of a path label wider than the dialog can lie outside the visible part.
    void Browse() { QTest::mouseClick(dialog->hbPath, Qt::LeftButton, {}, QPoint(4, 4)); }

    // The order of these members matters. settings calls tools.MakeDir while it is being built,
    // the two references bind to fields of settings, and dialog comes last so that it is destroyed
    // while settings and fakes still exist.
    TempDir tools;
    AppSettings settings{"", tools.MakeDir("old tools"), true};
    std::string& toolFolder = settings.toolFolder;
    bool& includeSubfolders = settings.includeSubfolders;
    FakeDialogs fakes;
    std::unique_ptr<TOptionsDialog> dialog;
};

TEST_F(OptionsDialog, OpensWithTheCurrentValuesAndLeavesThem) {
    for (bool include : {false, true}) {
        Open(include);
        EXPECT_EQ(dialog->cbIncludeSubfolders->isChecked(), include);
        EXPECT_EQ(includeSubfolders, include);
        EXPECT_EQ(dialog->hbPath->Caption().toStdString(), toolFolder);
        // The tab order test counts on this starting point.
        EXPECT_EQ(dialog->focusWidget(), dialog->cbIncludeSubfolders);
    }
}

TEST_F(OptionsDialog, CheckBoxWritesAtOnceAndCancelUndoesNothing) {
    // An odd number of clicks flips the start value and an even number brings it back: {true, 1}
    // ends false, {true, 2} ends true. Cancel closes the dialog in every case and must not change
    // that outcome.
    const struct {
        bool start;
        int clicks;
        bool expected;
    } cases[] = {{true, 1, false}, {false, 1, true}, {true, 2, true}, {false, 2, false}};
    for (const auto& c : cases) {
        Open(c.start);
        for (int i = 0; i < c.clicks; ++i) {
            // The point is close to the left edge, where the box is drawn; a QCheckBox wider than
            // its contents does not react to clicks in the empty part.
            QTest::mouseClick(dialog->cbIncludeSubfolders, Qt::LeftButton, {}, QPoint(6, 8));
            EXPECT_EQ(includeSubfolders, dialog->cbIncludeSubfolders->isChecked());
        }
        QTest::mouseClick(dialog->hbCancel, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(includeSubfolders, c.expected) << c.start << " " << c.clicks;
    }
}

TEST_F(OptionsDialog, ShowOptionsRunsModallyAndKeepsAToggleAfterCancel) {
    includeSubfolders = true;
    // Has to be registered before ShowOptions, which returns only after the dialog has been
    // closed; the callback's last click does that.
    WhenModalShown([](QDialog* d) {
        auto* options = qobject_cast<TOptionsDialog*>(d);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->windowTitle(), "Options");
        options->cbIncludeSubfolders->click();
        options->hbCancel->click();
    });
    ShowOptions(nullptr, settings, fakes);
    EXPECT_FALSE(includeSubfolders);
}

TEST_F(OptionsDialog, BrowseCancelledChangesAndShowsNothing) {
    Open(true);
    fakes.folderAnswers = {""};
    const std::string before = toolFolder;
    Browse();
    ASSERT_EQ(fakes.picks.size(), 1u);
    EXPECT_EQ(fakes.picks[0].caption, "Pagrin Folder");
    EXPECT_EQ(fakes.picks[0].start, before);
    EXPECT_EQ(toolFolder, before);
    EXPECT_EQ(dialog->hbPath->Caption().toStdString(), before);
    // Leaving the picker without a choice skips the compiler check, so the not-found message must
    // not appear either.
    EXPECT_TRUE(fakes.infos.empty());
}

TEST_F(OptionsDialog, BrowseToAFolderWithoutTheCompilerSaysSoAndChangesNothing) {
    Open(true);
    const std::string elsewhere = tools.MakeDir("no compiler");
    // A status log left in the folder does not make up for the missing program.
    tools.Write("no compiler/Pagrin.log", "x");
    tools.MakeDir("no compiler/pagrin.exe"); // a folder of that name is no compiler
    fakes.folderAnswers = {elsewhere};
    const std::string before = toolFolder;
    Browse();
    EXPECT_EQ(fakes.infos, std::vector<std::string>{kNotFound});
    EXPECT_EQ(toolFolder, before);
    EXPECT_EQ(dialog->hbPath->Caption().toStdString(), before);
    EXPECT_TRUE(dialog->isVisible());
}

// Relative answers, the picker's top node among them, would be taken from the current
// directory; here that directory holds folders of those names with the compiler inside.
TEST_F(OptionsDialog, BrowseNeverTakesARelativeFolder) {
    // The current directory belongs to the whole process, which is why the test moves it away from
    // the temporary folder again at its end.
    std::filesystem::current_path(tools.Path());
    for (const char* relative : {"Drives/", "tools/", "./tools/"}) {
        tools.Write(std::string(relative) + "Pagrin.exe", "binary");
        Open(true);
        // The fakes outlive the reopened dialog. Without this the second round would find two
        // messages instead of one.
        fakes.infos.clear();
        fakes.folderAnswers = {relative};
        const std::string before = toolFolder;
        Browse();
        EXPECT_EQ(fakes.infos, std::vector<std::string>{kNotFound}) << relative;
        EXPECT_EQ(toolFolder, before) << relative;
        EXPECT_EQ(dialog->hbPath->Caption().toStdString(), before) << relative;
    }
    std::filesystem::current_path("/");
}

TEST_F(OptionsDialog, BrowseAcceptsTheCompilerInAnyLetterCase) {
    for (const char* name : {"pagrin.exe", "PAGRIN.EXE", "Pagrin.exe"}) {
        Open(true);
        // Every spelling gets a folder of its own, such as "with PAGRIN.EXE/PAGRIN.EXE", so a
        // match cannot come from the file of an earlier round.
        const std::string folder = tools.MakeDir(std::string("with ") + name);
        tools.Write(std::string("with ") + name + "/" + name, "binary");
        fakes.folderAnswers = {folder};
        Browse();
        EXPECT_EQ(toolFolder, folder) << name;
        EXPECT_EQ(dialog->hbPath->Caption().toStdString(), folder) << name;
    }
    EXPECT_TRUE(fakes.infos.empty());
}

TEST_F(OptionsDialog, PathLabelWidensToTheRightForALongPath) {
    // 188 characters in all. The folder does not exist, and opening the dialog shows it all the
    // same; the search for the compiler belongs to browsing.
    toolFolder = "/" + std::string(180, 'p') + "/tools/";
    Open(true);
    const QFontMetrics fm(dialog->hbPath->font());
    EXPECT_EQ(dialog->hbPath->geometry().topLeft(), QPoint(12, 28));
    EXPECT_GE(dialog->hbPath->width(), fm.horizontalAdvance(QString::fromStdString(toolFolder)));
    // The dialog does not grow with its label, so a long path runs past the right edge.
    EXPECT_GT(dialog->hbPath->width(), dialog->width());

    // A shorter folder chosen later narrows it again, still from the same left edge.
    const std::string shorter = tools.MakeDir("t");
    tools.Write("t/Pagrin.exe", "binary");
    fakes.folderAnswers = {shorter};
    Browse();
    EXPECT_EQ(dialog->hbPath->geometry().topLeft(), QPoint(12, 28));
    EXPECT_GE(dialog->hbPath->width(), fm.horizontalAdvance(QString::fromStdString(shorter)));
    EXPECT_LT(dialog->hbPath->width(), dialog->width());
}

TEST_F(OptionsDialog, EscapeAndTheWindowSystemsCloseDoNotEndIt) {
    Open(true);
    // A key press goes to the focused child first and reaches the dialog only if the child ignores
    // it, so the test repeats it from all three tab stops.
    for (QWidget* target :
         {static_cast<QWidget*>(dialog->cbIncludeSubfolders), static_cast<QWidget*>(dialog->hbOK),
          static_cast<QWidget*>(dialog->hbCancel)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible()) << target->objectName().toStdString();
    }
    // QDialog by default turns a close request into a rejection, which would hide the window.
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(OptionsDialog, EnterPressesOnlyTheFocusedButton) {
    Open(true);
    // A QDialog normally hands Return to its default button. Here neither button may react, and
    // the check box must not toggle.
    QTest::keyClick(dialog->cbIncludeSubfolders, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(includeSubfolders);

    for (const bool ok : {true, false}) {
        // Reopened for each button because the press before it ended the dialog.
        Open(true);
        QPushButton* button = ok ? dialog->hbOK : dialog->hbCancel;
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST_F(OptionsDialog, TabOrderIsCheckBoxOkCancel) {
    Open(true);
    QTest::keyClick(dialog.get(), Qt::Key_Tab);
    EXPECT_EQ(dialog->focusWidget(), dialog->hbOK);
    QTest::keyClick(dialog.get(), Qt::Key_Tab);
    EXPECT_EQ(dialog->focusWidget(), dialog->hbCancel);
    // The third Tab wraps round from Cancel to the check box.
    QTest::keyClick(dialog.get(), Qt::Key_Tab);
    EXPECT_EQ(dialog->focusWidget(), dialog->cbIncludeSubfolders);
}
} // namespace
