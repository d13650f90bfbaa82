#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

class CAliveWatch;

// PumpPendingMessages: dispatch the calling thread's pending UI events. A no-op until the
// GUI layer installs the real pump, off the UI thread, and once the program is quitting.
//
// Busy loops pump at every step (each entry, each template key), far more often than
// anyone can see; so the events are processed at most once per pump interval (about a
// frame) and the calls in between return at once. A click, a stop request or a close is
// therefore handled within one interval, and the window is repainted once per interval
// instead of once per step.
void PumpPendingMessages();
// For a wait that sleeps between calls and has nothing else to do: processes the pending
// events at once, whatever the interval. Such a wait cannot flood the window with
// repaints, and the embedded browser's own work moves on only as events are processed.
void PumpPendingMessagesNow();
void SetPumpHook(std::function<void()> pump);
// Marks the UI thread (the thread that installs the pump); other threads never pump.
bool IsUiThread();
bool IsQuitting();
void SetQuitting(bool quitting);

using PumpClock = std::chrono::steady_clock;
constexpr std::chrono::microseconds kDefaultPumpInterval{16000};
// Zero makes every call process the pending events (tests of code that pumps per step).
void SetPumpInterval(std::chrono::microseconds interval);
std::chrono::microseconds PumpInterval();
// When the next call will process the events; waits sleep no longer than until then.
PumpClock::time_point NextPumpDue();

// A nested wait on the UI thread: a modal window waiting for its answer, a call waiting for
// the browser engine. Checks `done` first, then, until it answers true, processes the
// pending events at once (PumpPendingMessagesNow) and sleeps a millisecond between checks.
// The wait also ends when the program is quitting (events are no longer processed, so
// nothing could end it), when `limitMs` (if not negative) has passed, and when a handler run
// by the pump destroyed the owner `alive` watches: the caller must then return at once,
// touching nothing of its own. Never call it from a paint event.
enum class NestedWaitEnd { Done, Quitting, TimedOut, OwnerGone };
NestedWaitEnd RunNestedWait(const std::function<bool()>& done, const CAliveWatch* alive = nullptr,
                            int64_t limitMs = -1);
