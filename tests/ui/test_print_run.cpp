/*
 * Runs the form's publish command against a scripted FakeCompiler and checks what becomes of the
 * queue, the error logs, the progress bar and the controls. Publish1 returns only when the run is
 * over, but events are handled while the compiler works, so anything that has to happen in the
 * middle is planted beforehand with WhenDuringRun or OnRunStarted. Scripts, queue entries and
 * hooks therefore come before the Publish1 call, and the checks after it. A finished run leaves
 * Timer1 ticking at 750 ms, and PerformTimerTick stands in for that tick where a test needs the
 * form settled. The Logs tests at the end view and delete error logs without a run.
 */
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include "FakeCompiler.h"
#include "FakeDialogs.h"
#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"
#include "tests/support/TempDir.h"
#include "app/Unit1.h"

namespace {
// Calls `action` once, from the event loop that waits for the compiler, as soon as
// `ready` holds.
void WhenDuringRun(QObject* context, const std::function<bool()>& ready,
                   const std::function<void()>& action) {
    // Owned by context, so a timer whose condition never comes true goes away together with the
    // form.
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    // The lambda keeps copies of both functions, since this call has returned long before the
    // first timeout.
    QObject::connect(timer, &QTimer::timeout, context, [timer, ready, action] {
        if (ready()) {
            // Stopped before the action runs: an action that handles events itself, such as a
            // nested command, could otherwise let the timer fire a second time. deleteLater is
            // used because the timer is still emitting its signal at this point.
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start();
}

class PrintRun : public ::testing::Test {
protected:
    TempDir app;
    TempDir books;
    FakeCompiler compiler;
    FakeDialogs dialogs;
    // Declared last because it is built from dialogs and the path of app, and so that it is
    // destroyed before them.
    TForm1 form{dialogs, app.Path()};

    // Tests that need a missing compiler overwrite this folder again.
    void SetUp() override { form.ToolFolder = compiler.Folder(); }
    // Puts a package straight into the list without the add dialog, so the state of the package
    // commands has to be refreshed by hand. The name may contain folders, and the returned full
    // path is the text of the list entry.
    std::string Queue(const std::string& name) {
        std::string path = books.Write(name, "<package/>");
        form.lbPackages->Add(path);
        form.UpdatePackageCommands();
        return path;
    }
};

TEST_F(PrintRun, RefusesWithoutCompilerOrQueue) {
    form.ToolFolder = app.Path(); // no compiler here, and the queue is empty
    form.PerformCommand(&TForm1::Publish1);
    // Both conditions fail here but only one message appears: the compiler is looked for before
    // the queue is examined.
    ASSERT_EQ(dialogs.infos.size(), 1u);
    EXPECT_EQ(dialogs.infos[0], "Pagrin could not be found in the folder:\r\n\r\n" + app.Path() +
                                    "\r\n\r\nPlease set the correct path to Pagrin in the\r\n"
                                    "Application > Options menu screen.");
    form.ToolFolder = compiler.Folder();
    form.PerformCommand(&TForm1::Publish1);
    ASSERT_EQ(dialogs.infos.size(), 2u);
    EXPECT_EQ(dialogs.infos[1],
              "Please add one or more package files (\".opf\") to publish as an ebook.");
    // An idle timer and an empty call list show that both refusals came before a run had begun.
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_TRUE(compiler.Calls().empty());
}

TEST_F(PrintRun, JudgesEveryPackageByAFreshStatusLog) {
    // One rule per line: the text before the tab selects packages by a part of their path, the
    // rest tells the fake what to do. A backslash followed by n inside a rule becomes a line break
    // in the status log. Good.opf matches no rule and passes.
    compiler.Script("Bad\tfail [ERROR_BAD]\\nline two\\n\n"
                    "Gone\tnolog;exit 3\n"
                    "Empty\tempty\n"
                    "Lower\tfail [error_none]\n"
                    "Blank\tfail \\n[ERROR_NONE]\n");
    // A stale status log from an earlier package must not publish one that wrote none.
    compiler.Dir().Write("Pagrin.log", "[ERROR_NONE]\r\n");
    // The folder letters a to f fix the order of the queue whatever the file names are, so the
    // plain byte sort below agrees with the list's own sorting.
    const std::vector<std::string> queued = {Queue("a/Good.opf"),  Queue("b/Bad.opf"),
                                             Queue("c/Gone.opf"),  Queue("d/Empty.opf"),
                                             Queue("e/Lower.opf"), Queue("f/Blank.opf")};
    form.PerformCommand(&TForm1::Publish1);

    // Queue order, one call per package, the package as the only argument.
    std::vector<std::string> order = queued;
    std::sort(order.begin(), order.end());
    EXPECT_EQ(compiler.Packages(), order);
    char cwd[4096];
    // The compiler has to inherit the program's current directory, not be moved to its own folder.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (const auto& call : compiler.Calls()) {
        EXPECT_EQ(call.args.size(), 1u);
        EXPECT_EQ(call.cwd, cwd);
    }
    // Five of the six fail. Lower has the right word in the wrong letter case, and Blank has
    // [ERROR_NONE] on its second line, while the verdict is taken from the first.
    EXPECT_EQ(form.lbLogs->Texts(),
              (std::vector<std::string>{"Bad", "Blank", "Empty", "Gone", "Lower"}));
    // The fake wrote bare line feeds; the copy kept as an error log has CR LF line ends.
    EXPECT_EQ(app.Read("Bad.err"), "[ERROR_BAD]\r\nline two\r\n");
    EXPECT_EQ(app.Read("Lower.err"), "[error_none]\r\n");
    EXPECT_EQ(app.Read("Blank.err"), "\r\n[ERROR_NONE]\r\n");
    // A result of 0 from rfind with start 0 means the text begins with this line. Gone left no
    // status log and Empty an empty one, so the program supplies a first line of its own for both.
    EXPECT_EQ(app.Read("Gone.err").rfind("[ERROR_NO_STATUS_LOG]\r\n", 0), 0u);
    EXPECT_NE(app.Read("Gone.err").find('3'), std::string::npos) << "names the exit code";
    EXPECT_EQ(app.Read("Empty.err").rfind("[ERROR_EMPTY_STATUS_LOG]\r\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(app / "Good.err"));
    // log.txt goes after a package whose status log was found; the last one wrote one.
    EXPECT_FALSE(std::filesystem::exists(compiler.Dir() / "log.txt"));

    // Normal end.
    EXPECT_EQ(form.lbPackages->Count(), 0);
    // The bar counts packages worked through, failed ones included, so it stands at six of six.
    EXPECT_EQ(form.ProgressBar1->value(), 6);
    EXPECT_EQ(form.ProgressBar1->maximum(), 6);
    EXPECT_EQ(form.Timer1->interval(), 750);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_FALSE(form.hbCancelPrintRun->isEnabled());
    EXPECT_FALSE(form.CancelPrintRun1->isEnabled());
    // Publish is off because the queue is empty, while the error log commands are on because five
    // logs are listed.
    EXPECT_FALSE(form.hbPublish->isEnabled());
    EXPECT_TRUE(form.lbPackages->isEnabled());
    EXPECT_TRUE(form.hbViewErrorLog->isEnabled());
    EXPECT_TRUE(form.Delete1->isEnabled());
    // The first tick after the end resets the bar and stops the timer.
    form.PerformTimerTick();
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_FALSE(form.Timer1->isActive());
    // The status log itself is never removed by the program.
    EXPECT_TRUE(std::filesystem::exists(compiler.Dir() / "Pagrin.log"));
}

TEST_F(PrintRun, LogTxtStaysWhenNoStatusLogWasFound) {
    compiler.Script("*\tnolog\n");
    compiler.Dir().Write("log.txt", "from before");
    Queue("x/One.opf");
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_EQ(compiler.Dir().Read("log.txt"), "from before");
    // The old log.txt is still there when the second run starts. Its package does write a status
    // log, so this time the file goes.
    compiler.Script("*\tok\n");
    Queue("x/Two.opf");
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_FALSE(std::filesystem::exists(compiler.Dir() / "log.txt"));
}

TEST_F(PrintRun, CancelTakesEffectAfterTheCurrentPackage) {
    // The pause keeps p2 running long enough for the 5 ms poll to see the second call and press
    // cancel in the middle of it.
    compiler.Script("p2\tsleep 300\n");
    for (const char* n : {"p1.opf", "p2.opf", "p3.opf", "p4.opf", "p5.opf"})
        Queue(n);
    WhenDuringRun(
        &form, [&] { return compiler.Calls().size() >= 2; },
        [&] { form.PerformCommand(&TForm1::CancelPrintRun1); });
    form.PerformCommand(&TForm1::Publish1);
    // p2 is allowed to finish and leaves the queue like p1; p3 to p5 are never handed to the
    // compiler.
    EXPECT_EQ(compiler.Calls().size(), 2u);
    EXPECT_EQ(form.lbPackages->Texts(),
              (std::vector<std::string>{books / "p3.opf", books / "p4.opf", books / "p5.opf"}));
    // A cancelled run leaves the bar where it stopped; resetting it is left to the timer tick.
    EXPECT_EQ(form.ProgressBar1->value(), 2);
    // The request has been used up here, unlike in the next test, where no package is left for it
    // to stop.
    EXPECT_FALSE(form.CancelRequested());
    EXPECT_TRUE(form.hbPublish->isEnabled());
    EXPECT_TRUE(form.DeletePackages1->isEnabled());
    EXPECT_FALSE(form.hbCancelPrintRun->isEnabled());
    EXPECT_EQ(form.Timer1->interval(), 750);
    EXPECT_EQ(form.Run().Phase(), TRunState::TPhase::Cancelled);
}

TEST_F(PrintRun, CancelDuringTheLastPackageEndsNormally) {
    compiler.Script("only\tsleep 200\n");
    Queue("only.opf");
    WhenDuringRun(
        &form, [&] { return !compiler.Calls().empty(); },
        [&] { form.PerformCommand(&TForm1::CancelPrintRun1); });
    form.PerformCommand(&TForm1::Publish1);
    // With nothing left to skip, the request changes nothing and the queue empties as in a normal
    // run.
    EXPECT_EQ(form.lbPackages->Count(), 0);
    EXPECT_TRUE(form.CancelRequested()) << "kept until the next run starts";
    EXPECT_EQ(form.ProgressBar1->value(), 1);
}

TEST_F(PrintRun, SameLogNameIsListedOnceAndKeepsTheLaterLog) {
    compiler.Script("one/\tfail [ERROR_A]\n"
                    "two/\tfail [ERROR_B]\n");
    app.Write("NOTES.opf.ERR", "[ERROR_OLD]\r\n");
    // A form of its own is needed because logs are listed when a form is built, and the fixture's
    // form existed before the file was written.
    TForm1 fresh(dialogs, app.Path());
    fresh.ToolFolder = compiler.Folder();
    // Only the last extension is dropped, so the two packages give the log names "Notes.opf" and
    // "notes.OPF". Both equal the listed "NOTES.opf" apart from letter case. one/ sorts before
    // two/, so [ERROR_A] is written first and [ERROR_B] then replaces it.
    fresh.lbPackages->Add(books.Write("one/Notes.opf.opf", ""));
    fresh.lbPackages->Add(books.Write("two/notes.OPF.opf", ""));
    fresh.PerformCommand(&TForm1::Publish1);
    ASSERT_EQ(fresh.lbLogs->Texts(), (std::vector<std::string>{"NOTES.opf"}));
    // The file already listed is the one replaced, in whatever case it was found.
    EXPECT_EQ(app.Read("NOTES.opf.ERR"), "[ERROR_B]\r\n");
    EXPECT_FALSE(std::filesystem::exists(app / "Notes.opf.err"));
}

TEST_F(PrintRun, PathsReachTheCompilerAsOneArgument) {
    // A quote, a backslash, spaces and a line break would each be changed or split if the path
    // passed through a shell or a joined command line.
    const std::string odd = Queue("we\"ird \\ name\nwith -dash.opf");
    const std::string dash = Queue("-leading.opf");
    form.PerformCommand(&TForm1::Publish1);
    const auto calls = compiler.Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls)
        ASSERT_EQ(c.args.size(), 1u);
    // The hyphen sorts before the letter w, so the package queued second is compiled first.
    EXPECT_EQ(calls[0].args[0], dash);
    EXPECT_EQ(calls[1].args[0], odd);
}

TEST_F(PrintRun, AnUnwritableFailureLogEndsTheRunAndKeepsTheRestQueued) {
    compiler.Script("b.opf\tfail [ERROR_X]\n");
    // Created after the form was built, so it does not show up in the list of logs.
    app.MakeDir("b.err"); // a folder where the log must go
    Queue("a.opf");
    Queue("b.opf");
    Queue("c.opf");
    form.PerformCommand(&TForm1::Publish1);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], "Cannot create file " + app.Path() + "b.err");
    // a.opf was done and has left the queue. b.opf stays because its failure could not be
    // recorded, and c.opf because the run ended there.
    EXPECT_EQ(form.lbPackages->Texts(),
              (std::vector<std::string>{books / "b.opf", books / "c.opf"}));
    EXPECT_EQ(form.lbLogs->Count(), 0);
    EXPECT_TRUE(form.lbPackages->isEnabled());
    EXPECT_TRUE(form.hbPublish->isEnabled());
    EXPECT_FALSE(form.hbCancelPrintRun->isEnabled());
    EXPECT_FALSE(form.RunInProgress());
}

TEST_F(PrintRun, AnyWayOutOfARunRestoresTheControls) {
    Queue("a.opf");
    Queue("b.opf");
    EXPECT_EQ(form.Run().Phase(), TRunState::TPhase::Idle) << "no run before the first";
    bool sawRun = false;
    // The hook is called once the controls have been switched over but before the first compiler
    // call. The state is noted inside it, since by the time Publish1 returns the controls have
    // been restored.
    form.OnRunStarted = [&] {
        sawRun = form.RunInProgress() && !form.lbPackages->isEnabled() &&
                 form.hbCancelPrintRun->isEnabled() && form.Timer1->interval() == 1000;
        throw std::runtime_error("out of the run");
    };
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_TRUE(sawRun);
    // The exception does not leave PerformCommand; its text arrives as an error message.
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], "out of the run");
    EXPECT_EQ(form.Run().Phase(), TRunState::TPhase::Ended);
    EXPECT_FALSE(form.RunInProgress());
    EXPECT_TRUE(form.lbPackages->isEnabled());
    EXPECT_FALSE(form.hbCancelPrintRun->isEnabled());
    EXPECT_FALSE(form.CancelPrintRun1->isEnabled());
    EXPECT_TRUE(form.hbPublish->isEnabled()) << "both packages are still queued";
    EXPECT_TRUE(form.DeletePackages1->isEnabled());
    EXPECT_EQ(form.Timer1->interval(), 750);
    EXPECT_TRUE(compiler.Calls().empty());
    // The tick after the end settles the run; Publish works again.
    form.PerformTimerTick();
    EXPECT_EQ(form.Run().Phase(), TRunState::TPhase::Idle);
    EXPECT_FALSE(form.Timer1->isActive());
    // The hook would throw again in the second run.
    form.OnRunStarted = nullptr;
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_EQ(form.lbPackages->Count(), 0);
    EXPECT_EQ(form.Run().Phase(), TRunState::TPhase::Ended);
}

