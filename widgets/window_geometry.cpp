/*
 * Turns widget geometry into screen rectangles in the program's left, top, right, bottom form and
 * scales lengths by the DPI factor.
 */
#include "widgets/window_geometry.h"

#include <QWidget>

#include "framework/gui/gui_app.h"

namespace {
QRect ScreenRect(const QWidget* w, bool whole) {
    // Only a top-level window has a frame; any other widget uses its size at its global origin.
    if (whole && w->isWindow()) return w->frameGeometry();
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}
} // namespace

rg_JuXingLei GetWindowRectangle(const QWidget* widget, bool whole, bool relative) {
    if (!widget) return {};
    QRect r = ScreenRect(widget, whole);
    if (relative && !widget->isWindow() && widget->parentWidget()) {
        const QRect p = ScreenRect(widget->parentWidget(), whole);
        r.translate(-p.left(), -p.top());
    }
    return RectangleFromRect(r);
}

rg_JuXingLei RectangleFromRect(const QRect& rect) {
    // Adding the width makes right exclusive: left 10, width 5 gives right 15.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

int ScaleByDpi(int n) {
    // Truncated: 15 at factor 1.5 gives 22.
    return int(double(n) * DpiScale());
}
