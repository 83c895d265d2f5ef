#pragma once

#include <string>

#include <QCoreApplication>

#include "dialogs/DialogService.h"
#include "core/misc_funcs.h"

// What the scanner needs of the window: the message box and one round of events.
class TWindowScanHost : public ScanHost {
public:
    TWindowScanHost(TDialogService& dialogs, QWidget* window)
        : dialogs_(dialogs), window_(window) {}
    void ShowMessage(const std::string& text) override { dialogs_.ShowInformation(window_, text); }
    void ProcessMessages() override { QCoreApplication::processEvents(); }

private:
    TDialogService& dialogs_;
    QWidget* window_;
};
