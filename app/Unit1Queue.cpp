#include "app/Unit1.h"

#include "dialogs/DialogService.h"
#include "controls/SortedListBox.h"
#include "app/WindowScanHost.h"
#include "core/misc_funcs.h"
#include "core/platform.h"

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
    lbPackages->AddUnique(files);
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
    PackageFolder = folder;
    TDupFileList found;
    THiddenStatus status;
    TWindowScanHost host(dialogs_, this);
    const TBusy::TScope scan = busy_.Enter(TBusy::TWork::Scan);
    if (IncludeSubfolders)
        FindFilesDeep(folder, "*.opf", found, host, &status);
    else
        FindFiles(folder, "*.opf", found, host);
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (const TDupFile& f : found)
        paths.push_back(f.Folder + f.Name);
    lbPackages->AddUnique(paths);
    UpdatePackageCommands();
}

void TForm1::hbDeletePackagesClick() {
    if (RunInProgress())
        return;
    if (lbPackages->Count() == 0)
        return;
    lbPackages->DeleteRows(lbPackages->SelectedIndices());
    UpdatePackageCommands();
}
