#pragma once
// The drawing tools every owner-drawn painter shares: the framework's colour form as
// QColor, GDI-style rectangles and solid lines on a QPainter, and the drawn controls' tooltip
// look. The framework's canvas gives a QPainter on its back buffer and draws none of its own;
// what is not a rectangle or a solid line (text, pictures, fills, round shapes, a dotted line)
// each painter draws with the QPainter itself. Rectangles and lines are drawn as one-pixel
// fills, so they land on exact pixels whatever pen the painter holds, and leave its pen and
// brush alone.
#include <QColor>
#include <QString>
#include <cstdint>

class QPainter;

namespace drawkit {

// A colour of the drawn controls (COLORREF): the button-face mark (-1) and the parent mark
// stand for the system button face.
QColor Colour(int32_t colorRef);
// A COLORREF where a negative value means "none": an invalid QColor, which draws nothing.
QColor ColourOrNone(int32_t colorRef);

// GDI's Rectangle(left, top, right, bottom): the brush fills the inside, the pen frames it,
// covering left..right-1 and top..bottom-1. An invalid colour leaves out its part; an
// empty rectangle draws nothing.
void Rectangle(QPainter& p, int left, int top, int right, int bottom, const QColor& pen,
               const QColor& brush);

// GDI's MoveTo/LineTo for a horizontal or vertical line: the end point itself is not drawn.
// Any other slope is drawn straight with a hairline, its end point left out likewise.
void Line(QPainter& p, int x1, int y1, int x2, int y2, const QColor& pen);

// The style sheet of the program's tooltips: green text, margins of three DPI-scaled pixels.
QString TooltipStyleSheet();

} // namespace drawkit
