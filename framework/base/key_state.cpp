/*
 * Holds the installed key-state lookup behind a mutex.
 */
#include "framework/base/key_state.h"

#include <mutex>

namespace {
std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::function<bool(int32_t)>& Lookup() {
    static std::function<bool(int32_t)> lookup;
    return lookup;
}
} // namespace

void SetDesktopKeyStateLookup(std::function<bool(int32_t)> lookup) {
    std::lock_guard guard(Lock());
    Lookup() = std::move(lookup);
}

bool DesktopKeyIsDown(int32_t virtualKey) {
    std::function<bool(int32_t)> lookup;
    {
        std::lock_guard guard(Lock());
        // Copied under the lock and called outside it, so a lookup may be replaced, even from
        // within a lookup, without deadlock.
        lookup = Lookup();
    }
    return lookup && lookup(virtualKey);
}
