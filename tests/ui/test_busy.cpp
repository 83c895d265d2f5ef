/*
 * Checks the bookkeeping of work under way in TBusy: which work may start beside which, when a
 * postponed close takes place, and that work ends with its scope. Enter returns a scope that marks
 * the work as running until End is called or the scope is destroyed. The tests hold scopes in
 * different ways and question the same TBusy between the steps.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/Busy.h"

namespace {
using TWork = TBusy::TWork;

TEST(Busy, WhatMayStartFollowsWhatRuns) {
    const struct {
        const char* what;
        std::vector<TWork> running;
        bool run, scan, dialog; // may start
    } cases[] = {
        {"idle", {}, true, true, true},
        {"a run", {TWork::PrintRun}, false, true, true},
        {"a scan", {TWork::Scan}, false, false, true},
        {"a dialog", {TWork::Dialog}, true, true, true},
        {"a scan at a run's pause", {TWork::PrintRun, TWork::Scan}, false, false, true},
        {"a dialog at a run's pause", {TWork::PrintRun, TWork::Dialog}, false, true, true},
    };
    for (const auto& c : cases) {
        TBusy busy;
        // The vector keeps the scopes alive while the questions are asked; clear() ends them all.
        std::vector<TBusy::TScope> scopes;
        for (const TWork w : c.running)
            scopes.push_back(busy.Enter(w));
        EXPECT_EQ(busy.MayStart(TWork::PrintRun), c.run) << c.what;
        EXPECT_EQ(busy.MayStart(TWork::Scan), c.scan) << c.what;
        EXPECT_EQ(busy.MayStart(TWork::Dialog), c.dialog) << c.what;
        EXPECT_EQ(busy.Idle(), c.running.empty()) << c.what;
        scopes.clear();
        EXPECT_TRUE(busy.Idle()) << c.what;
        EXPECT_TRUE(busy.MayStart(TWork::PrintRun)) << c.what;
    }
}

TEST(Busy, AWaitingCloseHappensOnceWhenTheLastWorkEnds) {
    TBusy busy;
    int closes = 0;
    busy.closeNow = [&] { ++closes; };
    EXPECT_FALSE(busy.CloseMustWait()) << "nothing under way: close at once";
    EXPECT_EQ(closes, 0);

    // The optional lets the scope be ended by End() first and destroyed later, as two separate
    // steps.
    std::optional<TBusy::TScope> run(busy.Enter(TWork::PrintRun));
    {
        const TBusy::TScope dialog = busy.Enter(TWork::Dialog);
        EXPECT_TRUE(busy.CloseMustWait());
        EXPECT_TRUE(busy.CloseMustWait()) << "asked twice, closed once";
    }
    EXPECT_EQ(closes, 0) << "the run still goes on";
    run->End();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(busy.Runs(TWork::PrintRun));
    run.reset(); // ended already: leaving again must not count twice
    EXPECT_TRUE(busy.Idle());
    { const TBusy::TScope later = busy.Enter(TWork::Scan); }
    EXPECT_EQ(closes, 1) << "a close request is answered once, not at every later end";
}

TEST(Busy, ScopesEndWhenAnErrorUnwindsThem) {
    TBusy busy;
    try {
        const TBusy::TScope scan = busy.Enter(TWork::Scan);
        TBusy::TScope moved = busy.Enter(TWork::Dialog);
        // Three scope objects are destroyed by the throw, though only two pieces of work were
        // entered. The dialog's work now belongs to owner.
        const TBusy::TScope owner(std::move(moved));
        throw std::runtime_error("Cannot open file /x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(busy.Idle());
    EXPECT_TRUE(busy.MayStart(TWork::Scan));
}
} // namespace
