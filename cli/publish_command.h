#pragma once

#include <string>
#include <vector>

#include "core/app_paths.h"

inline constexpr int kExitPublished = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitSetup = 2;
inline constexpr int kExitInterrupted = 130;

// The whole folvane-publish command: options, settings, queue, run, report; returns the exit
// status. `paths` says where the settings file, the failure logs and the default tool folder
// are, as for the window.
int RunPublishCommand(const std::vector<std::string>& args, const AppPaths& paths);
