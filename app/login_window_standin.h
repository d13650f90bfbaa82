#pragma once
// The login window as the main window uses it. When the real login window is in the tree
// it is used; otherwise the marked stand-in below keeps the main window building.
#if __has_include("app/login_window.h")
#include "app/login_window.h"
#else
#include <QString>

#include "framework/gui/form.h"

// ---------------------------------------------------------------------------------------
// STAND-IN for the login window (written in parallel on another branch): the operations
// the main window calls, answering as a login window closed before its page was ready
// (no cookies, no page HTML). Replaced by app/login_window.h when that lands.
// login window
class rg_VelmarYanZhengChuangKouLei : public CFormWindow {
public:
    int32_t ClearCookiesOnNavigate = 0;
    QString CaptionPrefix;
    int32_t DelayInterval1 = 0, DelayInterval2 = 0;

    // Shows the login page and waits until the user closes the window; the cookie text.
    QString OpenAndWait(const QString& url, const QString& userAgent, const QString& proxy,
                        QString& pageHtml, const QString& title) {
        pageHtml.clear();
        return HarvestedCookies;
    }
    // Harvests at once when a caller waits; always the last harvested cookie text.
    QString HarvestNow() { return HarvestedCookies; }

    QString HarvestedCookies;
};
// ---------------------------------------------------------------------------------------
#endif
