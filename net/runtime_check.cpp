/*
 * Checks, until settled, whether the browser component can run. If it cannot, the code copies a
 * download page address to the clipboard and asks the user whether to open it. RuntimeOfferSettled
 * records that the question is closed, so later calls return 1 at once.
 */
#include "net/runtime_check.h"

#include "core/desktop_calls.h"
#include "framework/base/platform_services.h"

int32_t RuntimeOfferSettled = 0;

namespace {
QString g_page;
} // namespace

QString MakerOrigin() {
    // An environment variable overrides the origin; trailing slashes are removed so the page path
    // joins with a single slash.
    QString origin = qEnvironmentVariable("TARNWICK_MAKER_ORIGIN").trimmed();
    if (origin.isEmpty()) origin = QStringLiteral("https://velmar-tarnwick.example");
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString BrowserComponentPage() {
    if (!g_page.isEmpty()) return g_page;
    return MakerOrigin() + QStringLiteral("/go.html?Edge");
}

void SetBrowserComponentPage(const QString& address) {
    g_page = address;
}

int32_t EnsureWebView2Runtime() {
    if (RuntimeOfferSettled) return 1;
    if (Platform().IsBrowserComponentUsable()) {
        RuntimeOfferSettled = 1;
        return 1;
    }
    // No installer is fetched or run: the user gets the page and installs by hand.
    const QString page = BrowserComponentPage();
    Platform().SetClipboardText(page);
    const int answer = ShowMessageBox(
        QStringLiteral("本机缺少Edge运行时组件，是否弹出下载，再手动安装？\r\n"
                       "安装后才能使用软件的浏览器功能！"),
        QStringLiteral("下载地址已复制"), mb::OkCancel | mb::IconQuestion, nullptr, true);
    // OK opens the page and returns 0 without settling, so the next call checks again; cancel
    // settles the question and returns 1.
    if (answer == mb::IdOk) {
        OpenUrl(page);
        return 0;
    }
    RuntimeOfferSettled = 1;
    return 1;
}
