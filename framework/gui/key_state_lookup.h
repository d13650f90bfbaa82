#pragma once
#include <cstdint>

// Whether a key (a Windows virtual-key code) is held down now: the modifier keys and the
// mouse buttons as the window system reports them, other keys by the key presses and
// releases the application has seen.
bool KeyHeldDown(int32_t virtualKey);
// Makes KeyHeldDown the desktop's key-state lookup (IsKeyDown reads it). Needs the
// application object.
void InstallKeyStateLookup();