TEST_F(PrintRun, AddsDuringTheRunArePublishedAndNoSecondRunStarts) {
    compiler.Script("b.opf\tsleep 200\n");
    Queue("b.opf");
    Queue("c.opf");
    // Starts as true so that the test fails if the timer's action never runs.
    bool publishWhileRunning = true;
    WhenDuringRun(
        &form, [&] { return !compiler.Calls().empty(); },
        [&] {
            // a.opf sorts ahead of the package being compiled and z.opf behind the rest, which
            // tries both sides of the current position.
            dialogs.fileAnswers = {{books.Write("a.opf", ""), books.Write("z.opf", "")}};
            form.PerformCommand(&TForm1::AddPackages1);
            publishWhileRunning = form.hbPublish->isEnabled() || form.hbDeletePackages->isEnabled();
            form.PerformCommand(&TForm1::Publish1); // must not start a run inside the run
        });
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_FALSE(publishWhileRunning);
    // b.opf was already running when the others arrived. After it the run starts again from the
    // top of the list: a.opf, then c.opf, then z.opf. A run that counted positions would miss
    // a.opf.
    EXPECT_EQ(compiler.Packages(), (std::vector<std::string>{books / "b.opf", books / "a.opf",
                                                             books / "c.opf", books / "z.opf"}));
    EXPECT_EQ(form.lbPackages->Count(), 0);
}

