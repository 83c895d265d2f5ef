#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class THotLabel;

// The failure-log viewer: the log's name above its text, and a Close command.
class TViewLog : public QDialog {
    Q_OBJECT
public:
    explicit TViewLog(QWidget* parent = nullptr);

    // Shows `name` and `text`; the text's CR LF (or lone LF, lone CR) breaks become lines.
    void Fill(const std::string& name, const std::string& text);

    QLabel* lblLogName;
    QPlainTextEdit* Memo1;
    THotLabel* hbClose;

    void hbCloseClick();
};

// Shows the viewer modally; nothing is written back.
void ShowLog(QWidget* parent, const std::string& name, const std::string& text);
