#pragma once

#include <string>

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class THotLabel;
class TDialogService;

// The Options dialog: the compiler's folder and the subfolder switch. Every change is
// written to the two values the moment it is made; OK and Cancel only end the dialog.
class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    TOptionsDialog(std::string& toolFolder, bool& includeSubfolders, TDialogService& dialogs,
                   QWidget* parent = nullptr);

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
    std::string& toolFolder_;
    bool& includeSubfolders_;
    TDialogService& dialogs_;
};

// Creates the dialog over `parent`, fills it from the two values and shows it modally.
void ShowOptions(QWidget* parent, std::string& toolFolder, bool& includeSubfolders,
                 TDialogService& dialogs);
