// tarnwick: the collector's executable.
#include <QApplication>

#include "app/startup.h"
#include "framework/base/platform_services.h"
#include "framework/gui/gui_app.h"
#include "framework/web/browser_box.h"

int main(int argc, char** argv) {
    auto app = StartGuiApplication(argc, argv);
    InstallBrowserUsableCheck();
    rg_startup_class program;
    // Test hook: one more function row (library|function) for the start-up failure test;
    // the error box then answers itself so the test never waits on it.
    const QString extraRow = qEnvironmentVariable("TARNWICK_TEST_EXTRA_FUNCTION_ROW");
    if (!extraRow.isEmpty()) {
        const QStringList parts = extraRow.split(QLatin1Char('|'));
        AddDeclaredFunctionForTesting(parts.value(0), parts.value(1));
        PushNextMessageBoxAnswer(mb::IdOk);
    }
    const int started = RunStartMethod();
    if (started < 0) return -1; // the start-up error box has been shown
    if (started == 0 || !program.MainWindow.HasWindow()) return 0;
    return app->exec();
}
