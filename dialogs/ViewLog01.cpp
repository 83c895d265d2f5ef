/*
 * Shows a log's text read-only, under its name, in a modal window. ShowLog creates the dialog,
 * fills it, centres it and stays in exec until the user closes it. Fill converts the stored bytes
 * and line breaks for display, and has to run before exec, which blocks.
 */
#include "dialogs/ViewLog01.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "controls/Fonts.h"
#include "controls/HotLabel.h"
#include "dialogs/MessageBoxes.h"

namespace {
// Laid out for a sizeable frame 4 pixels wide with a 19-pixel title bar: the client area
// keeps the room the controls were placed in.
constexpr int kOuterWidth = 545;
constexpr int kOuterHeight = 375;
// Both sides count: 4 + 4 = 8 across, and 4 + 19 + 4 = 27 down.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;
} // namespace

TViewLog::TViewLog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ViewLog"));
    setWindowTitle(QStringLiteral("View Error Log"));
    setFont(FormFont(kPx8pt));
    // Gives a client area of 537 by 348; resize sets only the starting size, so the user can still
    // change it.
    resize(kOuterWidth - kFrameWidth, kOuterHeight - kFrameHeight);

    // Fixed places, no layout: resizing the frame moves nothing.
    lblLogName = new QLabel(this);
    lblLogName->setObjectName(QStringLiteral("lblLogName"));
    lblLogName->setGeometry(8, 16, 521, 17);
    lblLogName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblLogName->setFont(FormFont(kPx10pt, true));
    // A name containing markup characters is shown literally.
    lblLogName->setTextFormat(Qt::PlainText);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 36, 521, 273);
    Memo1->setReadOnly(true);
    // Each log line stays on one row; long ones are reached with the horizontal scroll bar.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(FormFont(kPx9pt));
    // Base and text colours are set together: with only the white base, a dark desktop theme could
    // leave light text on white.
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, Qt::white);
    memoPalette.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(memoPalette);

    hbClose = new THotLabel(QStringLiteral("Close"), this);
    hbClose->setObjectName(QStringLiteral("hbClose"));
    QFont closeFont = FormFont(kPx8pt);
    closeFont.setUnderline(true);
    hbClose->setFont(closeFont);
    hbClose->setGeometry(255, 320, 27, 14);

    connect(hbClose, &THotLabel::clicked, this, &TViewLog::hbCloseClick);
    Memo1->setFocus();
}

void TViewLog::Fill(const std::string& name, const std::string& text) {
    lblLogName->setText(QString::fromLocal8Bit(name));
    QString shown = QString::fromLocal8Bit(text);
    // The pairs must go first. Were lone CRs replaced before them, "a\r\nb" would become "a\n\nb"
    // and show an extra blank line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(shown);
}

void TViewLog::hbCloseClick() {
    accept();
}

void ShowLog(QWidget* parent, const std::string& name, const std::string& text) {
    // Lives on the stack, so the window and its child controls are gone when this returns.
    TViewLog viewer(parent);
    viewer.Fill(name, text);
    CenterOnScreen(&viewer);
    viewer.exec();
}
