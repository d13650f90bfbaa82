#pragma once
#include <QFont>
#include <QRect>
#include <QString>
#include <memory>

class QApplication;

// Starts the desktop application: Qt's own high-DPI scaling off (the program scales its
// layouts itself), the UI font substituted, the real pump installed, the quitting flag
// tied to the application's end and the desktop services installed. Returns the
// application object; keep it alive for the whole run.
std::unique_ptr<QApplication> StartGuiApplication(int& argc, char** argv);

// The one DPI factor of the run: max(1, logical DPI Y of the primary screen / 96). The
// drawn controls' truncating ScaleByDpi and the designer layouts both read it.
double DpiScale();
// Tests set it directly; values below 1 become 1.
void SetDpiScale(double factor);
// Takes the factor from the primary screen (1 without a GUI application or a screen); the
// start does this, and it is the one place the screen's factor is read.
void ResetDpiScale();
// A designer value in 96-dpi units scaled and rounded: v * factor + 0.5, truncated.
int ScaleDesigner(int value);
QRect ScaleDesignerRect(int x, int y, int width, int height);

// The framework's control-font description: "face, size, bold, italic, underline,
// strike-out, angle"; a flag is on only for exactly "1"; missing parts keep the default
// GUI font. The size in points becomes pixels at 96 dpi times the DPI factor.
QFont FontFromDescription(const QString& description);
// The rotation part (tenths of a degree, modulo 3600) of a description; 0 when absent.
int FontAngleFromDescription(const QString& description);

// Installs the pump that dispatches pending UI events (PumpPendingMessages). It never
// dispatches inside a paint: painting must not run handlers.
void InstallGuiPump();
// Paint sections mark themselves so a pump called from inside them returns at once.
class PaintSection {
public:
    PaintSection();
    ~PaintSection();
    PaintSection(const PaintSection&) = delete;
    PaintSection& operator=(const PaintSection&) = delete;
    static bool Active();
};
