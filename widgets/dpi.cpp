/*
 * Reads and sets the framework's DPI factor, where 1.0 stands for 96 DPI.
 */
#include "widgets/dpi.h"

#include <QGuiApplication>
#include <QScreen>

#include "framework/gui/gui_app.h"

double DpiScale() {
    return GuiDpiFactor();
}

void SetDpiScale(double factor) {
    SetGuiDpiFactor(factor);
}

void ResetDpiScale() {
    double dpi = 96.0;
    // Without a GUI application or a primary screen, the factor stays 1.0.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dpi = screen->logicalDotsPerInchY();
    SetGuiDpiFactor(dpi / 96.0);
}

int ScaleByDpi(int n) {
    // Truncates toward zero: 10 at factor 1.25 gives 12.
    return int(double(n) * GuiDpiFactor());
}
