#include "app/Unit1.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QSocketNotifier>
#include <QTimer>

#include "controls/HotLabel.h"
#include "controls/SortedListBox.h"
#include "core/compiler.h"
#include "core/elapsed.h"
#include "core/error_logs.h"
#include "core/file_error.h"
#include "core/platform.h"
#include "core/status_log_watch.h"

namespace {
std::string CompilerMissingText(const std::string& toolFolder) {
    return "Pagrin could not be found in the folder:\r\n\r\n" + toolFolder +
           "\r\n\r\nPlease set the correct path to Pagrin in the\r\nApplication > Options menu "
           "screen.";
}
} // namespace

void TForm1::hbPublishClick() {
    if (!busy_.MayStart(TBusy::TWork::PrintRun))
        return;
    if (!IsCompilerPresent(ToolFolder)) {
        ShowInformation(CompilerMissingText(ToolFolder));
        return;
    }
    if (lbPackages->Count() == 0) {
        ShowInformation("Please add one or more package files (\".opf\") to publish as an ebook.");
        return;
    }

    TBusy::TScope run = busy_.Enter(TBusy::TWork::PrintRun);
    StartRun();
    // One watch of the tool folder for the whole run: closing a watch waits for the kernel,
    // which would cost every package of a long queue that much.
    StatusLogWatch toolFolderWatch(IncludeTrailingSeparator(ToolFolder));
    CompileOptions compile;
    compile.waitHook = [this](int pidfd) { WaitForCompiler(pidfd); };
    compile.watch = &toolFolderWatch;
    while (lbPackages->Count() > 0) {
        if (CancelRequested) {
            EndRun(TRunEnd::Cancelled, run);
            return;
        }
        const std::string package = lbPackages->Item(0);
        try {
            const PackageResult result = CompilePackage(ToolFolder, package, compile);
            if (result.failed) {
                // The file first: a listed failure always has its log behind it.
                const std::string file =
                    WriteErrorLog(Paths.logFolder, result.logName, result.failureLog);
                ListFailedPackage(result.logName, file);
            }
        } catch (const std::exception& e) {
            // The package whose log could not be read or kept stays queued with the rest.
            ShowError(e.what());
            EndRun(TRunEnd::Cancelled, run);
            return;
        }
        // The one point of a package step where the window handles what is pending:
        // Cancel, the timer's ticks, and the commands that the run leaves on.
        QCoreApplication::processEvents();
        const int done = lbPackages->IndexOf(package);
        if (done >= 0)
            lbPackages->Delete(done);
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    }
    EndRun(TRunEnd::Normal, run);
}

void TForm1::StartRun() {
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(lbPackages->Count());
    ProgressBar1->setValue(0);
    RunStartTime = Now();
    lblTime->setText(QStringLiteral("Elapsed:  00:00:00"));
    // The compiler blocks the window's painting; what the run changes shows at once.
    lblTime->repaint();
    SetRunPhase(TRunPhase::InProgress);
    CancelRequested = false;
    lbPackages->setEnabled(false);
    // With the run under way the rules turn Publish and Delete package(s) off and Cancel on.
    UpdatePackageCommands();
    hbPublish->repaint();
    ApplyRule(TEnableRule::Running);
    hbCancelPrintRun->repaint();
}

void TForm1::WaitForCompiler(int pidfd) {
    // Paint and timer events go on while the compiler works; clicks and keys wait in the
    // queue for the pause after the package.
    QEventLoop loop;
    QSocketNotifier ended(pidfd, QSocketNotifier::Read);
    connect(&ended, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::ListFailedPackage(const std::string& logName, const std::string& fileName) {
    if (lbLogs->IndexOf(logName) < 0)
        lbLogs->Add(logName, fileName);
    UpdateLogCommands();
}

void TForm1::EndRun(TRunEnd how, TBusy::TScope& run) {
    // Both ends restore the same controls, in the order the window has always used: the
    // normal end switches the timer first, the cancel end last, after clearing the request.
    if (how == TRunEnd::Normal)
        SetRunPhase(TRunPhase::Ended);
    else
        CancelRequested = false;
    run.End();
    ApplyRule(TEnableRule::Running);
    lbPackages->setEnabled(true);
    // Adds at the run's pauses may have filled the queue again.
    UpdatePackageCommands();
    if (how == TRunEnd::Cancelled)
        SetRunPhase(TRunPhase::Ended);
}

void TForm1::SetRunPhase(TRunPhase phase) {
    Timer1->stop();
    Timer1->setInterval(phase == TRunPhase::InProgress ? kInProgressInterval : kEndedInterval);
    Timer1->start();
}

TForm1::TRunPhase TForm1::RunPhase() const {
    return Timer1->interval() == kInProgressInterval ? TRunPhase::InProgress : TRunPhase::Ended;
}

void TForm1::hbCancelPrintRunClick() {
    CancelRequested = true;
    QCoreApplication::processEvents();
}

void TForm1::Timer1Timer() {
    if (RunPhase() == TRunPhase::InProgress) {
        lblTime->setText(QStringLiteral("Elapsed:  ") +
                         QString::fromStdString(FormatElapsed(RunStartTime, Now())));
        lblTime->repaint();
    } else {
        Timer1->stop();
        ProgressBar1->setValue(0);
    }
}