TEST_F(PrintRun, ClosingDuringARunWaitsForItsEnd) {
    compiler.Script("*\tsleep 100\n");
    Queue("a.opf");
    Queue("b.opf");
    form.show();
    int saves = 0;
    form.OnSettingsSaved = [&] { ++saves; };
    // The close request arrives while a.opf is being compiled. b.opf is still published, as the
    // two calls below show.
    WhenDuringRun(
        &form, [&] { return !compiler.Calls().empty(); }, [&] { form.close(); });
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_EQ(compiler.Calls().size(), 2u);
    EXPECT_TRUE(form.isVisible()) << "still open until the run has ended";
    // The postponed close is carried out by the event loop, so it takes effect only when events
    // are handled after the run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(saves, 0);
    form.OnSettingsSaved = nullptr; // `saves` goes before the window does
}

TEST_F(PrintRun, TheElapsedTimeAdvancesWhileTheCompilerWorks) {
    // Longer than the 1000 ms interval the timer has during a run, so a tick falls inside this
    // package after the clock has been moved.
    compiler.Script("*\tsleep 1300\n");
    Queue("slow.opf");
    // The clock counts in days. Adding 65.0 / 86400 moves it by 65 seconds, which the label shows
    // as 00:01:05.
    double clock = 45000.0;
    form.Now = [&] { return clock; };
    WhenDuringRun(
        &form, [&] { return !compiler.Calls().empty(); }, [&] { clock += 65.0 / 86400; });
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_EQ(form.lblTime->text(), "Elapsed:  00:01:05");
}

