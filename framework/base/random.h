#pragma once

// The C-style random generator, with its state held per thread (pool workers seed their
// own). RandomSeeded() tells whether this thread's generator has been seeded.
bool& RandomSeeded();
void RandomSeed(unsigned seed);
// 0 .. 0x7FFF, the classic linear congruential sequence. A thread's first number, when
// nothing seeded that thread's generator, seeds it with the tick count and sets the flag.
int RandomNext();
// Seeds this thread's random generator from the local clock time and the thread, and marks
// it seeded.
void SeedRandomFromClock();
