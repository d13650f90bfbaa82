#include "framework/base/pump.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
std::atomic<bool> g_quitting{false};
std::thread::id g_uiThread;
} // namespace

void SetPumpHook(std::function<void()> pump) {
    Hook() = std::move(pump);
    g_uiThread = std::this_thread::get_id();
}

bool IsUiThread() { return Hook() && std::this_thread::get_id() == g_uiThread; }

void PumpPendingMessages() {
    if (g_quitting.load(std::memory_order_relaxed)) return;
    if (!IsUiThread()) return;
    Hook()();
}

bool IsQuitting() { return g_quitting.load(std::memory_order_relaxed); }
void SetQuitting(bool quitting) { g_quitting.store(quitting); }
