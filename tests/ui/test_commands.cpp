/*
 * Runs the commands of the main window through labels and menu items and checks which handler ran,
 * when commands are enabled and how errors are reported. Window joins a temporary tool folder,
 * fake dialogs that record what was asked, and a real TForm1. The kCommands table pairs each
 * command with a test for its visible effect, and Invoke triggers it by label or by menu. Tests
 * that change the lists directly must call the matching Update method before they rely on enabled
 * states.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "FakeCompiler.h"
#include "FakeDialogs.h"
#include "app/Unit1.h"
#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"
#include "core/file_error.h"
#include "tests/support/TempDir.h"

// Every command of the main window, reached the way a user reaches it: a click on its label
// and a trigger of its menu item, through the window's own wiring.

namespace {
// A window in which every command can do something: one package queued and selected, one
// failure log listed, current and selected, no compiler in the tool folder.
struct Window {
    // The order of these members matters: the form is destroyed first, while the folder it writes
    // its settings to and the dialogs it was given still exist.
    TempDir app;
    FakeDialogs dialogs;
    std::unique_ptr<TForm1> form;

    Window() {
        form = std::make_unique<TForm1>(dialogs, app.Path());
        form->show();
    }
    // The lists are filled directly, not through commands, so the two Update calls are needed to
    // switch the commands on.
    void FillEverything() {
        form->lbPackages->Add("/books/a.opf");
        form->lbPackages->SetSelected(0, true);
        form->UpdatePackageCommands();
        // Write returns the full path, and cutting off the length of the folder path leaves the
        // bare file name. With a folder "/tmp/x/" of 7 characters, "/tmp/x/a.err" becomes "a.err".
        form->lbLogs->Add("a", app.Write("a.err", "[ERROR_X]\r\n").substr(app.Path().size()));
        form->lbLogs->SetCurrentIndex(0);
        form->lbLogs->SetSelected(0, true);
        form->UpdateLogCommands();
    }
    // Finds the label by its object name and gives nullptr when the form has none of that name,
    // which is why the first test checks the result before it clicks.
    THotLabel* Label(const char* name) const {
        return form->findChild<THotLabel*>(QString::fromLatin1(name));
    }
    QAction* Item(const char* name) const {
        return form->findChild<QAction*>(QString::fromLatin1(name));
    }
};

struct CommandCase {
    const char* label; // nullptr: a menu item only
    const char* item;
    // Whether this command's own handler has run, seen through the dialog seam or its effect.
    std::function<bool(Window&)> ran;
};

const std::string kCompilerMissing = "Pagrin could not be found in the folder:";

// The order of the rows is part of the contract: the enabled states test below writes one digit
// per row in this order, so a new or moved row changes its expected strings.
const CommandCase kCommands[] = {
    {nullptr, "Options1", [](Window& w) { return w.dialogs.optionsShown == 1; }},
    {nullptr, "About1", [](Window& w) { return w.dialogs.aboutShown == 1; }},
    {nullptr, "Exit1", [](Window& w) { return !w.form->isVisible(); }},
    {"hbAddPackages", "AddPackages1", [](Window& w) { return w.dialogs.openStarts.size() == 1; }},
    {"hbAddFolder", "AddFolder1",
     [](Window& w) {
         return w.dialogs.picks.size() == 1 && w.dialogs.picks[0].caption == "Add Folder";
     }},
    {"hbDeletePackages", "DeletePackages1",
     [](Window& w) { return w.form->lbPackages->Count() == 0; }},
    {"hbPublish", "Publish1",
     [](Window& w) {
         // rfind with position 0 can match only at the start, so this asks whether the message
         // begins with the text; the folder named after it is left open.
         return w.dialogs.infos.size() == 1 && w.dialogs.infos[0].rfind(kCompilerMissing, 0) == 0;
     }},
    {"hbCancelPrintRun", "CancelPrintRun1", [](Window& w) { return w.form->CancelRequested(); }},
    {"hbViewErrorLog", "View1",
     [](Window& w) {
         return w.dialogs.logsShown.size() == 1 && w.dialogs.logsShown[0].first == "a";
     }},
    {"hbDeleteErrorLogs", "Delete1",
     [](Window& w) {
         return w.form->lbLogs->Count() == 0 && !std::filesystem::exists(w.app / "a.err");
     }},
};

enum class Way { Label, Menu };

// The label way needs a label, so callers whose tables have menu-only rows skip those rows first.
void Invoke(Window& w, const CommandCase& c, Way way) {
    if (way == Way::Label)
        QTest::mouseClick(w.Label(c.label), Qt::LeftButton);
    else
        w.Item(c.item)->trigger();
}

std::string Describe(const CommandCase& c, Way way) {
    return way == Way::Label ? c.label : c.item;
}

TEST(Commands, EveryLabelAndMenuItemRunsItsOwnHandlerAndNoOther) {
    for (const CommandCase& c : kCommands) {
        for (const Way way : {Way::Label, Way::Menu}) {
            if (way == Way::Label && !c.label)
                continue;
            // A fresh window for each command and way keeps the effects of one call from being
            // counted for the next.
            Window w;
            w.FillEverything();
            // Cancel is on only while a run goes on; its rule is checked below.
            w.Label("hbCancelPrintRun")->setEnabled(true);
            w.Item("CancelPrintRun1")->setEnabled(true);
            ASSERT_NE(way == Way::Label ? static_cast<QObject*>(w.Label(c.label))
                                        : static_cast<QObject*>(w.Item(c.item)),
                      nullptr)
                << Describe(c, way);
            Invoke(w, c, way);
            // Each predicate is asked after each command. Both loops refer to rows of the same
            // array, so comparing addresses is true for exactly one row: the invoked command must
            // show its effect and the other nine must not.
            for (const CommandCase& other : kCommands)
                EXPECT_EQ(other.ran(w), &other == &c)
                    << Describe(c, way) << " ran the handler of " << other.item << "?";
            EXPECT_TRUE(w.dialogs.errors.empty()) << Describe(c, way);
        }
    }
}

TEST(Commands, ADisabledCommandDoesNothing) {
    // A fresh window: nothing queued, no logs, no run.
    const struct {
        const char* label;
        const char* item;
    } disabled[] = {{"hbDeletePackages", "DeletePackages1"},
                    {"hbPublish", "Publish1"},
                    {"hbCancelPrintRun", "CancelPrintRun1"},
                    {"hbViewErrorLog", "View1"},
                    {"hbDeleteErrorLogs", "Delete1"}};
    for (const auto& d : disabled) {
        for (const Way way : {Way::Label, Way::Menu}) {
            Window w;
            // The ran member stays empty here, which is fine because Invoke and Describe do not
            // call it.
            const CommandCase c{d.label, d.item, nullptr};
            ASSERT_FALSE(w.Label(d.label)->isEnabled()) << d.label;
            ASSERT_FALSE(w.Item(d.item)->isEnabled()) << d.item;
            Invoke(w, c, way);
            // No dialog asked, no message, no flag set, the window still open.
            const FakeDialogs& seen = w.dialogs;
            EXPECT_TRUE(seen.openStarts.empty() && seen.picks.empty() && seen.infos.empty() &&
                        seen.errors.empty() && seen.logsShown.empty() && seen.optionsShown == 0 &&
                        seen.aboutShown == 0)
                << Describe(c, way);
            EXPECT_FALSE(w.form->CancelRequested()) << Describe(c, way);
            EXPECT_TRUE(w.form->isVisible()) << Describe(c, way);
        }
    }
}

TEST(Commands, WhileARunGoesOnItsDisabledCommandsDoNothing) {
    Window w;
    FakeCompiler compiler;
    w.form->ToolFolder = compiler.Folder();
    const std::vector<std::string> queue = {"/books/a.opf", "/books/b.opf"};
    w.form->lbPackages->AddUnique(queue);
    // A selected package gives Delete something to remove, so the unchanged queue shows that the
    // command was really held back.
    w.form->lbPackages->SetSelected(1, true);
    w.form->UpdatePackageCommands();
    std::vector<std::string> atPause;
    // The starting values are the opposite of what is expected, so the test fails if the timer
    // callback does not run at all.
    bool publishOn = true, deleteOn = true, cancelOn = false;
    // Runs while the first package compiles, from the loop that waits for the compiler.
    QTimer::singleShot(0, w.form.get(), [&] {
        // Joined with "or", one enabled control is enough to fail the check below. The cancel
        // check uses "and", because there both the item and the label must be on.
        publishOn = w.Item("Publish1")->isEnabled() || w.Label("hbPublish")->isEnabled();
        deleteOn =
            w.Item("DeletePackages1")->isEnabled() || w.Label("hbDeletePackages")->isEnabled();
        cancelOn =
            w.Item("CancelPrintRun1")->isEnabled() && w.Label("hbCancelPrintRun")->isEnabled();
        QTest::mouseClick(w.Label("hbDeletePackages"), Qt::LeftButton);
        w.Item("DeletePackages1")->trigger();
        QTest::mouseClick(w.Label("hbPublish"), Qt::LeftButton);
        w.Item("Publish1")->trigger();
        atPause = w.form->lbPackages->Texts();
    });
    // The trigger returns after the whole run, so the checks that follow see the values from the
    // callback as well as the final state.
    w.Item("Publish1")->trigger();
    EXPECT_FALSE(publishOn);
    EXPECT_FALSE(deleteOn);
    EXPECT_TRUE(cancelOn);
    EXPECT_EQ(atPause, queue) << "nothing deleted, the published package not yet removed";
    EXPECT_EQ(compiler.Packages(), queue) << "one run, each package once";
    EXPECT_EQ(w.form->lbPackages->Count(), 0);
    EXPECT_FALSE(w.Item("CancelPrintRun1")->isEnabled());
}

TEST(Commands, EnabledStatesFollowTheQueueTheLogsAndTheRun) {
    Window w;
    // Writes '1' or '0' for each row of kCommands, judged by the menu item, and checks on the way
    // that a label agrees with its item.
    auto states = [&w] {
        std::string out;
        for (const CommandCase& c : kCommands) {
            const bool item = w.Item(c.item)->isEnabled();
            if (c.label) {
                EXPECT_EQ(w.Label(c.label)->isEnabled(), item) << c.label;
            }
            out += item ? '1' : '0';
        }
        return out;
    };
    // The five ones are Options, About, Exit, Add Packages and Add Folder, which need neither a
    // queue nor a log. The zeros are Delete Packages, Publish, Cancel, View and Delete Logs.
    EXPECT_EQ(states(), "1111100000");
    w.FillEverything();
    // Only the eighth digit, Cancel, stays 0, because no run is going on.
    EXPECT_EQ(states(), "1111111011");
    w.form->lbPackages->Clear();
    w.form->UpdatePackageCommands();
    // Emptying the queue turns off digits six and seven, Delete Packages and Publish, while the
    // two log commands keep their state.
    EXPECT_EQ(states(), "1111100011");
}

TEST(Commands, AFileErrorInAHandlerGivesTheGeneralErrorReport) {
    const struct {
        const char* what;
        const char* label;
        const char* item;
        // Arranges the fault; returns the error text expected.
        std::function<std::string(Window&)> arrange;
    } cases[] = {
        {"log vanished", "hbViewErrorLog", "View1",
         [](Window& w) {
             std::filesystem::remove(w.app / "a.err");
             return "Cannot open file " + w.app / "a.err";
         }},
        {"settings not writable", nullptr, "Options1",
         [](Window& w) {
             std::filesystem::remove(w.app / "Folvane.ini");
             // A folder with the name of the settings file makes creating that file fail. Any file
             // of that name has to go first to make room for it.
             w.app.MakeDir("Folvane.ini");
             return "Cannot create file " + w.app / "Folvane.ini";
         }},
        {"dialog failed", "hbAddPackages", "AddPackages1",
         [](Window& w) {
             // The fake dialog throws from inside the handler, so the error has to travel through
             // the window's own handling to reach the report.
             w.dialogs.onDialog = [] { ThrowCannotOpen("/gone/list"); };
             return std::string("Cannot open file /gone/list");
         }},
        {"dialog failed", nullptr, "About1",
         [](Window& w) {
             w.dialogs.onDialog = [] { ThrowCannotCreate("/gone/box"); };
             return std::string("Cannot create file /gone/box");
         }},
    };
    for (const auto& c : cases) {
        for (const Way way : {Way::Label, Way::Menu}) {
            if (way == Way::Label && !c.label)
                continue;
            Window w;
            w.FillEverything();
            // The fault is set up after the window is filled, so the command is still enabled and
            // its handler really runs into the fault.
            const std::string expected = c.arrange(w);
            Invoke(w, {c.label, c.item, nullptr}, way);
            // Comparing the whole list demands exactly one report, with exactly this text.
            EXPECT_EQ(w.dialogs.errors, std::vector<std::string>{expected}) << c.what;
            EXPECT_TRUE(w.form->isVisible()) << c.what;
            // The window writes its settings when it goes.
            std::filesystem::remove_all(w.app / "Folvane.ini");
        }
    }
}
} // namespace
