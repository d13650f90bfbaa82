/*
 * Waits while pumping events and polling a flag in 10 ms steps; the flag is checked before each
 * sleep, so a set flag ends the wait at once, and the result can exceed ms by one step plus pump
 * time.
 */
#include "core/wait_pumping.h"

#include "framework/base/clock.h"
#include "framework/base/pump.h"

uint64_t WaitPumping(const std::function<bool()>& isSet, int64_t ms) {
    const uint64_t start = GetTickCount64();
    if (ms <= 0) return 0;
    while (GetTickCount64() - start < uint64_t(ms)) {
        if (isSet && isSet()) break;
        SleepMs(10);
        PumpPendingMessagesNow(); // a wait: events as they come, a stop click at once
        if (IsQuitting()) break;
    }
    return GetTickCount64() - start;
}

uint64_t WaitPumping(const std::atomic<int32_t>& flag, int64_t ms) {
    return WaitPumping([&flag] { return flag.load() != 0; }, ms);
}

uint64_t WaitPumping(const int32_t& flag, int64_t ms) {
    return WaitPumping([&flag] { return flag != 0; }, ms);
}
