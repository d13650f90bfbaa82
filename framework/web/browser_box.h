#pragma once
#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>
#include <memory>

#include "framework/base/alive_guard.h"
#include "framework/gui/control.h"

class QWebEngineView;
class QWebEngineProfile;
class BrowserPage;
struct BrowserProfileEntry;

// The cookies of a URI as one text, "name=value; name=value", from a list of cookies:
// domain (host-only or the domain and its sub-domains), path and secure flag matched,
// expired ones left out, longer paths first. HttpOnly cookies are included.
QString CookieTextForUrl(const QList<QNetworkCookie>& cookies, const QUrl& url,
                         const QDateTime& now = QDateTime::currentDateTimeUtc());

// Whether the browser engine can start here (its helper process is installed).
bool IsBrowserEngineUsable();
// Tells the desktop services (the runtime check of the program) to ask the above.
void InstallBrowserUsableCheck();

// The browser box: a browser on a persistent, named profile kept in a folder of its own
// (by default "BrowserData" in the program's folder). The box remembers the address it was
// last sent to and opens it whenever a new browser of it starts.
class rg_EdgeLiuLanKuang : public CWinControl {
public:
    rg_EdgeLiuLanKuang();
    ~rg_EdgeLiuLanKuang() override;

    // Keeps the address as the start address and opens it when the browser exists. A text
    // without ":" gets "http://" in front; an empty text only clears the kept address.
    void Navigate(const QString& address);
    QString StartAddress() const { return startAddress_; }
    void Reload();
    QString CurrentUrl() const;
    // The browser exists and can take commands.
    bool IsReady() const;

    // The user agent of the profile; empty until the browser is ready.
    QString UserAgent() const;
    void SetUserAgent(const QString& agent);

    // The cookies for a URI (empty: the current page's address), as "name=value; ...".
    // Pumps for at most waitMs while the engine still reports cookies.
    QString CookiesFor(const QString& uri, int waitMs = 500);
    // Deletes every cookie of the profile.
    void DeleteAllCookies();

    // Runs a script in the page and returns its result as JSON text, waiting at most waitMs
    // while pumping; empty on time-out, failure or a null/undefined result.
    QString RunScript(const QString& script, int waitMs = 500);

    // Settings the next browser of the box is created with.
    void SetProxyText(const QString& proxy) { proxy_ = proxy; }
    void SetUserDataFolder(const QString& folder) { userDataFolder_ = folder; }
    QString UserDataFolder() const;
    // Ends the current browser and starts a new one in the same window.
    void RecreateEnvironment();

    EventBinding<CWinControl*, QString> UrlChanged, TitleChanged;
    EventBinding<CWinControl*, bool> LoadFinished;
    // A page asked for a new window (the address asked for). No window ever opens; an
    // answer of 1 or more marks the request handled.
    EventBinding<CWinControl*, QString> NewWindowRequested;

    QWebEngineView* View() const;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    void OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    friend class BrowserPage;
    void StartBrowser();
    void EndBrowser();

    std::shared_ptr<BrowserProfileEntry> profile_;
    BrowserPage* page_ = nullptr;
    QString startAddress_, proxy_, userDataFolder_, userAgent_;
    CAliveGuard alive_;
};