TEST_F(PrintRun, AnAccessibilityFailureIsListedWithItsLogAndWarningsStayOutOfTheWindow) {
    // As the compiler does: accessibility findings are warnings until its settings file asks
    // for them to fail the package.
    const std::string error = "bare.opf(2): error [accessibility-summary]: no summary";
    // The text after ";ini" becomes the status log once the settings file written below is in
    // place. Until then the first text is used, and although its rule says fail, its first line is
    // [ERROR_NONE], so the package passes and its warning is not listed.
    compiler.Script("bare\tfail [ERROR_NONE]\\r\\nbare.opf(2): warning [accessibility-summary]: "
                    "no summary\\r\\n;ini [ERROR_ACCESSIBILITY]\\r\\n" +
                    error + "\\r\\n\n");
    Queue("a/bare.opf");
    form.PerformCommand(&TForm1::Publish1);
    EXPECT_EQ(form.lbLogs->Count(), 0);
    EXPECT_EQ(form.lbPackages->Count(), 0);

    compiler.Dir().Write("Pagrin.ini", "AccessibilityFailures=Error\r\n");
    // The first run took the package off the queue, so the same file can be queued again.
    Queue("a/bare.opf");
    form.PerformCommand(&TForm1::Publish1);
    ASSERT_EQ(form.lbLogs->Texts(), std::vector<std::string>{"bare"});
    form.lbLogs->SetCurrentIndex(0);
    form.PerformCommand(&TForm1::View1);
    ASSERT_EQ(dialogs.logsShown.size(), 1u);
    EXPECT_EQ(dialogs.logsShown[0].second, "[ERROR_ACCESSIBILITY]\r\n" + error + "\r\n");
}

