#pragma once
#include <cstdint>
#include <functional>

// The desktop's key-state lookup (virtual-key code -> held down), installed by the GUI layer
// when the application starts; without one every key reads as up.
void SetDesktopKeyStateLookup(std::function<bool(int32_t)> lookup);
bool DesktopKeyIsDown(int32_t virtualKey);
