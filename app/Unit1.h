#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QMainWindow>

#include "app/Busy.h"
#include "app/RunState.h"
#include "core/app_paths.h"
#include "core/settings.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
struct RunReport;
class TDialogService;
class THotLabel;
class TShape;
class TSortedListBox;
class TTitleBox;

// The main window: the two lists that are the program's working data, the program-wide
// state and every command handler. Handlers read like the steps they carry out and leave
// file work to core.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `appFolder` is the program's folder (with its trailing separator); the settings file
    // and the failure logs live there.
    TForm1(TDialogService& dialogs, const std::string& appFolder, QWidget* parent = nullptr);
    // `paths` says where the settings file, the failure logs and the default folders are
    // (beside the program, or the user's own folders for an installed copy).
    TForm1(TDialogService& dialogs, const AppPaths& paths, QWidget* parent = nullptr);
    ~TForm1() override;

    // Program-wide state. The settings live in one record, which the Options dialog edits;
    // their usual names refer into it.
    std::string AppFolder;
    AppPaths Paths;
    AppSettings Settings;
    std::string& PackageFolder = Settings.packageFolder;
    std::string& ToolFolder = Settings.toolFolder;
    bool& IncludeSubfolders = Settings.includeSubfolders;

    // The clock, as days since 30 December 1899; tests set their own.
    std::function<double()> Now;
    // Told after every write of the settings file.
    std::function<void()> OnSettingsSaved;

    // Controls, named as in the form's design.
    TTitleBox* TitleBox1;
    TTitleBox* TitleBox2;
    TSortedListBox* lbPackages;
    TSortedListBox* lbLogs;
    TShape* Shape1;
    TShape* Shape2;
    THotLabel* hbAddPackages;
    THotLabel* hbAddFolder;
    THotLabel* hbDeletePackages;
    THotLabel* hbPublish;
    THotLabel* hbCancelPrintRun;
    QLabel* lblTime;
    QProgressBar* ProgressBar1;
    QLabel* Label2;
    THotLabel* hbViewErrorLog;
    THotLabel* hbDeleteErrorLogs;
    QTimer* Timer1;
    // Under the package list: what a drop left out.
    QLabel* lblDropStatus;

    QMenu* Application1;
    QMenu* Packages1;
    QMenu* Logs1;
    QAction* Options1;
    QAction* About1;
    QAction* Exit1;
    QAction* AddPackages1;
    QAction* AddFolder1;
    QAction* DeletePackages1;
    QAction* Publish1;
    QAction* CancelPrintRun1;
    QAction* View1;
    QAction* Delete1;

    // When a command is enabled. A rule is applied to every command that follows it.
    enum class TEnableRule {
        Always,        // Options, About, Exit, the Add commands
        QueuedAndIdle, // Delete package(s), Publish: something queued and no run
        Running,       // Cancel print run
        LogsListed,    // View error log, Delete error log(s)
    };

    // One command of the main window. Every command is one row of the table in
    // Unit1Commands.cpp; the label, the menu item, their wiring through the error guard and
    // the enabled states all come from it.
    struct TCommand {
        THotLabel* TForm1::*label; // nullptr: the command has no label
        const char* labelName;
        const char* labelCaption;
        int left, top, width, height; // the label's place
        QMenu* TForm1::*menu;
        const char* separatorBefore; // name of a separator above the item, or nullptr
        QAction* TForm1::*item;
        const char* itemName;
        const char* itemCaption;
        void (TForm1::*handler)();
        TEnableRule rule;
    };

    // Command-state rules.
    void UpdatePackageCommands();
    void UpdateLogCommands();

    // Queues what a file manager handed over on the command line, as a drop does; the
    // start-up sequence has run by then.
    void OpenPaths(const std::vector<std::string>& paths);

    // The print run, as one value.
    const TRunState& Run() const { return run_; }
    bool RunInProgress() const { return run_.InProgress(); }
    bool CancelRequested() const { return run_.CancelRequested(); }
    bool ScanRunning() const { return busy_.Runs(TBusy::TWork::Scan); }

    // The one way in for tests: runs the handler of the command whose menu item is `item`
    // through the error guard, as a click does, whatever the command's enabled state; and
    // the timer's tick the same way.
    void PerformCommand(QAction* TForm1::*item);
    void PerformTimerTick();
    // Called inside a run's scope right after it has started (tests throw from here).
    std::function<void()> OnRunStarted;
    // Width of the screen divided by 800 when wider, else 1.
    double ScaleFactor() const { return scale_; }

    static constexpr int kClientWidth = 597;
    static constexpr int kClientHeight = 412;
    static constexpr int kMenuHeight = 20;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Drops of files and folders on the package list.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Settings (the file AppFolder + "Folvane.ini").
    void LoadSettings();
    void SaveSettings();
    void ListErrorLogs();

    // Command handlers.
    void hbAddPackagesClick();
    void hbAddFolderClick();
    void hbDeletePackagesClick();
    void hbPublishClick();
    void hbCancelPrintRunClick();
    void Timer1Timer();
    void hbViewErrorLogClick();
    void hbDeleteErrorLogsClick();
    void Options1Click();
    void About1Click();
    void Exit1Click();

    void FormCreate();
    void FormShow();
    void FormDestroy();

    void BuildControls();
    void BuildMenu();
    void BuildCommandLabels();
    void BuildCommandItems();
    static std::span<const TCommand> Commands();
    // Runs the command's handler through the error guard.
    void Perform(const TCommand& command);
    bool RuleHolds(TEnableRule rule) const;
    void ApplyRule(TEnableRule rule);
    void Place(QWidget* w, int left, int top, int width, int height, int fontPx);
    void ApplyScale(double scale);
    FormGeometry CurrentGeometry() const;
    std::string SettingsFile() const;

    // What Add package(s) and Add folder do once they know what to queue; a drop does the same.
    void QueuePackageFiles(const std::vector<std::string>& files);
    // Queues the packages of `folder`; returns how many folders and packages it could not read.
    size_t QueueFolder(const std::string& folder);
    void DropOnPackages(const std::vector<std::string>& paths);

    // Runs a handler so that no error escapes into the event loop: a failed file operation
    // ends the handler and is shown in the general error report. Every command and the
    // timer tick come through here by their wiring; a handler needs no guard of its own.
    void Guard(const std::function<void()>& handler);
    void ShowInformation(const std::string& text);
    void ShowError(const std::string& text);

    // The print run's start and its one end, which the run's scope calls however the run
    // is left; the run's face for the engine.
    class TRunScope;
    class TRunHost;
    void StartRun();
    void EndRun(TRunState::TPhase how);
    void ApplyRunPhase();
    void WaitForCompiler(int pidfd);
    void ListFailedPackage(const std::string& logName, const std::string& fileName);
    void WriteRunPage(const RunReport& report) const;

    TDialogService& dialogs_;
    QWidget* client_;
    struct Placement {
        QWidget* widget;
        QRect rect;
        int fontPx;
    };
    std::vector<Placement> placements_;
    double scale_ = 1.0;
    bool shown_ = false;
    bool destroyed_ = false;
    TBusy busy_;
    TRunState run_;
};
