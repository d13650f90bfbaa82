#include "framework/base/random.h"

#include <cstdint>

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
