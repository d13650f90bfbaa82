#include "widgets/dpi.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>

namespace {
std::atomic<double> g_dpiScale{0.0};

double ScreenFactor() {
    double factor = 1.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            factor = screen->logicalDotsPerInchY() / 96.0;
    }
    return factor < 1.0 ? 1.0 : factor;
}
} // namespace

double DpiScale() {
    double f = g_dpiScale.load();
    if (f == 0.0) {
        f = ScreenFactor();
        g_dpiScale.store(f);
    }
    return f;
}

void SetDpiScale(double factor) {
    g_dpiScale.store(factor < 1.0 ? 1.0 : factor);
}

void ResetDpiScale() {
    g_dpiScale.store(0.0);
}

int ScaleByDpi(int n) {
    return int(double(n) * DpiScale());
}
