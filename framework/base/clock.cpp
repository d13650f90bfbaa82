/*
 * Supplies the millisecond tick and sleep; an installed hook replaces the steady clock, whose
 * starting point is arbitrary, so only differences between ticks mean anything.
 */
#include "framework/base/clock.h"

#include <chrono>
#include <thread>

namespace {
std::function<uint64_t()>& ClockHook() {
    static std::function<uint64_t()> hook;
    return hook;
}
} // namespace

uint64_t GetTickCount64() {
    if (auto& h = ClockHook()) return h();
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickClockHook(std::function<uint64_t()> hook) {
    ClockHook() = std::move(hook);
}

void SleepMs(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
