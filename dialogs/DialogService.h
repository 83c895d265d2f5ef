#pragma once

#include <string>
#include <vector>

class QWidget;
struct AppSettings;

// Everything modal that the main window opens goes through this seam, so a test can answer
// dialogs without a person. The base class opens the real dialogs.
class TDialogService {
public:
    virtual ~TDialogService() = default;

    // The package file-open dialog; the chosen files' full paths, or none when cancelled.
    virtual std::vector<std::string> OpenPackageFiles(QWidget* parent,
                                                      const std::string& startFolder);
    // The folder picker; a folder with a trailing separator, or "" when cancelled.
    virtual std::string PickFolder(QWidget* parent, const std::string& caption,
                                   const std::string& startFolder);
    // The information message box: title "Information", one OK button, centred on screen.
    virtual void ShowInformation(QWidget* parent, const std::string& text);
    // The general error report: caption "Folvane 2.0", error icon, text plus a full stop.
    virtual void ShowError(QWidget* parent, const std::string& text);
    // The Options dialog; changes take effect in the settings as they are made.
    virtual void ShowOptions(QWidget* parent, AppSettings& settings);
    virtual void ShowAbout(QWidget* owner, const std::string& product,
                           const std::string& description, const std::string& credits,
                           const std::string& url);
    // The log viewer, modal.
    virtual void ShowLog(QWidget* parent, const std::string& name, const std::string& text);
};
