#pragma once
// The screen position of the mouse cursor, read by every drawn control that polls it
// (hover tracking, menus opened at the cursor). Tests replace the source in one place.
#include <QPoint>
#include <functional>

QPoint ScreenCursorPos();
// An empty function restores the real cursor.
void SetScreenCursorHookForTesting(std::function<QPoint()> hook);
