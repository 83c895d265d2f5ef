#pragma once

#include <string>

#include <QDialog>

#include "core/settings.h"

class QCheckBox;
class QLabel;
class QPushButton;
class THotLabel;
class TDialogService;

// The Options dialog: the compiler's folder and the subfolder switch. Every change is
// written to the settings record the moment it is made; OK and Cancel only end the dialog.
class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TOptionsDialog(AppSettings& settings, TDialogService& dialogs, QWidget* parent = nullptr);

    QLabel* Label1;
    THotLabel* hbPath;
    QCheckBox* cbIncludeSubfolders;
    QWidget* Bevel1;
    QPushButton* hbOK;
    QPushButton* hbCancel;

    void hbPathClick();
    void cbIncludeSubfoldersClick();
    void hbOKClick();
    void hbCancelClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppSettings& settings_;
    TDialogService& dialogs_;
};

// Creates the dialog over `parent`, fills it from the settings and shows it modally.
void ShowOptions(QWidget* parent, AppSettings& settings, TDialogService& dialogs);
