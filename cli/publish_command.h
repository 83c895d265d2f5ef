#pragma once

#include <string>
#include <vector>

inline constexpr int kExitPublished = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitSetup = 2;
inline constexpr int kExitInterrupted = 130;

// The whole folvane-publish command: options, settings, queue, run, report; returns the exit
// status. `appFolder` holds Folvane.ini, the failure logs and the bundled compiler.
int RunPublishCommand(const std::vector<std::string>& args, const std::string& appFolder);
