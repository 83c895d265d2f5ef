#include "app/Unit1.h"

#include <chrono>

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
#include "core/file_error.h"
#include "core/html_report.h"
#include "core/json_report.h"
#include "core/publishing.h"

// A run from its start to its end: however the run is left, an error included, the end
// restores the controls. Left by an error, the run has ended as far as the window goes.
class TForm1::TRunScope {
public:
    explicit TRunScope(TForm1& form)
        : form_(form), busy_(form.busy_.Enter(TBusy::TWork::PrintRun)) {
        form_.StartRun();
    }
    ~TRunScope() {
        busy_.End();
        form_.EndRun(how_);
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;
    void EndAs(TRunState::TPhase how) { how_ = how; }

private:
    TForm1& form_;
    TBusy::TScope busy_;
    TRunState::TPhase how_ = TRunState::TPhase::Ended;
};

// The window as the engine's serial run sees it: the queue is the package list, and each
// package step ends with the window's pause and the progress bar.
class TForm1::TRunHost : public SerialRunHost {
public:
    explicit TRunHost(TForm1& form) : form_(form) { report_.started = ReportTimeNow(); }
    bool NextPackage(std::string& package) override {
        if (form_.lbPackages->Count() == 0)
            return false;
        package = form_.lbPackages->Item(0);
        return true;
    }
    bool CancelRequested() override { return form_.run_.CancelRequested(); }
    const std::string& ToolFolder() override { return form_.ToolFolder; }
    void WaitForCompiler(int pidfd) override { form_.WaitForCompiler(pidfd); }
    void PackageFailed(const std::string& logName, const std::string& logFile) override {
        form_.ListFailedPackage(logName, logFile);
    }
    void PackageJudged(const std::string& package, const PackageVerdict& verdict,
                       const std::string& logPath, double seconds) override {
        report_.records.push_back({package, OutcomeWord(verdict.outcome), verdict.status, logPath,
                                   seconds, verdict.accessibility, verdict.problems});
    }
    // The package whose log could not be read or kept stays queued with the rest.
    void RunStopped(const std::string& message) override {
        report_.reason = message;
        form_.ShowError(message);
    }
    // The log is listed and can be read: only its survival of a power cut is in doubt, which
    // the user hears of while the run goes on.
    void LogNotDurable(const std::string& message) override { form_.ShowError(message); }
    // The one point of a package step where the window handles what is pending: Cancel, the
    // timer's ticks, and the commands that the run leaves on.
    void Pause() override { QCoreApplication::processEvents(); }
    void PackageDone(const std::string& package) override {
        const int done = form_.lbPackages->IndexOf(package);
        if (done >= 0)
            form_.lbPackages->Delete(done);
        form_.ProgressBar1->setValue(form_.ProgressBar1->value() + 1);
    }

    // The run's report, once it has ended: what was judged, and the queue it left.
    RunReport Report(RunEnd end) {
        report_.state = end == RunEnd::Normal ? "finished" : "stopped";
        report_.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
        for (int i = 0; i < form_.lbPackages->Count(); ++i) {
            PackageRecord left;
            left.path = form_.lbPackages->Item(i);
            left.outcome = OutcomeWord(PackageOutcome::NotStarted);
            report_.records.push_back(std::move(left));
        }
        return std::move(report_);
    }

private:
    TForm1& form_;
    RunReport report_;
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
};

// The run's page beside its failure logs, for whoever looks at the run afterwards. The page
// is an extra the window's controls know nothing of: a folder it cannot be written to costs
// the run no message.
void TForm1::WriteRunPage(const RunReport& report) const {
    const RuleCatalog rules =
        LoadRuleCatalog({FolderPath(ToolFolder).Str() + kRulesFileName,
                         FolderPath(Paths.programFolder).Str() + kRulesFileName});
    try {
        WriteHtmlReport(Paths.logFolder + kLastRunPageName, ReportToJson(report), rules);
    } catch (const EFileError&) {
    }
}

void TForm1::hbPublishClick() {
    if (!busy_.MayStart(TBusy::TWork::PrintRun))
        return;
    const CompilerTool tool = LocateCompiler(FolderPath(ToolFolder));
    if (tool.compiler.empty()) {
        ShowInformation(CompilerMissingMessage(ToolFolder));
        return;
    }
    if (lbPackages->Count() == 0) {
        ShowInformation(kEmptyQueueMessage);
        return;
    }

    TRunScope run(*this);
    if (OnRunStarted)
        OnRunStarted();
    TRunHost host(*this);
    const RunEnd end = PublishSerially(host, tool, Paths.logFolder);
    run.EndAs(end == RunEnd::Normal ? TRunState::TPhase::Ended : TRunState::TPhase::Cancelled);
    WriteRunPage(host.Report(end));
}

void TForm1::StartRun() {
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(lbPackages->Count());
    ProgressBar1->setValue(0);
    run_.Start(Now());
    lblTime->setText(QStringLiteral("Elapsed:  00:00:00"));
    // The compiler blocks the window's painting; what the run changes shows at once.
    lblTime->repaint();
    ApplyRunPhase();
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

void TForm1::EndRun(TRunState::TPhase how) {
    // Both ends restore the same controls, in the order the window has always used: the
    // normal end switches the timer first, the cancel end last, after clearing the request.
    run_.End(how);
    const bool cancelled = how == TRunState::TPhase::Cancelled;
    if (!cancelled)
        ApplyRunPhase();
    ApplyRule(TEnableRule::Running);
    lbPackages->setEnabled(true);
    // Adds at the run's pauses may have filled the queue again.
    UpdatePackageCommands();
    if (cancelled)
        ApplyRunPhase();
}

void TForm1::ApplyRunPhase() {
    Timer1->stop();
    Timer1->setInterval(run_.TimerInterval());
    Timer1->start();
}

void TForm1::hbCancelPrintRunClick() {
    run_.RequestCancel();
    QCoreApplication::processEvents();
}

void TForm1::Timer1Timer() {
    if (run_.InProgress()) {
        lblTime->setText(QStringLiteral("Elapsed:  ") +
                         QString::fromStdString(FormatElapsed(run_.StartTime(), Now())));
        lblTime->repaint();
    } else {
        Timer1->stop();
        ProgressBar1->setValue(0);
        run_.Settle();
    }
}
