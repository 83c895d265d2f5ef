#include "dialogs/OptionsDialog01.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "dialogs/DialogService.h"
#include "controls/Fonts.h"
#include "controls/HotLabel.h"
#include "dialogs/MessageBoxes.h"
#include "core/app_paths.h"
#include "core/compiler.h"

namespace {
// The dialog was laid out for a sizeable frame 4 pixels wide with a 19-pixel title bar; the
// client area keeps the room the controls were placed in, whatever frame the desktop draws.
constexpr int kOuterWidth = 327;
constexpr int kOuterHeight = 169;
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 27;

// A separator drawn as a sunken line along its top edge only.
class TTopBevel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, 0, width() - 1, 0);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 1, width() - 1, 1);
    }
};

QString ShownPath(const std::string& folder) {
    return QFile::decodeName(QByteArray::fromStdString(folder));
}

QPushButton* MakeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Neither button is the default: Enter presses only a button that has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}
} // namespace

TOptionsDialog::TOptionsDialog(AppSettings& settings, TDialogService& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      settings_(settings), dialogs_(dialogs) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowTitle(QStringLiteral("Options"));
    setFont(FormFont(kPx8pt));
    resize(kOuterWidth - kFrameWidth, kOuterHeight - kFrameHeight);

    Label1 = new QLabel(QStringLiteral("Path to Pagrin:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 12, 74, 13);

    hbPath = new THotLabel(QStringLiteral("Browse"), this);
    hbPath->setObjectName(QStringLiteral("hbPath"));
    QFont pathFont = FormFont(kPx9pt);
    pathFont.setUnderline(true);
    hbPath->setFont(pathFont);
    hbPath->setGeometry(12, 28, 41, 15);
    hbPath->SetAutoSize(true);

    cbIncludeSubfolders =
        new QCheckBox(QStringLiteral("Include subfolders when scanning for packages."), this);
    cbIncludeSubfolders->setObjectName(QStringLiteral("cbIncludeSubfolders"));
    cbIncludeSubfolders->setGeometry(12, 64, 289, 17);
    cbIncludeSubfolders->setChecked(true);

    Bevel1 = new TTopBevel(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(0, 92, 318, 8);

    hbOK = MakeButton(QStringLiteral("OK"), QStringLiteral("hbOK"), this);
    hbOK->setGeometry(70, 104, 75, 25);
    hbCancel = MakeButton(QStringLiteral("Cancel"), QStringLiteral("hbCancel"), this);
    hbCancel->setGeometry(174, 104, 75, 25);

    setTabOrder(cbIncludeSubfolders, hbOK);
    setTabOrder(hbOK, hbCancel);

    connect(hbPath, &THotLabel::clicked, this, &TOptionsDialog::hbPathClick);
    connect(cbIncludeSubfolders, &QCheckBox::toggled, this,
            &TOptionsDialog::cbIncludeSubfoldersClick);
    connect(hbOK, &QPushButton::clicked, this, &TOptionsDialog::hbOKClick);
    connect(hbCancel, &QPushButton::clicked, this, &TOptionsDialog::hbCancelClick);

    // Filling in: the box's handler runs when this changes its designed state, writing the
    // same value back, as a click would.
    hbPath->SetCaption(ShownPath(settings_.toolFolder));
    cbIncludeSubfolders->setChecked(settings_.includeSubfolders);
    cbIncludeSubfolders->setFocus();
}

void TOptionsDialog::hbPathClick() {
    const std::string folder = dialogs_.PickFolder(this, "Pagrin Folder", settings_.toolFolder);
    if (folder.empty())
        return;
    // The picker's top node gives "Drives/", which names no folder; taken relative to the
    // current directory it could find a folder of that name there, so only an absolute
    // folder can hold the compiler.
    if (IsAbsoluteFolder(folder) && IsCompilerPresent(FolderPath(folder))) {
        settings_.toolFolder = folder;
        hbPath->SetCaption(ShownPath(settings_.toolFolder));
    } else {
        dialogs_.ShowInformation(
            this,
            "Pagrin could not be found in the folder you selected.\r\nPlease try another folder.");
    }
}

void TOptionsDialog::cbIncludeSubfoldersClick() {
    settings_.includeSubfolders = cbIncludeSubfolders->isChecked();
}

void TOptionsDialog::hbOKClick() {
    accept();
}

void TOptionsDialog::hbCancelClick() {
    reject();
}

void TOptionsDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // No close box and no Cancel button: the dialog ends only through OK or Cancel.
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the push button that has the focus, like Space; elsewhere (the
        // check box) it does nothing, so a stray Enter never ends the dialog.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TOptionsDialog::closeEvent(QCloseEvent* event) {
    // The window system's close request (Alt+F4 and the like) is not one of the two ways out.
    event->ignore();
}

void ShowOptions(QWidget* parent, AppSettings& settings, TDialogService& dialogs) {
    TOptionsDialog dialog(settings, dialogs, parent);
    CenterOnScreen(&dialog);
    dialog.exec();
}
