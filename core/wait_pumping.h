#pragma once
// A wait that keeps the window answering.
#include <atomic>
#include <cstdint>
#include <functional>

// Waits up to ms milliseconds in 10 ms steps, pumping pending UI events, and returns at
// once when the flag reads set. Returns the milliseconds waited.
uint64_t WaitPumping(const std::function<bool()>& isSet, int64_t ms);
uint64_t WaitPumping(const std::atomic<int32_t>& flag, int64_t ms);
uint64_t WaitPumping(const int32_t& flag, int64_t ms);
