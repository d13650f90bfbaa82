#include "framework/base/random.h"

#include <cstdint>
#include <ctime>
#include <unistd.h>

#include "framework/base/clock.h"

namespace {
thread_local uint32_t t_state = 1;
thread_local bool t_stateSet = false; // seeded on this thread, by a caller or the clock
thread_local bool t_seeded = false;
} // namespace

bool& RandomSeeded() {
    return t_seeded;
}
void RandomSeed(unsigned seed) {
    t_state = seed;
    t_stateSet = true;
}
int RandomNext() {
    // A thread that never seeded starts from the tick count, so each run picks anew.
    if (!t_stateSet && !t_seeded) {
        RandomSeed(unsigned(GetTickCount64()));
        t_seeded = true;
    }
    t_state = t_state * 214013u + 2531011u;
    return int((t_state >> 16) & 0x7FFF);
}

void SeedRandomFromClock() {
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    uint32_t seed = uint32_t(int64_t(now) + local.tm_gmtoff) + uint32_t(::gettid());
    if (seed == 0) seed = uint32_t(GetTickCount64());
    RandomSeeded() = true;
    RandomSeed(seed);
}
