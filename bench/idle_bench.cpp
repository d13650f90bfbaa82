// What the idle program costs: the process CPU time of the real main window (offscreen),
// left alone for 10 s with its banner's logo gliding, over that of a plain Qt window of the
// same size that moves a label with the same picture 1 px every 20 ms. The sides run in
// alternating rounds (A B B A), each in a fresh window after a settling time, so a change
// in the machine's load meets both alike.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/banner.h"
#include "app/main_window.h"
#include "bench/plain_output.h"
#include "framework/base/program_folder.h"
#include "framework/gui/gui_app.h"
#include "net/runtime_check.h"
#include "support/fake_service.h"
#include "widgets/control_binding.h"

namespace {

constexpr int kMeasureMs = 10000;
// Past the window's start and the banner's news download (2 s after creation).
constexpr int kSettleMs = 3000;
constexpr int kRounds = 2;

double g_windowCpu = 0, g_plainCpu = 0;
QString g_programFolder;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void RunEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The CPU seconds the process spends while the event loop runs for the measured time.
double IdleCpuSeconds() {
    RunEventsFor(kSettleMs);
    const double start = ProcessCpuSeconds();
    RunEventsFor(kMeasureMs);
    return ProcessCpuSeconds() - start;
}

double MainWindowIdle(QSize* size) {
    SetProgramFolderForTesting(g_programFolder);
    GlobalConfig.Reset();
    GlobalConfig.LoadFile(g_programFolder + QStringLiteral("/软件配置.ini"), 2);
    RuntimeOfferSettled = 1;
    auto window = std::make_unique<rg_ZhuChuangKouLei>();
    window->CreateAndShow();
    if (size) *size = window->Widget()->size();
    const double cpu = IdleCpuSeconds();
    window.reset();
    QCoreApplication::processEvents();
    return cpu;
}

// A plain window of the main window's size, with the logo picture on a label that glides
// between the same bounds, 1 px every 20 ms.
double PlainWindowIdle(QSize size) {
    QWidget window;
    window.resize(size);
    window.setAutoFillBackground(true);
    window.setStyleSheet(QStringLiteral("background: white"));
    auto* label = new QLabel(&window);
    label->setPixmap(QPixmap::fromImage(rg_VelmarPinPaiHengFuLei1::PictureForResource(533)));
    label->setGeometry(467, 8, 210, 70);
    int step = 1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const int left = label->x() + step;
        label->move(left, label->y());
        if (left + label->width() > window.width() - 10) step = -1;
        if (left < 430) step = 1;
    });
    window.show();
    timer.start(20);
    return IdleCpuSeconds();
}

void BM_Idle(benchmark::State& state) {
    for (auto _ : state) {
        QSize size(1100, 700);
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                g_windowCpu += MainWindowIdle(&size);
                g_plainCpu += PlainWindowIdle(size);
            } else {
                g_plainCpu += PlainWindowIdle(size);
                g_windowCpu += MainWindowIdle(nullptr);
            }
        }
        const double seconds = kRounds * kMeasureMs / 1000.0;
        state.counters["window_cpu_percent"] = g_windowCpu / seconds * 100;
        state.counters["plain_cpu_percent"] = g_plainCpu / seconds * 100;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = StartGuiApplication(argc, argv);
    // The banner's news download goes to a loopback site that has no news.
    testsupport::FakeService maker;
    qputenv("TARNWICK_MAKER_ORIGIN", maker.Origin().toUtf8());
    QTemporaryDir programFolder;
    g_programFolder = programFolder.path();

    benchmark::RegisterBenchmark("idle", BM_Idle)->Iterations(1)->Unit(benchmark::kMillisecond);
    InitializePlain(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (g_plainCpu > 0)
        std::printf("ratio idle_cpu_over_qt_animation: %.2f\n", g_windowCpu / g_plainCpu);
    return 0;
}
