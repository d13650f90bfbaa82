#pragma once
// The drawn controls' view of the process-wide DPI factor. The factor itself lives in the
// GUI framework (GuiDpiFactor); these read and set that same value.

// The factor, at least 1.0.
double DpiScale();
// Sets the factor (values below 1.0 are raised to 1.0).
void SetDpiScale(double factor);
// Takes the factor from the primary screen again (logical DPI Y / 96, at least 1.0).
void ResetDpiScale();
// n multiplied by the factor and truncated towards zero (no 0.5 added: icon sizes and
// drawn line widths use this, unlike designer rectangles).
int ScaleByDpi(int n);
