/*
 * Builds one-button message boxes and centres windows on the primary screen. Centring gives
 * TFramePlacer a function from outer size to position instead of a fixed point, so the place can
 * be worked out again when the frame's real size is known.
 */
#include "dialogs/MessageBoxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "controls/FramePlacer.h"

namespace {
QString ForDisplay(const std::string& text) {
    QString s = QString::fromLocal8Bit(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Keeps Qt from reading a text with angle brackets as rich text.
    box.setTextFormat(Qt::PlainText);
    box.adjustSize();
    CenterOnScreen(&box);
    box.exec();
}
} // namespace

void CenterOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The owner's frame serves as the estimate for the window's own; without a parent this stays
    // null.
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    TFramePlacer::Attach(
        window,
        [area](const QSize& outer) {
            // A 400-pixel window on a 1920-pixel screen starting at 0 goes to 760; a window wider
            // than the screen starts left of its edge.
            return QPoint(area.left() + (area.width() - outer.width()) / 2,
                          area.top() + (area.height() - outer.height()) / 2);
        },
        FrameMarginsOf(owner));
}

void ShowInformationBox(QWidget* parent, const std::string& text) {
    ShowBox(parent, QMessageBox::Information, QStringLiteral("Information"), ForDisplay(text));
}

void ShowErrorReport(QWidget* parent, const std::string& text) {
    // The full stop is added here, so callers pass the text without one.
    ShowBox(parent, QMessageBox::Critical, QStringLiteral("Folvane 2.0"), ForDisplay(text + "."));
}
