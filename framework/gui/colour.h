#pragma once
#include <QColor>
#include <cstdint>

// Colours travel as COLORREF integers, 0x00BBGGRR.
inline QColor ColorFromColorRef(uint32_t ref) {
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}
inline uint32_t ColorRefFromColor(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}
// The system button-face colour, which -1 stands for.
uint32_t SystemButtonFaceColour();
