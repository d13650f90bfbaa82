#pragma once
#include <cstdint>
#include <functional>

// Milliseconds from a steady clock (the spec's GetTickCount64). Tests may replace it.
uint64_t GetTickCount64();
void SetTickClockHook(std::function<uint64_t()> hook); // empty restores the real clock
// Sleeps the calling thread (the spec's Sleep).
void SleepMs(unsigned ms);
