// Opening addresses, the responsive wait and title hints: the helpers that reach the
// desktop through the platform services.
#include "core/text_helpers.h"

#include <QFileInfo>
#include <QProcess>
#include <cstdlib>

#include "framework/base/clock.h"
#include "framework/base/platform_services.h"
#include "framework/base/pump.h"
#include "framework/base/text.h"

// Null until a caller sets it. While it is null, ShowCountdownTitle only shows a message and
// leaves every title alone.
void* TitleHintWindow = nullptr;
// Read from the window on the first ShowCountdownTitle call that finds it empty. Every hint is
// then appended to this saved text, never to the current title, so one hint replaces the last
// instead of piling up.
QString SavedMainTitle;
const QString kSearchSiteLongHost = QStringLiteral("www.baidu.com");

namespace {
const QString kInfoCaption = QStringLiteral("信息:");
} // namespace

// The choice between the two hint words rests only on whether the target contains "://". The
// return value of 0 lets OpenUrl hand this call's result straight back as its own failure.
int ReportOpenFailure(const QString& target) {
    const bool isAddress = target.contains(QLatin1String("://"));
    Platform().SetClipboardText(target);
    ShowMessageBox(QStringLiteral("打开失败：") + target +
                       QStringLiteral("\r\n\r\n已将该地址复制，请手动到") +
                       (isAddress ? QStringLiteral("浏览器") : QStringLiteral("我的电脑")) +
                       QStringLiteral("粘贴打开！"),
                   kInfoCaption, mb::Ok | mb::IconInformation, nullptr, true);
    return 0;
}

// There are three paths. An address with "://" is rewritten, then opened by the desktop. An
// executable file with parameters is started directly. Anything else goes to the desktop as it is.
// Every failure reports the caller's original target, not the rewritten address.
int OpenUrl(const QString& target, const QString& parameters) {
    if (target.contains(QLatin1String("://"))) {
        QString address = target;
        const QString longForm = QStringLiteral("://") + kSearchSiteLongHost + QLatin1Char('/');
        if (address.contains(longForm)) {
            const QString shortHost = kSearchSiteLongHost.mid(kSearchSiteLongHost.indexOf('.') + 1);
            address.replace(longForm, QStringLiteral("://") + shortHost + QLatin1Char('/'));
        }
        // "browse://path" shows the path in the file manager: open its folder.
        if (address.startsWith(QLatin1String("browse://"))) {
            const QString path = address.mid(9);
            const QFileInfo info(path);
            address = info.isDir() ? path : info.absolutePath();
        }
        if (Platform().ShellOpen(address)) return 1;
        return ReportOpenFailure(target);
    }
    const QFileInfo info(target);
    // Parameters are dropped unless the target is an executable file. Otherwise the target is
    // opened by the desktop without them.
    if (!parameters.isEmpty() && info.isFile() && info.isExecutable()) {
        // The arguments go to the program as a list, never through a shell.
        if (QProcess::startDetached(target, QProcess::splitCommand(parameters))) return 1;
        return ReportOpenFailure(target);
    }
    if (Platform().ShellOpen(target)) return 1;
    return ReportOpenFailure(target);
}

// The flag is checked before each 10 ms sleep, so a flag that is already set returns about 0. A
// non-positive ms returns 0 without reading the flag. Because the pump runs after the sleep, the
// result can pass ms by one step plus the pumping time. A quit request also ends the wait.
uint64_t WaitPumping(const std::function<bool()>& isSet, int64_t ms) {
    const uint64_t start = GetTickCount64();
    if (ms <= 0) return 0;
    while (GetTickCount64() - start < uint64_t(ms)) {
        if (isSet && isSet()) break;
        SleepMs(10);
        PumpPendingMessagesNow(); // a wait: events as they come, a stop click at once
        if (IsQuitting()) break;
    }
    return GetTickCount64() - start;
}

uint64_t WaitPumping(const std::atomic<int32_t>& flag, int64_t ms) {
    return WaitPumping([&flag] { return flag.load() != 0; }, ms);
}

// The referenced value is read again at every step, so a flag set by an event handler run during
// the pump ends the wait on the next step.
uint64_t WaitPumping(const int32_t& flag, int64_t ms) {
    return WaitPumping([&flag] { return flag != 0; }, ms);
}

void ShowCountdownTitle(const QString& hint, const QString& seconds) {
    if (!TitleHintWindow) {
        ShowMessageBox(QStringLiteral("还没有设置主窗口指针，无法设置标题提示"), kInfoCaption,
                       mb::Ok | mb::IconInformation, nullptr, true);
        return;
    }
    if (SavedMainTitle.isEmpty()) SavedMainTitle = Platform().WindowTitle(TitleHintWindow);
    if (hint.isEmpty()) {
        if (!SavedMainTitle.isEmpty()) Platform().SetWindowTitle(TitleHintWindow, SavedMainTitle);
        return;
    }
    QString prefix;
    // The seconds text is trimmed and read by strtod, and only a value above zero adds the
    // count-down prefix. For example, seconds "5" and hint "H" give "<saved> - 等待 5 秒后，H"; "0", ""
    // or "x" give "<saved> - H".
    if (std::strtod(FrameworkTrim(seconds).toLatin1().constData(), nullptr) > 0)
        prefix = QStringLiteral("等待 ") + seconds + QStringLiteral(" 秒后，");
    Platform().SetWindowTitle(TitleHintWindow,
                              SavedMainTitle + QStringLiteral(" - ") + prefix + hint);
}
