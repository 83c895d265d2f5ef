#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QUrl>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The About box: picture, product text, credits, Webpage and Close.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Caption "About " + product; the body is the description, a blank line, the credits
    // and a closing blank line.
    void Fill(const std::string& product, const std::string& description,
              const std::string& credits, const std::string& url);

    // Opens a web address with the desktop's standard opener. A test puts its own here.
    std::function<bool(const QUrl&)> OpenUrl;

    QLabel* Image1;
    QPlainTextEdit* reProduct;
    QLineEdit* ebDummy;
    QPushButton* btnWebpage;
    QPushButton* btnClose;

    void btnWebpageClick();
    void btnCloseClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormPaint();
    void FormKeyUp(int key);

    std::string url_;
};

// Shows the box modally, centred over `owner` and kept on the primary screen.
void ShowAbout(QWidget* owner, const std::string& product, const std::string& description,
               const std::string& credits, const std::string& url);
