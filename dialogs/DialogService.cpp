/*
 * Opens the real dialogs behind the virtual methods. Choosing package files is done here with a
 * QFileDialog; the other methods pass their arguments on to free functions, which build a dialog,
 * run it modally and return once it is closed. Results come back as plain strings, with empty
 * meaning that nothing was chosen.
 */
#include "dialogs/DialogService.h"

#include <QFileDialog>

#include "dialogs/AboutBox01.h"
#include "dialogs/MessageBoxes.h"
#include "dialogs/OpenDirPath01.h"
#include "dialogs/OptionsDialog01.h"
#include "dialogs/ViewLog01.h"

std::vector<std::string> TDialogService::OpenPackageFiles(QWidget* parent,
                                                          const std::string& startFolder) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Several files can be picked at once, but only ones that exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Package Files (*.opf)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDirectory(QString::fromLocal8Bit(startFolder));
    dialog.selectFile(QString());
    std::vector<std::string> files;
    if (dialog.exec() != QDialog::Accepted)
        return files;
    // encodeName turns Qt's text back into the bytes used for file names, so the paths can be
    // handed to file functions as they are.
    for (const QString& f : dialog.selectedFiles())
        files.push_back(QFile::encodeName(f).toStdString());
    return files;
}

std::string TDialogService::PickFolder(QWidget* parent, const std::string& caption,
                                       const std::string& startFolder) {
    // The leading :: selects the free function; without it the name would find this method again
    // and recurse without end.
    return ::PickFolder(parent, caption, startFolder);
}

void TDialogService::ShowInformation(QWidget* parent, const std::string& text) {
    ShowInformationBox(parent, text);
}

void TDialogService::ShowError(QWidget* parent, const std::string& text) {
    ShowErrorReport(parent, text);
}

// Passing *this makes the Options dialog open its folder picker and messages through this same
// object, so an override in a derived class answers those too.
void TDialogService::ShowOptions(QWidget* parent, AppSettings& settings) {
    ::ShowOptions(parent, settings, *this);
}

void TDialogService::ShowAbout(QWidget* owner, const std::string& product,
                               const std::string& description, const std::string& credits,
                               const std::string& url) {
    ::ShowAbout(owner, product, description, credits, url);
}

void TDialogService::ShowLog(QWidget* parent, const std::string& name, const std::string& text) {
    ::ShowLog(parent, name, text);
}
