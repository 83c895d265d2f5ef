#pragma once

#include <functional>

// The long work under way in the main window. The window handles events in the middle of
// such work (the print run after each package, the deep scan before each subfolder, a
// modal dialog all the while it is open), so commands and close requests arrive while it
// runs. The rules for them, in this one place:
//   - PrintRun: at most one at a time, and none while a scan runs: the scanner leaves the
//     process's current directory changed, and the compiler inherits it as its working
//     folder.
//   - Scan: at most one at a time, as the scanner works through the one current directory.
//   - Dialog: any number, nested; a modal dialog holds whatever opened it until it closes.
//   - While a print run is under way nothing but the run takes entries off the queue: it
//     removes the package it has just published by name.
//   - A close request waits while any work is under way; the window closes once the last
//     piece has ended.
class TBusy {
public:
    enum class TWork { PrintRun, Scan, Dialog };

    // One piece of work under way, from Enter until it is ended or goes, however the work
    // ends (an error included).
    class TScope {
    public:
        TScope(TScope&& other) noexcept;
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;
        TScope& operator=(TScope&&) = delete;
        ~TScope();
        // Ends the work now, before the scope goes.
        void End();

    private:
        friend class TBusy;
        TScope(TBusy& busy, TWork work) : busy_(&busy), work_(work) {}
        TBusy* busy_;
        TWork work_;
    };

    // Whether `work` may start now, by the rules above.
    bool MayStart(TWork work) const;
    // Starts `work` (the caller has asked MayStart).
    [[nodiscard]] TScope Enter(TWork work);
    bool Runs(TWork work) const { return count_[Index(work)] > 0; }
    bool Idle() const;

    // A close request: true when it must wait; `closeNow` is then called once the last
    // piece of work has ended.
    bool CloseMustWait();
    std::function<void()> closeNow;

private:
    static int Index(TWork work) { return static_cast<int>(work); }
    void Leave(TWork work);

    int count_[3] = {};
    bool closeWaiting_ = false;
};
