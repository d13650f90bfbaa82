#include "framework/base/random.h"

#include <cstdint>

namespace {
thread_local uint32_t t_state = 1;
thread_local bool t_seeded = false;
} // namespace

bool& RandomSeeded() { return t_seeded; }
void RandomSeed(unsigned seed) { t_state = seed; }
int RandomNext() {
    t_state = t_state * 214013u + 2531011u;
    return int((t_state >> 16) & 0x7FFF);
}
