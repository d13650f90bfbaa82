#pragma once
// A main window in a temporary program folder, with a fresh configuration and no browser
// check questions.
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "app/main_window.h"
#include "app/startup.h"
#include "core/config_store.h"
#include "framework/base/platform_services.h"
#include "framework/base/program_folder.h"
#include "framework/gui/gui_app.h"
#include "net/runtime_check.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "widgets/control_binding.h"

namespace apptest {

// Records what the shell would open and serves a clipboard of its own.
class RecordingServices : public PlatformServices {
public:
    bool ShellOpen(const QString& target) override {
        opened.append(target);
        return true;
    }
    QString WindowTitle(void* window) override {
        return window ? static_cast<QWidget*>(window)->windowTitle() : QString();
    }
    void SetWindowTitle(void* window, const QString& title) override {
        if (window) static_cast<QWidget*>(window)->setWindowTitle(title);
    }
    QStringList opened;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.IsValid());
        SetProgramFolderForTesting(dir.Path());
        ProgramName = QStringLiteral("Velmar·Tarnwick");
        RuntimeOfferSettled = 1;
        SetDpiScale(1.0);
        auto services = std::make_unique<RecordingServices>();
        recorder = services.get();
        previous = SetPlatformServices(std::move(services));
        LoadConfig();
    }
    void TearDown() override {
        window.reset();
        SetPlatformServices(std::move(previous));
        GlobalConfig.Reset();
        SetProgramFolderForTesting(QString());
        SetDpiScale(1.0);
    }
    // What the start does: the configuration in mode 2 from the program's folder.
    void LoadConfig() {
        GlobalConfig.Reset();
        GlobalConfig.LoadFile(dir.File(QStringLiteral("软件配置.ini")), 2);
    }
    rg_ZhuChuangKouLei& Open() {
        window = std::make_unique<rg_ZhuChuangKouLei>();
        EXPECT_TRUE(window->CreateAndShow());
        return *window;
    }
    // Closes the window as its close box does and waits until it is gone.
    void CloseWindow() {
        ASSERT_TRUE(window->Close());
        ASSERT_TRUE(testsupport::WaitUntil([this] { return !window->HasWindow(); }));
    }

    testsupport::TempDir dir;
    RecordingServices* recorder = nullptr;
    std::unique_ptr<PlatformServices> previous;
    std::unique_ptr<rg_ZhuChuangKouLei> window;
};

} // namespace apptest
