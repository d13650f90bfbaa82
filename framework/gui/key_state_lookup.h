#pragma once
#include <cstdint>
#include <functional>

// Whether a key (a Windows virtual-key code) is held down now: the modifier keys and the
// mouse buttons as the window system reports them, other keys by the key presses and
// releases the application has seen.
bool KeyHeldDown(int32_t virtualKey);
// Makes KeyHeldDown the desktop's key-state lookup that IsKeyDown reads. Needs the
// application object; until it runs every key reads as up.
void InstallKeyStateLookup();

// 1 while the key (a Windows virtual-key code) is down, by the desktop's key state.
int32_t IsKeyDown(int32_t virtualKey);
// Test seam: a query that answers instead of the desktop's; nullptr gives the desktop back.
void SetKeyStateQuery(std::function<bool(int32_t)> query);
