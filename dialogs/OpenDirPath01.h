#pragma once

#include <string>

#include <QDialog>

class TDirTree;
class THotLabel;

// The folder picker: a directory tree and two command labels, OK and Cancel.
class TOpenDirPathForm : public QDialog {
    Q_OBJECT
public:
    explicit TOpenDirPathForm(QWidget* parent = nullptr);

    // The folder chosen with OK (trailing separator), or "" after Cancel or the close box.
    std::string Result() const { return result_; }

    TDirTree* DirTree;
    THotLabel* HotLabel1;
    THotLabel* hbCancel;

    void hbOKClick();
    void hbCancelClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string result_;
};

// Shows the picker modally, opened at `startFolder`; `caption` replaces the designed one
// unless empty. Returns the chosen folder with one trailing separator, or "" when the user
// did not choose. Paths are bytes as on disk.
std::string PickFolder(QWidget* parent, const std::string& caption, const std::string& startFolder);
