#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/platform.h"

// One file found by a scan.
struct TDupFile {
    std::string Name;   // the file's name, no folder part
    std::string Folder; // the folder it was found in, with a trailing separator
    int32_t Size = 0;   // low 32 bits of the size in bytes
    double Time = 0;    // last write, local time cut to even seconds, days since 30 Dec 1899;
                        // outside 1980..2107 the same formula goes on (never a failure)
};

using TDupFileList = std::vector<TDupFile>;

// What a scan needs of the user interface.
class ScanHost {
public:
    virtual ~ScanHost() = default;
    // "Drive is not ready or unavailable." when the folder cannot be entered.
    virtual void ShowMessage(const std::string& text) = 0;
    // Lets the window handle its pending events once (deep scan, before each subfolder).
    virtual void ProcessMessages() {}
    // A folder, or a file that matches the mask, that is there but could not be read
    // (`error` is the errno): the scan goes on without it, and the caller decides whether
    // that is a failure. A name that is gone meanwhile, or a link that leads nowhere, is not.
    virtual void NotRead(const std::string& path, int error) {
        (void)path;
        (void)error;
    }
};

// A text label that shows the deep scan's progress and repaints at once.
class ScanStatus {
public:
    virtual ~ScanStatus() = default;
    virtual void SetText(const std::string& text) = 0;
};

inline constexpr const char* kDriveNotReady = "Drive is not ready or unavailable.";

// True when `name` matches `mask` (* any run, ? any one byte, A-Z case ignored).
bool MatchesMask(const std::string& name, const std::string& mask);

// Appends the regular, non-hidden files of `folder` that match `mask` (a link counts as the
// file it points to); leaves the process's current directory at `folder` (or unchanged,
// after the message, when it cannot be entered). Every scan works through the one current
// directory, so the caller runs one at a time (the window's TBusy says when one may start).
void FindFiles(const FolderPath& folder, const std::string& mask, TDupFileList& result,
               ScanHost& host);
// The same for the folder and all its subfolders, depth first; hidden, system and linked
// folders are not entered, and one that cannot be opened is skipped without a message (the
// host hears of it through NotRead). The current directory ends at `folder`.
void FindFilesDeep(const FolderPath& folder, const std::string& mask, TDupFileList& result,
                   ScanHost& host, ScanStatus* status);

// Runs a command line (split by SplitCommandLine, started without a shell, input from
// /dev/null) to its end and returns the exit code, 128 + the signal number when a signal
// ended it, or 0 when nothing could be started. The process is killed (SIGKILL) when the
// thread that started it ends, so it never outlives a caller that was killed. `waitHook`,
// when given, is called with a descriptor that becomes readable when the process ends, and
// must return only then (the window waits there).
uint32_t RunAndWait(const std::string& commandLine,
                    const std::function<void(int pidfd)>& waitHook = {});

// The outcome of one started command, for callers that must tell "not started" from 0.
struct RunResult {
    bool started = false;
    uint32_t exitCode = 0;
    std::string error; // why it could not be started
};
// RunAndWait that also tells whether the program started, and why not. With
// `ownProcessGroup` the process leads a group of its own, so a Ctrl+C typed at the terminal
// reaches only the caller, which decides what becomes of the process.
RunResult RunCommandLine(const std::string& commandLine,
                         const std::function<void(int pidfd)>& waitHook = {},
                         bool ownProcessGroup = false);
// The same with the arguments as they are, the first naming the program: nothing is quoted,
// split or cut, so every argument reaches the program byte for byte. With `errorOutput` (a
// descriptor, -1 for none) the program's error output goes there instead of ours.
RunResult RunProgram(const std::vector<std::string>& args,
                     const std::function<void(int pidfd)>& waitHook = {},
                     bool ownProcessGroup = false, int errorOutput = -1);

// A window's outer rectangle.
struct WindowRect {
    int left = 0, top = 0, width = 0, height = 0;
};
// Centres `dialog` over `owner` and pulls it back onto a screen of the given size
// (margin 20); returns the dialog's new left and top in the rectangle.
WindowRect CenterOver(const WindowRect& owner, WindowRect dialog, int screenWidth,
                      int screenHeight);
