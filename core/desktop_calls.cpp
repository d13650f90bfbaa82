/*
 * Opens targets through the platform services and keeps the main window's title. OpenUrl sends
 * addresses, files and folders to the desktop, or starts a program directly when given parameters.
 * Each of its failures ends in ReportOpenFailure. SetTitleVersion and ShowCountdownTitle rewrite
 * the title. ShowCountdownTitle needs TitleHintWindow set first and builds every hint on the title
 * it first saved in SavedMainTitle.
 */
#include "core/desktop_calls.h"

#include <QFileInfo>
#include <QProcess>
#include <cstdlib>

#include "framework/base/platform_services.h"
#include "framework/base/text.h"

const QString kSearchSiteLongHost = QStringLiteral("www.baidu.com");
const QString kProgramVersion = QStringLiteral("2.11.0.0");

namespace {
const QString kInfoCaption = QStringLiteral("信息:");
} // namespace

int ReportOpenFailure(const QString& target) {
    // This only picks the message's wording: a browser for addresses, the file manager for
    // anything else.
    const bool isAddress = target.contains(QLatin1String("://"));
    Platform().SetClipboardText(target);
    ShowMessageBox(QStringLiteral("打开失败：") + target +
                       QStringLiteral("\r\n\r\n已将该地址复制，请手动到") +
                       (isAddress ? QStringLiteral("浏览器") : QStringLiteral("我的电脑")) +
                       QStringLiteral("粘贴打开！"),
                   kInfoCaption, mb::Ok | mb::IconInformation, nullptr, true);
    return 0;
}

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
    // Parameters are used only for an existing executable regular file; in every other case the
    // target goes to ShellOpen and the parameters are ignored.
    if (!parameters.isEmpty() && info.isFile() && info.isExecutable()) {
        // The arguments go to the program as a list, never through a shell.
        if (QProcess::startDetached(target, QProcess::splitCommand(parameters))) return 1;
        return ReportOpenFailure(target);
    }
    if (Platform().ShellOpen(target)) return 1;
    return ReportOpenFailure(target);
}

QString GetWindowTextAll(void* window) {
    return window ? Platform().WindowTitle(window) : QString();
}

void SetTitleVersion(void* window) {
    if (!window) return;
    QString title = Platform().WindowTitle(window);
    const QString mark = QStringLiteral("[版本名称]");
    if (!title.contains(mark)) return;
    title.replace(mark, kProgramVersion);
    Platform().SetWindowTitle(window, title);
}

// Only the count-down hints use these two; the title as first seen is what a hint is put
// after and what an empty hint restores.
void* TitleHintWindow = nullptr;
QString SavedMainTitle;

void ShowCountdownTitle(const QString& hint, const QString& seconds) {
    if (!TitleHintWindow) {
        ShowMessageBox(QStringLiteral("还没有设置主窗口指针，无法设置标题提示"), kInfoCaption,
                       mb::Ok | mb::IconInformation, nullptr, true);
        return;
    }
    // The title is captured on the first call only, so hints replace one another instead of piling
    // up.
    if (SavedMainTitle.isEmpty()) SavedMainTitle = Platform().WindowTitle(TitleHintWindow);
    if (hint.isEmpty()) {
        if (!SavedMainTitle.isEmpty()) Platform().SetWindowTitle(TitleHintWindow, SavedMainTitle);
        return;
    }
    QString prefix;
    // An empty, zero or non-numeric text gives 0 and no prefix; with title "App", hint "h" and
    // seconds "5" the result is "App - 等待 5 秒后，h".
    if (std::strtod(FrameworkTrim(seconds).toLatin1().constData(), nullptr) > 0)
        prefix = QStringLiteral("等待 ") + seconds + QStringLiteral(" 秒后，");
    Platform().SetWindowTitle(TitleHintWindow,
                              SavedMainTitle + QStringLiteral(" - ") + prefix + hint);
}
