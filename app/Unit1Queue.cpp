#include "app/Unit1.h"

#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "dialogs/DialogService.h"
#include "controls/SortedListBox.h"
#include "app/WindowScanHost.h"
#include "core/app_paths.h"
#include "core/misc_funcs.h"
#include "core/platform.h"
#include "core/publishing.h"

namespace {
// The deep scan's progress goes to a label that is never placed in the window.
class THiddenStatus : public ScanStatus {
public:
    void SetText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};
} // namespace

void TForm1::hbAddPackagesClick() {
    std::vector<std::string> files;
    {
        const TBusy::TScope dialog = busy_.Enter(TBusy::TWork::Dialog);
        files = dialogs_.OpenPackageFiles(this, PackageFolder);
    }
    if (files.empty())
        return;
    QueuePackageFiles(files);
    PackageFolder = ExtractFilePath(files.front());
    UpdatePackageCommands();
}

void TForm1::hbAddFolderClick() {
    if (!busy_.MayStart(TBusy::TWork::Scan))
        return;
    std::string folder;
    {
        const TBusy::TScope dialog = busy_.Enter(TBusy::TWork::Dialog);
        folder = dialogs_.PickFolder(this, "Add Folder", PackageFolder);
    }
    if (folder.empty())
        return;
    // The picker's top node gives "Drives/", which names no folder. Taken as it is, it would
    // be looked for in the current directory; it is a folder that cannot be entered, and a
    // folder value is never relative, so PackageFolder keeps its folder.
    if (!IsAbsoluteFolder(folder)) {
        ShowInformation(kDriveNotReady);
        UpdatePackageCommands();
        return;
    }
    PackageFolder = folder;
    // The note under the list tells of the last intake: what this scan could not read.
    lblDropStatus->setText(QString::fromStdString(NotReadNote(QueueFolder(folder))));
    UpdatePackageCommands();
}

void TForm1::QueuePackageFiles(const std::vector<std::string>& files) {
    lbPackages->AddUnique(files);
}

size_t TForm1::QueueFolder(const std::string& folder) {
    if (!busy_.MayStart(TBusy::TWork::Scan))
        return 0;
    THiddenStatus status;
    TWindowScanHost host(dialogs_, this);
    const TBusy::TScope scan = busy_.Enter(TBusy::TWork::Scan);
    // What could be read is queued all the same.
    const FolderScan found = PackagesInFolder(FolderPath(folder), IncludeSubfolders, host, &status);
    lbPackages->AddUnique(found.packages);
    return found.notRead.size();
}

void TForm1::DropOnPackages(const std::vector<std::string>& paths) {
    // As Add package(s) and Add folder would: PackageFolder moves to where the first item
    // lies, and during a run the queue grows under it as it does for those commands.
    const Intake items = SortOutPaths(paths, IntakePolicy::Skip);
    lblDropStatus->setText(QString::fromStdString(LeftOutNote(items.leftOut)));
    if (!items.firstFolder.empty())
        PackageFolder = items.firstFolder;
    QueuePackageFiles(items.packages);
    size_t notRead = 0;
    for (const std::string& folder : items.folders)
        notRead += QueueFolder(folder);
    if (notRead > 0) {
        std::string note = LeftOutNote(items.leftOut);
        note += (note.empty() ? "" : " ") + NotReadNote(notRead);
        lblDropStatus->setText(QString::fromStdString(note));
    }
    UpdatePackageCommands();
}

void TForm1::OpenPaths(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    // Taken up from the event loop: a drop is answered first, so that the file manager is not
    // kept waiting while a folder is scanned; paths from the command line wait for the
    // start-up sequence and the shown window, over which a scan's message may appear.
    QTimer::singleShot(0, this, [this, paths] { Guard([&] { DropOnPackages(paths); }); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != client_ ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QMainWindow::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const bool overQueue = lbPackages->geometry().contains(drop->position().toPoint());
    // A drag is taken anywhere when it enters, so that one that comes in over the failure
    // list may still go on to the package list; each move and the drop itself are judged by
    // the place.
    const bool take = drop->mimeData()->hasUrls() && (type == QEvent::DragEnter || overQueue);
    if (!take) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        std::vector<std::string> paths;
        // Names as the disk holds them: the URL's percent-escapes undone, the bytes in the
        // file-name encoding. Anything but a local file is left out and counted.
        for (const QUrl& url : drop->mimeData()->urls())
            paths.push_back(url.isLocalFile() ? QFile::encodeName(url.toLocalFile()).toStdString()
                                              : std::string());
        OpenPaths(paths);
    }
    return true;
}

void TForm1::hbDeletePackagesClick() {
    if (RunInProgress())
        return;
    if (lbPackages->Count() == 0)
        return;
    lbPackages->DeleteRows(lbPackages->SelectedIndices());
    UpdatePackageCommands();
}
