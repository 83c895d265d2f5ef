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
    const std::vector<std::string> files = dialogs_.OpenPackageFiles(this, PackageFolder);
    if (files.empty())
        return;
    lbPackages->AddUnique(files);
    PackageFolder = ExtractFilePath(files.front());
    UpdatePackageCommands();
}

void TForm1::hbAddFolderClick() {
    // The scanner works through the one process-wide current directory, so a second Add
    // folder clicked while a deep scan handles events is turned away here.
    if (scanning_ || ScanInProgress())
        return;
    const std::string folder = dialogs_.PickFolder(this, "Add Folder", PackageFolder);
    if (folder.empty())
        return;
    PackageFolder = folder;
    TDupFileList found;
    THiddenStatus status;
    TWindowScanHost host(dialogs_, this);
    scanning_ = true;
    ++busy_;
    struct Done {
        TForm1* form;
        ~Done() {
            form->scanning_ = false;
            form->LeaveBusy();
        }
    } done{this};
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
    // The run removes the package it has just published by name, but nothing else may take
    // entries out from under it.
    if (running_)
        return;
    if (lbPackages->Count() == 0)
        return;
    lbPackages->DeleteRows(lbPackages->SelectedIndices());
    UpdatePackageCommands();
}
