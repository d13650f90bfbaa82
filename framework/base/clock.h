#pragma once
#include <cstdint>
#include <functional>

// Milliseconds from a steady clock. Tests may replace it.
uint64_t GetTickCount64();
void SetTickClockHook(std::function<uint64_t()> hook); // empty restores the real clock
// Sleeps the calling thread.
void SleepMs(unsigned ms);