// Takes over the folders and fakes of PrintRun. The tests write their logs first and then build a
// form f, which finds them at construction.
class Logs : public PrintRun {};

TEST_F(Logs, ViewShowsTheCurrentItemNotTheSelection) {
    app.Write("first.err", "[ERROR_1]\nlone LF\n");
    app.Write("second.err", "[ERROR_2]\r\n");
    TForm1 f(dialogs, app.Path());
    ASSERT_EQ(f.lbLogs->Count(), 2);
    // The current item and the selection are set apart on purpose: index 0 is current, index 1 is
    // selected.
    f.lbLogs->SetCurrentIndex(0);
    f.lbLogs->SetSelected(1, true);
    f.PerformCommand(&TForm1::View1);
    ASSERT_EQ(dialogs.logsShown.size(), 1u);
    EXPECT_EQ(dialogs.logsShown[0].first, "first");
    EXPECT_EQ(dialogs.logsShown[0].second, "[ERROR_1]\r\nlone LF\r\n");
}

TEST_F(Logs, ViewOfAVanishedLogReportsItAndChangesNothing) {
    app.Write("gone.err", "x");
    TForm1 f(dialogs, app.Path());
    // Removed behind the form's back, so the list still names a file that no longer exists.
    std::filesystem::remove(app / "gone.err");
    f.lbLogs->SetCurrentIndex(0);
    // Goes through the menu action instead of PerformCommand, so the action's connection is tested
    // as well.
    f.View1->trigger();
    EXPECT_EQ(dialogs.errors,
              (std::vector<std::string>{"Cannot open file " + app.Path() + "gone.err"}));
    EXPECT_TRUE(dialogs.logsShown.empty());
    EXPECT_EQ(f.lbLogs->Count(), 1);
}

