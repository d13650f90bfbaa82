#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/base/alive_guard.h"
#include "framework/base/clock.h"
#include "framework/base/pump.h"

namespace {
struct Owner {
    CAliveGuard alive;
};

// A pump that counts its passes and runs what a test puts in it, as the event handlers of
// the real pump would; leaves no pump, clock or quitting mark behind.
struct FakePump {
    int passes = 0;
    std::function<void()> handlers;
    FakePump() {
        SetPumpHook([this] {
            ++passes;
            if (handlers) handlers();
        });
    }
    ~FakePump() {
        SetPumpHook(nullptr);
        SetQuitting(false);
        SetTickClockHook(nullptr);
    }
};
} // namespace

TEST(AliveGuard, WatchesSeeTheOwnerGoAndACopyHasAGuardOfItsOwn) {
    auto owner = std::make_unique<Owner>();
    const CAliveWatch watch = owner->alive.Watch();
    EXPECT_FALSE(watch.Gone());
    Owner copy = *owner;
    const CAliveWatch copyWatch = copy.alive.Watch();
    owner.reset();
    EXPECT_TRUE(watch.Gone());
    EXPECT_FALSE(copyWatch.Gone());

    // Marked gone ahead of the destructor: earlier and later watches both see it.
    const CAliveWatch before = copy.alive.Watch();
    copy.alive.MarkGone();
    EXPECT_TRUE(copy.alive.IsGone());
    EXPECT_TRUE(before.Gone());
    EXPECT_TRUE(copy.alive.Watch().Gone());
}

TEST(NestedWait, EndsWhenDoneWithoutPumpingWhenAlreadyDone) {
    FakePump pump;
    bool flag = true;
    EXPECT_EQ(RunNestedWait([&] { return flag; }), NestedWaitEnd::Done);
    EXPECT_EQ(pump.passes, 0);

    // Set by a handler run in the third pass: the wait sees it right after that pass.
    flag = false;
    pump.handlers = [&] { flag = pump.passes == 3; };
    EXPECT_EQ(RunNestedWait([&] { return flag; }), NestedWaitEnd::Done);
    EXPECT_EQ(pump.passes, 3);
}

TEST(NestedWait, EndsWhenTheProgramQuitsSinceNothingElseCouldEndIt) {
    FakePump pump;
    pump.handlers = [&] {
        if (pump.passes == 2) SetQuitting(true);
    };
    EXPECT_EQ(RunNestedWait([] { return false; }), NestedWaitEnd::Quitting);
    EXPECT_EQ(pump.passes, 2);
    // Already quitting: no pass at all.
    EXPECT_EQ(RunNestedWait([] { return false; }), NestedWaitEnd::Quitting);
    EXPECT_EQ(pump.passes, 2);
}

TEST(NestedWait, AnOwnerDestroyedByAHandlerEndsTheWaitWithoutAskingItAgain) {
    FakePump pump;
    auto owner = std::make_unique<Owner>();
    Owner* raw = owner.get();
    int asked = 0;
    pump.handlers = [&] { owner.reset(); };
    const CAliveWatch alive = raw->alive.Watch();
    // The done test reads the owner: once it is gone it must not be called.
    const NestedWaitEnd end = RunNestedWait(
        [&] {
            ++asked;
            EXPECT_TRUE(owner != nullptr);
            return false;
        },
        &alive);
    EXPECT_EQ(end, NestedWaitEnd::OwnerGone);
    EXPECT_EQ(pump.passes, 1);
    EXPECT_EQ(asked, 1);
}

TEST(NestedWait, TimesOutAtTheLimitOnTheTickClock) {
    FakePump pump;
    uint64_t now = 1000;
    SetTickClockHook([&] { return now; });
    pump.handlers = [&] { now += 10; };
    struct Case {
        int64_t limitMs;
        int passes;
    } const cases[] = {{0, 0}, {10, 1}, {35, 4}};
    for (const Case& c : cases) {
        pump.passes = 0;
        EXPECT_EQ(RunNestedWait([] { return false; }, nullptr, c.limitMs), NestedWaitEnd::TimedOut)
            << c.limitMs;
        EXPECT_EQ(pump.passes, c.passes) << c.limitMs;
    }
}
