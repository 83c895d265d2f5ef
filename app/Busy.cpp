/*
 * Keeps one count of running work per kind. Enter raises it and hands out a scope, whose End
 * lowers it once; the Leave that brings all three counts to zero releases a waiting close.
 */
#include "app/Busy.h"

TBusy::TScope::TScope(TScope&& other) noexcept : busy_(other.busy_), work_(other.work_) {
    other.busy_ = nullptr;
}

TBusy::TScope::~TScope() {
    End();
}

void TBusy::TScope::End() {
    if (busy_)
        busy_->Leave(work_);
    busy_ = nullptr;
}

bool TBusy::MayStart(TWork work) const {
    switch (work) {
    case TWork::PrintRun:
        return !Runs(TWork::PrintRun) && !Runs(TWork::Scan);
    case TWork::Scan:
        return !Runs(TWork::Scan);
    case TWork::Dialog:
        return true;
    }
    return false;
}

TBusy::TScope TBusy::Enter(TWork work) {
    ++count_[Index(work)];
    return TScope(*this, work);
}

bool TBusy::Idle() const {
    return count_[0] == 0 && count_[1] == 0 && count_[2] == 0;
}

bool TBusy::CloseMustWait() {
    if (Idle())
        return false;
    closeWaiting_ = true;
    return true;
}

void TBusy::Leave(TWork work) {
    --count_[Index(work)];
    if (Idle() && closeWaiting_) {
        // Cleared before the call, so closeNow may itself start and end work without being called
        // again.
        closeWaiting_ = false;
        if (closeNow)
            closeNow();
    }
}
