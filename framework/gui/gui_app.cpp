/*
 * Sets up the Qt desktop application and the process-wide UI state the GUI code reads: one DPI
 * factor, control fonts built from text descriptions, and a pump hook that dispatches events
 * except while painting. StartGuiApplication fixes the order: the environment and attributes Qt
 * reads at construction are set first, then the application is made, translations and font
 * substitutions are added, the DPI factor is taken from the now reachable screen, and the pump,
 * services and key lookup are installed last. PaintSection objects share one depth counter with
 * the pump hook.
 */
#include "framework/gui/gui_app.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStringList>
#include <QTranslator>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "framework/base/process_setup.h"
#include "framework/base/pump.h"
#include "framework/base/text.h"
#include "framework/gui/gui_services.h"
#include "framework/gui/key_state_lookup.h"

namespace {
// Atomic so DpiScale can be read from any thread while the start or a test stores a new factor.
std::atomic<double> g_factor{1.0};
// A depth rather than a flag, so nested paint sections keep the pump off until the outermost one
// ends.
int g_paintDepth = 0;

// The program speaks Chinese: Qt's own texts (the standard buttons of message boxes and
// dialogs, and the browser engine's page menu) come from Qt's Chinese translations, and the
// default locale, which the browser engine takes for its own pages, is Chinese too.
void UseChinese(QApplication& app) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QStringLiteral(TARNWICK_QT_TRANSLATIONS_DIR)};
    // Each Qt module has its own catalogue; a missing one leaves that module's texts English.
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")}) {
        auto* translator = new QTranslator(&app);
        bool loaded = false;
        for (const QString& folder : folders) {
            // The catalogue is looked up in the folders in order, and the first folder holding it
            // wins, so the Qt installation's copy is preferred over the build's folder.
            if (translator->load(chinese, catalogue, QStringLiteral("_"), folder)) {
                loaded = app.installTranslator(translator);
                break;
            }
        }
        // A translator that was installed stays alive as a child of the application; one that
        // found nothing, or was refused, is freed here.
        if (!loaded) delete translator;
    }
}
} // namespace

double DpiScale() {
    return g_factor.load();
}

void SetDpiScale(double factor) {
    // For example 0.5 becomes 1, so layouts never shrink below their designed size.
    if (!(factor >= 1.0)) factor = 1.0; // also catches NaN
    g_factor.store(factor);
}

void ResetDpiScale() {
    double dpi = 96.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dpi = screen->logicalDotsPerInchY();
    // A 144-dpi screen gives 1.5; a 96-dpi screen, or no screen, gives 1.
    SetDpiScale(dpi / 96.0);
}

int ScaleDesigner(int value) {
    // Rounds half up for positive values: 10 at a factor of 1.5 gives 15.5, which becomes 15; 7 at
    // 1.25 gives 9.25, which becomes 9.
    return int(value * DpiScale() + 0.5);
}

QRect ScaleDesignerRect(int x, int y, int width, int height) {
    return QRect(ScaleDesigner(x), ScaleDesigner(y), ScaleDesigner(width), ScaleDesigner(height));
}

QFont FontFromDescription(const QString& description) {
    QFont font = QApplication::font();
    const QStringList parts = SplitText(description, QStringLiteral(","));
    auto part = [&](int i) { return i < parts.size() ? FrameworkTrim(parts[i]) : QString(); };
    auto flag = [&](int i) { return part(i) == QLatin1String("1"); };
    if (!part(0).isEmpty()) font.setFamily(part(0));
    bool ok = false;
    const double points = part(1).toDouble(&ok);
    if (ok && points > 0)
        font.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0 * DpiScale()))));
    // A style is only touched when its part is present, so a short description keeps the default
    // font's own weight and styles.
    if (parts.size() > 2) font.setBold(flag(2));
    if (parts.size() > 3) font.setItalic(flag(3));
    if (parts.size() > 4) font.setUnderline(flag(4));
    if (parts.size() > 5) font.setStrikeOut(flag(5));
    return font;
}

int FontAngleFromDescription(const QString& description) {
    const QStringList parts = SplitText(description, QStringLiteral(","));
    if (parts.size() < 7) return 0;
    // For "Arial,9,0,0,0,0,900" the seventh part gives 900; a non-number reads as 0.
    return FrameworkTrim(parts[6]).toInt() % 3600;
}

PaintSection::PaintSection() {
    ++g_paintDepth;
}
PaintSection::~PaintSection() {
    --g_paintDepth;
}
bool PaintSection::Active() {
    return g_paintDepth > 0;
}

void InstallGuiPump() {
    SetPumpHook([] {
        // Returning without dispatching means a handler can never run in the middle of a paint.
        if (PaintSection::Active()) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}

std::unique_ptr<QApplication> StartGuiApplication(int& argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    // Set before the application object exists, because Qt reads the variable when it is
    // constructed.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // The browser box shares GL contexts with the widgets; Qt wants this before the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto app = std::make_unique<QApplication>(argc, argv);
    UseChinese(*app);
    QFont::insertSubstitution(QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"),
                              QStringLiteral("WenQuanYi Micro Hei"));
    // Done after construction, because the primary screen can only be reached once a GUI
    // application exists.
    ResetDpiScale();
    SetQuitting(false);
    // The quitting flag is cleared for this run and set only when Qt announces the end of the
    // event loop.
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, [] { SetQuitting(true); });
    InstallGuiPump();
    InstallGuiPlatformServices();
    InstallKeyStateLookup();
    return app;
}
