/*
 * Reads the button colour from the application palette as a COLORREF.
 */
#include "framework/gui/colour.h"

#include <QApplication>
#include <QPalette>

uint32_t SystemButtonFaceColour() {
    if (!qApp) return 0xF0F0F0;
    return ColorRefFromColor(QApplication::palette().color(QPalette::Button));
}