TEST_F(Logs, DeleteRemovesTheSelectedFilesAndItems) {
    for (const char* n : {"a.err", "B.ERR", "c.err", "d.err", "e.err"})
        app.Write(n, "[ERROR_X]\r\n");
    TForm1 f(dialogs, app.Path());
    f.PerformCommand(&TForm1::Delete1); // nothing selected: nothing at all changes
    EXPECT_EQ(f.lbLogs->Count(), 5);
    // Sorting ignores letter case, so indexes 0, 1 and 3 are a, B and d. B.ERR also shows that a
    // file is deleted under its name on disk, not under a name rebuilt with a lower case
    // extension.
    for (int i : {0, 1, 3})
        f.lbLogs->SetSelected(i, true);
    f.PerformCommand(&TForm1::Delete1);
    EXPECT_EQ(f.lbLogs->Texts(), (std::vector<std::string>{"c", "e"}));
    for (const char* n : {"a.err", "B.ERR", "d.err"})
        EXPECT_FALSE(std::filesystem::exists(app / n)) << n;
    EXPECT_TRUE(std::filesystem::exists(app / "c.err"));
    // Two logs remain, so the command stays available; it goes off only with the last one below.
    EXPECT_TRUE(f.hbViewErrorLog->isEnabled());
    f.lbLogs->selectAll();
    f.PerformCommand(&TForm1::Delete1);
    EXPECT_EQ(f.lbLogs->Count(), 0);
    EXPECT_FALSE(f.hbViewErrorLog->isEnabled());
    EXPECT_FALSE(f.View1->isEnabled());
    EXPECT_FALSE(f.hbDeleteErrorLogs->isEnabled());
    EXPECT_FALSE(f.Delete1->isEnabled());
}
} // namespace
