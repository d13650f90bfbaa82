// main() for GUI tests: the program's own application start on the offscreen platform
// (set by CTest, or here when missing), so every GUI test runs with the real pump, font
// substitution and desktop services.
#include <QApplication>
#include <gtest/gtest.h>

#include "framework/base/pump.h"
#include "framework/gui/form.h"
#include "framework/gui/gui_app.h"
#include "support/run_folder.h"

int main(int argc, char** argv) {
    // Made first, so it goes last: after the application, whose end writes into it.
    testsupport::RunFolder runFolder;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = StartGuiApplication(argc, argv);
    // Every call site's pump processes at once, as the code that pumps expects of it; the
    // tests of the pump interval and of a collection run in the real window set it back.
    SetPumpInterval(std::chrono::microseconds(0));
    // The offscreen screen (800 x 600) stands for a desktop that holds every form as
    // designed, around the same centre; the tests of small screens set their own work area.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        SetWorkAreaForTesting(QRect(-1520, -780, 3840, 2160));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
