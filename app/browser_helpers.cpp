#include "app/browser_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QWidget>

#include "core/text_escapes.h"
#include "framework/base/pump.h"
#include "framework/gui/form.h"
#include "framework/web/browser_box.h"

int BrowserBusy = 0;

namespace {
constexpr int kRecreatedBoxId = 0xFFFF;
constexpr int kScriptWaitMs = 500;
} // namespace

void RecreateBrowserBox(rg_ZuJianBuJuQi& parent, rg_EdgeLiuLanKuang& box, const QString& userAgent,
                        const QString& proxy, const QString& userDataFolder, int keepStartAddress) {
    // Position in the parent's client area and the window's size; nothing without a window.
    const QRect place = box.HasWindow() ? box.WindowRect() : QRect(0, 0, 0, 0);
    if (box.HasWindow()) box.DestroyWindow(); // the browser ends with its window
    if (keepStartAddress == 0) box.Navigate(QString());
    if (!userDataFolder.isEmpty()) {
        QDir().mkpath(userDataFolder);
        if (QFileInfo(userDataFolder).isDir()) box.SetUserDataFolder(userDataFolder);
    }
    if (!userAgent.isEmpty()) box.SetUserAgent(userAgent);
    box.SetProxyText(proxy);
    box.CreateInContainerPixels(parent, place, kRecreatedBoxId);
}

QString RunBrowserScriptText(rg_EdgeLiuLanKuang& box, const QString& script) {
    if (!box.HasWindow() || BrowserBusy != 0) return {};
    QString text = box.RunScript(script, kScriptWaitMs);
    UnescapeScriptText(text);
    // Drops the quotes around a JSON string; other results lose their ends all the same.
    if (text.size() > 1) text = text.mid(1, text.size() - 2);
    return text;
}

void BringWindowToFront(CFormWindow& form) {
    if (!form.IsVisible()) return;
    if (form.IsMinimized()) form.ShowNormal();
    // Raising the window stacks it above the others without activating it and without
    // touching its always-on-top setting. (Toggling the stay-on-top flag, the other way to
    // get there, makes Qt re-create the native window, which shows and activates it.)
    if (QWidget* w = form.Widget()) w->raise();
    PumpPendingMessages();
}
