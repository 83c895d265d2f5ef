#include "dialogs/AboutBox01.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "resources/AboutPicture.h"
#include "controls/Fonts.h"
#include "controls/FramePlacer.h"
#include "dialogs/JpegDecode.h"
#include "dialogs/MessageBoxes.h"
#include "core/misc_funcs.h"

namespace {
// The box moves the focus to the hidden edit box whenever it paints itself. A control that
// fills its own background spares the box a repaint beneath it, so a button that redraws
// (pressed, hovered, focused) does not make the box paint and lose it the focus mid-click.
void MakeOpaque(QWidget* control) {
    control->setBackgroundRole(QPalette::Window);
    control->setAutoFillBackground(true);
}

QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Not the default: Enter in the hidden edit box must not close the box.
    button->setAutoDefault(false);
    button->setDefault(false);
    MakeOpaque(button);
    return button;
}

WindowRect RectOf(const QRect& r) {
    return WindowRect{r.left(), r.top(), r.width(), r.height()};
}
} // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      OpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("AboutBox"));
    setFont(FormFont(kPx8pt));
    setFixedSize(381, 191);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 100, 191);
    MakeOpaque(Image1);
    QImage picture;
    // A damaged picture leaves the place empty; the box itself still works.
    if (DecodeJpeg(kAboutPicture, kAboutPictureSize, picture)) {
        Image1->setPixmap(QPixmap::fromImage(picture));
        Image1->resize(picture.size());
    }

    reProduct = new QPlainTextEdit(this);
    reProduct->setObjectName(QStringLiteral("reProduct"));
    reProduct->setGeometry(108, 8, 265, 133);
    reProduct->setReadOnly(true);
    reProduct->setFrameShape(QFrame::NoFrame);
    reProduct->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reProduct->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reProduct->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    reProduct->setFocusPolicy(Qt::ClickFocus);
    reProduct->viewport()->setCursor(Qt::ArrowCursor);
    QPalette textPalette = reProduct->palette();
    textPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    reProduct->setPalette(textPalette);
    MakeOpaque(reProduct);

    ebDummy = new QLineEdit(QStringLiteral("ebDummy"), this);
    ebDummy->setObjectName(QStringLiteral("ebDummy"));
    ebDummy->setGeometry(144, 120, 0, 21);
    ebDummy->setFocusPolicy(Qt::ClickFocus);

    btnWebpage = MakeButton(QStringLiteral("Webpage"), QStringLiteral("btnWebpage"), this);
    btnWebpage->setGeometry(156, 156, 75, 25);
    btnClose = MakeButton(QStringLiteral("Close"), QStringLiteral("btnClose"), this);
    btnClose->setGeometry(252, 156, 75, 25);

    connect(btnWebpage, &QPushButton::clicked, this, &TAboutBox::btnWebpageClick);
    connect(btnClose, &QPushButton::clicked, this, &TAboutBox::btnCloseClick);

    // The box sees every key release in it before the control that has the focus does, so
    // Esc closes it from anywhere. A filter on the application catches releases meant for
    // any of its controls, including ones a control makes for itself later.
    qApp->installEventFilter(this);
}

TAboutBox::~TAboutBox() {
    qApp->removeEventFilter(this);
}

void TAboutBox::Fill(const std::string& product, const std::string& description,
                     const std::string& credits, const std::string& url) {
    setWindowTitle(QString::fromLocal8Bit("About " + product));
    const std::string body = description + "\r\n\r\n" + credits + "\r\n\r\n";
    QString text = QString::fromLocal8Bit(body);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    reProduct->setPlainText(text);
    url_ = url;
}

void TAboutBox::btnWebpageClick() {
    // Whether a browser opened is not our business: no message, the box stays.
    if (OpenUrl)
        OpenUrl(QUrl(QString::fromLocal8Bit(url_)));
}

void TAboutBox::btnCloseClick() {
    accept();
}

void TAboutBox::FormPaint() {
    ebDummy->setFocus();
}

void TAboutBox::FormKeyUp(int key) {
    if (key == Qt::Key_Escape)
        accept();
}

void TAboutBox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    FormPaint();
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // Esc acts on its release (FormKeyUp); pressing it must not close the box early and let
    // the release land in the window below.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Enter presses a push button that has the focus (reached with Tab), as in the Options
    // dialog; with the focus on the hidden edit box it does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                FormKeyUp(key->key());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAbout(QWidget* owner, const std::string& product, const std::string& description,
               const std::string& credits, const std::string& url) {
    TAboutBox box(owner);
    box.Fill(product, description, credits, url);
    if (owner) {
        QSize screen(1024, 768);
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            screen = primary->size();
        // Outer sizes, frames included; the box's own frame is known once it is mapped, and
        // until then it is taken to be the owner's.
        const QWidget* top = owner->window();
        TFramePlacer::Attach(
            &box,
            [top, screen](const QSize& outer) {
                const WindowRect placed =
                    CenterOver(RectOf(top->frameGeometry()), {0, 0, outer.width(), outer.height()},
                               screen.width(), screen.height());
                return QPoint(placed.left, placed.top);
            },
            FrameMarginsOf(top));
    } else {
        CenterOnScreen(&box);
    }
    box.exec();
}
