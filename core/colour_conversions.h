#pragma once
// Colour conversions of the drawn controls. Colours are COLORREF integers (red in bits
// 0-7, green 8-15, blue 16-23); hue, saturation and lightness run from 0 to 240.
#include <QList>
#include <QString>
#include <cstdint>

// (hue, saturation, lightness), each truncated to 0..240 (hue below 240).
QList<int> RgbToHsl(uint32_t colour);
// A hue of 240 or more (or negative) gives a grey of the lightness.
uint32_t HslToRgb(double hue, double saturation, double lightness);
// The colour chooser's companion colour: the triple moved by fixed offsets.
uint32_t HslOffsetColour(int hue, int saturation, int lightness);
// "#RRGGBB" in upper case; an empty text for the colour -1 (0xFFFFFFFF).
QString ColorToHexText(uint32_t colour);
// Lenient reader of "#RRGGBB" (pairs after the first "#", else the last six characters).
uint32_t HexTextToColor(const QString& text);
