#pragma once
// What the drawn-control painting tests compute their expected positions and colours from:
// the same measuring, fonts and colours the painters use.
#include <QColor>
#include <QString>

#include "framework/gui/colour.h"
#include "widgets/fonts.h"
#include "widgets/text_measure.h"

namespace painting {
inline int Width(QString font, const QString& line) {
    return TextWidthCached(TextMeasureSource::ForDescription(font), line, font);
}
inline int Height(const QString& font, const QString& line) {
    return TextHeightCached(TextMeasureSource::ForDescription(font), line, font);
}
inline QRgb Rgb(int32_t colorRef) {
    return ColorFromColorRef(uint32_t(colorRef)).rgb();
}
inline int32_t ButtonFace() {
    return int32_t(SystemButtonFaceColour());
}
} // namespace painting
