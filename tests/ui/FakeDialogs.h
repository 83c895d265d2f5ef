#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "dialogs/DialogService.h"

// Answers the main window's dialogs from queues set up by the test and records what was
// shown, so no person is needed.
class FakeDialogs : public TDialogService {
public:
    struct PickCall {
        std::string caption, start;
    };

    std::deque<std::vector<std::string>> fileAnswers; // empty vector = Cancel
    std::deque<std::string> folderAnswers;            // "" = Cancel
    std::vector<std::string> openStarts;
    std::vector<PickCall> picks;
    std::vector<std::string> infos;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> logsShown;
    int optionsShown = 0;
    int aboutShown = 0;
    // Runs inside the Options dialog, with the values it edits.
    std::function<void(std::string&, bool&)> onOptions;
    // Runs when an information box would be shown (e.g. to click something meanwhile).
    std::function<void()> onInfo;
    // Runs first whenever a dialog (not a message box) would open, e.g. to throw.
    std::function<void()> onDialog;

    std::vector<std::string> OpenPackageFiles(QWidget*, const std::string& start) override {
        Opening();
        openStarts.push_back(start);
        if (fileAnswers.empty())
            return {};
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    std::string PickFolder(QWidget*, const std::string& caption,
                           const std::string& start) override {
        Opening();
        picks.push_back({caption, start});
        if (folderAnswers.empty())
            return {};
        auto answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }
    void ShowInformation(QWidget*, const std::string& text) override {
        infos.push_back(text);
        if (onInfo)
            onInfo();
    }
    void ShowError(QWidget*, const std::string& text) override { errors.push_back(text); }
    void ShowOptions(QWidget*, AppSettings& settings) override {
        Opening();
        ++optionsShown;
        if (onOptions)
            onOptions(settings.toolFolder, settings.includeSubfolders);
    }
    void ShowAbout(QWidget*, const std::string&, const std::string&, const std::string&,
                   const std::string&) override {
        Opening();
        ++aboutShown;
    }
    void ShowLog(QWidget*, const std::string& name, const std::string& text) override {
        Opening();
        logsShown.emplace_back(name, text);
    }

private:
    void Opening() {
        if (onDialog)
            onDialog();
    }
};
