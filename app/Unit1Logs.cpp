#include "app/Unit1.h"

#include "dialogs/DialogService.h"
#include "controls/SortedListBox.h"
#include "core/error_logs.h"
#include "core/platform.h"
#include "core/text_lines.h"
#include "app/WindowScanHost.h"

void TForm1::ListErrorLogs() {
    TWindowScanHost host(dialogs_, this);
    for (const ErrorLogEntry& e : ListErrorLogFiles(FolderPath(Paths.logFolder), host))
        lbLogs->Add(e.name, e.fileName);
}

void TForm1::hbViewErrorLogClick() {
    const int current = lbLogs->CurrentIndex();
    if (current < 0)
        return;
    const std::string name = lbLogs->Item(current);
    const TextLines lines = LoadLines(Paths.logFolder + lbLogs->ItemData(current));
    const TBusy::TScope dialog = busy_.Enter(TBusy::TWork::Dialog);
    dialogs_.ShowLog(this, name, JoinLines(lines));
}

void TForm1::hbDeleteErrorLogsClick() {
    const std::vector<int> selected = lbLogs->SelectedIndices();
    if (selected.empty())
        return;
    // Whether the file could be deleted is not looked at: the item goes either way, and a
    // file that stays is listed again at the next start.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        DeleteFileAt(Paths.logFolder + lbLogs->ItemData(*it));
    lbLogs->DeleteRows(selected);
    UpdateLogCommands();
}
