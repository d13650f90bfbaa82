#pragma once
// Window rectangles of the drawn controls and the lengths they scale by the DPI factor.
#include <QRect>

class QWidget;

// The program's rectangle value (left, top, right, bottom; right and bottom exclusive), as
// the drawn controls and their callers pass window rectangles around.
struct rg_JuXingLei {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const rg_JuXingLei&) const = default;
};

// The widget's client area (whole 0) or whole window with its frame (whole 1) in screen
// coordinates; with relative set, relative to the same kind of area of its parent.
// Child widgets have no frame, so for them both kinds are the same. Zero for nullptr.
rg_JuXingLei GetWindowRectangle(const QWidget* widget, bool whole, bool relative);
// The rectangle of a Qt rectangle (Qt's right and bottom are inclusive).
rg_JuXingLei RectangleFromRect(const QRect& rect);

// The process-wide DPI factor is the GUI framework's (DpiScale, SetDpiScale and
// ResetDpiScale, which reads it from the screen); the drawn controls read it there.

// n multiplied by the factor and truncated towards zero (no 0.5 added: icon sizes and
// drawn line widths use this, unlike designer rectangles).
int ScaleByDpi(int n);
