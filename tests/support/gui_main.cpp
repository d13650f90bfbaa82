// main() for GUI tests: a QApplication on the offscreen platform (set by CTest) with the
// real pump installed.
#include <QApplication>
#include <gtest/gtest.h>

#include "framework/base/pump.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
