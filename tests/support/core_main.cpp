// main() for tests without a GUI: a QCoreApplication exists so Qt's event-driven
// classes work, and the pump hook drains its queue like the real program's.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "framework/base/pump.h"
#include "support/run_folder.h"

int main(int argc, char** argv) {
    testsupport::RunFolder runFolder;
    QCoreApplication app(argc, argv);
    SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    // These tests check what each call site's pump does; the framework's tests cover the
    // interval that spaces the pumps out.
    SetPumpInterval(std::chrono::microseconds(0));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
