#pragma once
// The drawn controls' copy of the process-wide DPI factor and the truncating scale.
//
// STAND-IN: the application layer will own the one process-wide factor; until it does,
// the factor is taken here from the primary screen on first use (logical DPI Y / 96,
// at least 1.0). SetDpiScale lets the start-up code and tests fix it.

// The factor, at least 1.0; fixed on first use.
double DpiScale();
// Sets the factor (values below 1.0 are raised to 1.0).
void SetDpiScale(double factor);
// Forgets the factor so the next use reads the screen again (tests).
void ResetDpiScale();
// n multiplied by the factor and truncated towards zero (no 0.5 added: icon sizes and
// drawn line widths use this, unlike designer rectangles).
int ScaleByDpi(int n);
