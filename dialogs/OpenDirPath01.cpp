/*
 * Lets the user choose a folder from a directory tree in a modal dialog. PickFolder builds the
 * form, points the tree at the start folder, runs the dialog and then reads the stored result.
 * That result starts empty and is filled only by the OK handler, so every other way out yields an
 * empty string.
 */
#include "dialogs/OpenDirPath01.h"

#include <QKeyEvent>

#include "controls/DirTree.h"
#include "controls/Fonts.h"
#include "controls/HotLabel.h"
#include "dialogs/MessageBoxes.h"
#include "core/platform.h"

TOpenDirPathForm::TOpenDirPathForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("OpenDirPathForm"));
    setWindowTitle(QStringLiteral("Select Directory Dialog"));
    setFont(FormFont(kPx8pt));
    setFixedSize(270, 255);

    // The tree and both labels have the form as parent, so Qt deletes them along with it.
    DirTree = new TDirTree(this);
    DirTree->setGeometry(8, 12, 253, 209);

    HotLabel1 = new THotLabel(QStringLiteral("OK"), this);
    HotLabel1->setObjectName(QStringLiteral("HotLabel1"));
    hbCancel = new THotLabel(QStringLiteral("Cancel"), this);
    hbCancel->setObjectName(QStringLiteral("hbCancel"));
    for (THotLabel* label : {HotLabel1, hbCancel}) {
        label->setFont(FormFont(kPx8pt));
        label->SetUnderlineLink(true);
    }
    HotLabel1->setGeometry(82, 232, 15, 14);
    hbCancel->setGeometry(154, 232, 33, 14);

    connect(HotLabel1, &THotLabel::clicked, this, &TOpenDirPathForm::hbOKClick);
    connect(hbCancel, &THotLabel::clicked, this, &TOpenDirPathForm::hbCancelClick);

    DirTree->setFocus();
}

void TOpenDirPathForm::hbOKClick() {
    // The tree's selection is read only at this moment; moving about in the tree before OK changes
    // no result.
    result_ = IncludeTrailingSeparator(DirTree->SelectedPath());
    accept();
}

void TOpenDirPathForm::hbCancelClick() {
    // Cleared explicitly, so Cancel gives an empty result whatever was stored before.
    result_.clear();
    reject();
}

void TOpenDirPathForm::keyPressEvent(QKeyEvent* event) {
    // The picker has no Cancel button, so Esc does not close it: the user leaves through
    // OK, Cancel or the close box. (The close box rejects and leaves the result empty.)
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::string PickFolder(QWidget* parent, const std::string& caption,
                       const std::string& startFolder) {
    TOpenDirPathForm form(parent);
    // With no start folder the tree stays as its constructor left it.
    if (!startFolder.empty()) {
        const std::string start = IncludeTrailingSeparator(startFolder);
        form.DirTree->SetSelectedPath(start);
        form.DirTree->OpenAt(start);
    }
    // An empty caption keeps the title set in the constructor.
    if (!caption.empty())
        form.setWindowTitle(QString::fromLocal8Bit(caption));
    CenterOnScreen(&form);
    // The return code is not needed, because an empty result already tells that nothing was
    // chosen.
    form.exec();
    return form.Result();
}
