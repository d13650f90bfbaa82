// main() for tests without a GUI: a QCoreApplication exists so Qt's event-driven
// classes work, and the pump hook drains its queue like the real program's.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "framework/base/pump.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
