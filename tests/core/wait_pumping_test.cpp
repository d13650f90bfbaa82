#include <gtest/gtest.h>

#include <atomic>

#include "core/wait_pumping.h"
#include "framework/base/clock.h"

namespace {

TEST(WaitPumping, WaitPumpingStopsOnFlagOrTime) {
    uint64_t now = 0;
    SetTickClockHook([&] { return now += 5; });
    int32_t flag = 0;
    EXPECT_EQ(WaitPumping(flag, 0), 0u);
    EXPECT_GE(WaitPumping(flag, 40), 40u);
    flag = 1;
    EXPECT_LT(WaitPumping(flag, 100000), 100u);
    // The flag set from a handler run by the pump ends the wait.
    std::atomic<int32_t> stop{0};
    int polls = 0;
    EXPECT_LT(WaitPumping([&] { return ++polls > 3 || stop.load() != 0; }, 100000), 1000u);
    EXPECT_EQ(polls, 4);
    SetTickClockHook(nullptr);
}

} // namespace
