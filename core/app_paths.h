#pragma once

#include <string>

#include "core/settings.h"

// Where the program keeps its files, decided once at start-up. A program folder the user can
// write (the build tree, an unpacked copy) keeps everything beside the program; an installed
// copy, whose folder the user cannot write, keeps the settings and failure logs in the user's
// XDG folders and gives the compiler a per-user tool folder. Every folder ends with the
// separator and is absolute.
struct AppPaths {
    std::string programFolder;  // the folder of the executable (AppFolder)
    std::string settingsFolder; // holds Folvane.ini
    std::string logFolder;      // holds the failure logs
    std::string toolFolder;     // the compiler's folder when the settings name none
    std::string packageFolder;  // the packages' folder when the settings name none
    std::string stateFolder;    // what a run keeps for the next one (made when first needed)
    bool perUser = false;       // true for a program folder the user cannot write
};

// What the decision depends on, so that it can be made for any user and environment.
struct AppPathsInput {
    std::string programFolder;
    bool programFolderWritable = true;
    std::string home;          // $HOME, or the password database's home folder
    std::string xdgConfigHome; // $XDG_CONFIG_HOME as set (may be empty or relative)
    std::string xdgDataHome;   // $XDG_DATA_HOME as set (may be empty or relative)
    std::string xdgStateHome;  // $XDG_STATE_HOME as set (may be empty or relative)
};

// The per-user tool folder's name inside the data folder; it holds a link to the compiler.
inline constexpr const char* kToolLinkFolder = "tool";

// True for a folder value that cannot be taken relative to the current directory: it starts
// with the separator. Empty and relative values ("Drives/", "books/") are not.
bool IsAbsoluteFolder(const std::string& folder);

// Decides the folders from `input` alone. XDG values that are empty or relative are ignored,
// as the XDG base-directory rules say, and the defaults under the home folder are used.
AppPaths DecideAppPaths(const AppPathsInput& input);

// Everything in `folder`, as for a program folder the user can write.
AppPaths AppPathsBeside(const std::string& folder);

// The input for this process: the executable's folder, whether this user may write it, and
// the environment.
AppPathsInput AppPathsInputForThisProcess();

// Makes the per-user folders and links `compilerName` of the program folder into the
// per-user tool folder (renewing a link that points elsewhere, never replacing a file the
// user put there). Nothing happens for a writable program folder. Failures are left to the
// file operations that later need these folders, which report them.
void PrepareAppPaths(const AppPaths& paths, const std::string& compilerName);

// Where a program folder keeps its settings and what stands in for a missing file or an
// unusable folder value: the window and folvane-publish read the same record the same way.
struct SettingsSource {
    std::string file;
    AppSettings defaults;
};
SettingsSource SettingsSourceOf(const AppPaths& paths);

// The settings record of `source`: the defaults when there is no file yet. Throws
// EFileError when the file exists but cannot be read.
AppSettings LoadAppSettings(const SettingsSource& source);
