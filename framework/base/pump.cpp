/*
 * Throttles the UI event pump. Installing the hook marks the installing thread as the UI thread,
 * and Pump runs the hook only there, never while quitting, and at most once per interval unless
 * forced. The interval and the quit flag are atomics that any thread may read. RunNestedWait
 * builds modal waits from forced pumps and one-millisecond sleeps.
 */
#include "framework/base/pump.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "framework/base/alive_guard.h"
#include "framework/base/clock.h"

namespace {
// Built on first use, so a call made during static initialization still finds an empty hook.
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
std::atomic<bool> g_quitting{false};
std::thread::id g_uiThread;
std::atomic<int64_t> g_intervalUs{kDefaultPumpInterval.count()};
// Read and written on the UI thread only.
PumpClock::time_point g_nextDue{};
} // namespace

void SetPumpHook(std::function<void()> pump) {
    Hook() = std::move(pump);
    g_uiThread = std::this_thread::get_id();
    // Clearing the due time makes the first call after a new hook pump at once.
    g_nextDue = {};
}

bool IsUiThread() {
    return Hook() && std::this_thread::get_id() == g_uiThread;
}

namespace {
void Pump(bool evenIfEarly) {
    if (g_quitting.load(std::memory_order_relaxed)) return;
    if (!IsUiThread()) return;
    const int64_t interval = g_intervalUs.load(std::memory_order_relaxed);
    // Example: with 16000 µs, a call 5 ms after the last pass ended returns at once. An interval
    // of 0 skips both this check and the due time.
    if (interval > 0 && !evenIfEarly && PumpClock::now() < g_nextDue) return;
    Hook()();
    // Counted from the end: a long pass of handlers still leaves the loop a full interval
    // of work before the next one.
    if (interval > 0) g_nextDue = PumpClock::now() + std::chrono::microseconds(interval);
}
} // namespace

void PumpPendingMessages() {
    Pump(false);
}
void PumpPendingMessagesNow() {
    Pump(true);
}

void SetPumpInterval(std::chrono::microseconds interval) {
    g_intervalUs.store(interval.count() > 0 ? interval.count() : 0);
    // Clearing the due time makes the new interval take effect from the next call.
    g_nextDue = {};
}

std::chrono::microseconds PumpInterval() {
    return std::chrono::microseconds(g_intervalUs.load());
}

PumpClock::time_point NextPumpDue() {
    // With no interval the zero time point is returned, meaning the pump is already due.
    return g_intervalUs.load(std::memory_order_relaxed) > 0 ? g_nextDue : PumpClock::time_point{};
}

bool IsQuitting() {
    return g_quitting.load(std::memory_order_relaxed);
}
void SetQuitting(bool quitting) {
    g_quitting.store(quitting);
}

NestedWaitEnd RunNestedWait(const std::function<bool()>& done, const CAliveWatch* alive,
                            int64_t limitMs) {
    const uint64_t start = GetTickCount64();
    for (;;) {
        if (done()) return NestedWaitEnd::Done;
        if (IsQuitting()) return NestedWaitEnd::Quitting;
        // The tick difference is unsigned. A limit of 0 times out after the first done check,
        // before any pumping.
        if (limitMs >= 0 && GetTickCount64() - start >= uint64_t(limitMs))
            return NestedWaitEnd::TimedOut;
        PumpPendingMessagesNow();
        // Checked right after pumping, because only a handler run by the pump can destroy the
        // owner.
        if (alive && alive->Gone()) return NestedWaitEnd::OwnerGone;
        if (done()) return NestedWaitEnd::Done;
        SleepMs(1);
    }
}
