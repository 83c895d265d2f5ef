#pragma once

// The print run as one value. Its phase alone says whether a run is under way and how often
// the window's timer ticks; nothing is read back from a control or from the timer.
//   Idle       -> no run, the timer stopped
//   InProgress -> Publish has started a run: a tick every second shows the elapsed time
//   Ended      -> the run went through its queue, or left it on an error
//   Cancelled  -> Cancel took effect between two packages
// After Ended or Cancelled, one more tick (750 ms later) resets the progress bar and
// brings the run back to Idle.
class TRunState {
public:
    enum class TPhase { Idle, InProgress, Ended, Cancelled };

    static constexpr int kInProgressInterval = 1000;
    static constexpr int kEndedInterval = 750;

    TPhase Phase() const { return phase_; }
    bool InProgress() const { return phase_ == TPhase::InProgress; }
    // When the current (or last) run started, as days since 30 December 1899.
    double StartTime() const { return startTime_; }
    // Set by Cancel; cleared when a run starts and when a cancel takes effect. A cancel
    // asked for while the last package compiles stays set until the next run starts.
    bool CancelRequested() const { return cancelRequested_; }
    void RequestCancel() { cancelRequested_ = true; }

    void Start(double now) {
        phase_ = TPhase::InProgress;
        startTime_ = now;
        cancelRequested_ = false;
    }
    void End(TPhase how) {
        phase_ = how;
        if (how == TPhase::Cancelled)
            cancelRequested_ = false;
    }
    // The tick after the end.
    void Settle() { phase_ = TPhase::Idle; }
    // The timer's interval in this phase; it does not tick when idle.
    int TimerInterval() const {
        return phase_ == TPhase::InProgress ? kInProgressInterval : kEndedInterval;
    }

private:
    TPhase phase_ = TPhase::Idle;
    double startTime_ = 0;
    bool cancelRequested_ = false;
};
