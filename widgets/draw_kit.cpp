/*
 * Turns the framework's colour values into QColor and draws GDI-style rectangles and solid lines
 * on a QPainter as one-pixel fills. It also builds the tooltip style sheet that the drawn controls
 * share.
 */
#include "widgets/draw_kit.h"

#include <QPainter>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "widgets/control_shell.h"

namespace drawkit {

QColor Colour(int32_t colorRef) {
    // Both marks become the system button face. Any other value, negative ones included, is read
    // as a COLORREF as it stands.
    if (colorRef == kColourButtonFace || colorRef == kColourParent)
        return ColorFromColorRef(SystemButtonFaceColour());
    return ColorFromColorRef(uint32_t(colorRef));
}

QColor ColourOrNone(int32_t colorRef) {
    return colorRef < 0 ? QColor() : ColorFromColorRef(uint32_t(colorRef));
}

void Rectangle(QPainter& p, int left, int top, int right, int bottom, const QColor& pen,
               const QColor& brush) {
    if (right <= left || bottom <= top) return;
    const int w = right - left, h = bottom - top;
    if (brush.isValid()) p.fillRect(QRect(left, top, w, h), brush);
    if (!pen.isValid()) return;
    // Four one-pixel strips make the frame. For left 0, right 3, top 0, bottom 2 they cover every
    // pixel, so the brush fill is hidden.
    p.fillRect(QRect(left, top, w, 1), pen);
    p.fillRect(QRect(left, bottom - 1, w, 1), pen);
    p.fillRect(QRect(left, top, 1, h), pen);
    p.fillRect(QRect(right - 1, top, 1, h), pen);
}

void Line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& pen) {
    if (x1 == x2 && y1 == y2) return;
    if (y1 == y2) {
        // From x1 towards x2, x2 left out.
        p.fillRect(x2 > x1 ? QRect(x1, y1, x2 - x1, 1) : QRect(x2 + 1, y1, x1 - x2, 1), pen);
        return;
    }
    if (x1 == x2) {
        p.fillRect(y2 > y1 ? QRect(x1, y1, 1, y2 - y1) : QRect(x1, y2 + 1, 1, y1 - y2), pen);
        return;
    }
    // The sign steps pull the drawn end back by one pixel, so (0,0) to (3,1) stops at (2,0). When
    // only the start is left, it is drawn as a point.
    const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
    const QPen old = p.pen();
    // Width 0 gives a cosmetic hairline, one pixel at any transform; the painter's own pen is
    // restored below.
    p.setPen(QPen(pen, 0));
    if (x1 == x2 - dx && y1 == y2 - dy)
        p.drawPoint(x1, y1);
    else
        p.drawLine(x1, y1, x2 - dx, y2 - dy);
    p.setPen(old);
}

QString TooltipStyleSheet() {
    return QStringLiteral("QToolTip { color: #008000; padding: %1px; }").arg(ScaleDesigner(3));
}

} // namespace drawkit
