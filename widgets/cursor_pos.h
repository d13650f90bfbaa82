#pragma once
// The screen position of the mouse cursor and the left button's state, read by every
// drawn control that polls them (hover tracking, drag ticks, menus opened at the cursor).
// Tests replace the sources in one place.
#include <QPoint>
#include <functional>

QPoint ScreenCursorPos();
// An empty function restores the real cursor.
void SetScreenCursorHookForTesting(std::function<QPoint()> hook);

// Whether the left mouse button is held now.
bool LeftButtonDown();
// An empty function restores the real button state.
void SetLeftButtonHookForTesting(std::function<bool()> hook);
