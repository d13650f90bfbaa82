#include "framework/web/browser_box.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLibraryInfo>
#include <QMenu>
#include <QNetworkProxy>
#include <QWebEngineCookieStore>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <map>

#include "framework/base/program_folder.h"
#include "framework/base/pump.h"
#include "framework/gui/gui_services.h"

// ---- cookie matching

namespace {
bool DomainMatches(const QString& cookieDomain, const QString& host) {
    if (cookieDomain.isEmpty()) return false;
    if (cookieDomain.startsWith(QLatin1Char('.'))) {
        const QString bare = cookieDomain.mid(1);
        return host.compare(bare, Qt::CaseInsensitive) == 0 ||
               host.endsWith(cookieDomain, Qt::CaseInsensitive);
    }
    return host.compare(cookieDomain, Qt::CaseInsensitive) == 0; // host-only
}

bool PathMatches(QString cookiePath, const QString& requestPath) {
    if (cookiePath.isEmpty()) cookiePath = QStringLiteral("/");
    const QString path = requestPath.isEmpty() ? QStringLiteral("/") : requestPath;
    if (path == cookiePath) return true;
    if (!path.startsWith(cookiePath)) return false;
    return cookiePath.endsWith(QLatin1Char('/')) || path.at(cookiePath.size()) == QLatin1Char('/');
}
} // namespace

QString CookieTextForUrl(const QList<QNetworkCookie>& cookies, const QUrl& url,
                         const QDateTime& now) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
    const QString host = url.host();
    std::vector<const QNetworkCookie*> hits;
    for (const QNetworkCookie& c : cookies) {
        if (!DomainMatches(c.domain(), host) || !PathMatches(c.path(), url.path())) continue;
        if (c.isSecure() && scheme != QLatin1String("https")) continue;
        if (!c.isSessionCookie() && c.expirationDate() <= now) continue;
        hits.push_back(&c);
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const QNetworkCookie* a, const QNetworkCookie* b) {
                         return a->path().size() > b->path().size();
                     });
    QString text;
    for (const QNetworkCookie* c : hits) {
        if (!text.isEmpty()) text += QLatin1String("; ");
        text += QString::fromUtf8(c->name()) + QLatin1Char('=') + QString::fromUtf8(c->value());
    }
    return text;
}

// ---- profiles: one per data folder, with our own jar kept from the store's signals

struct BrowserProfileEntry {
    QWebEngineProfile* profile = nullptr;
    QList<QNetworkCookie> jar;

    void Add(const QNetworkCookie& c) {
        Remove(c);
        jar.push_back(c);
    }
    void Remove(const QNetworkCookie& c) {
        jar.removeIf([&](const QNetworkCookie& k) { return k.hasSameIdentifier(c); });
    }
};

namespace {
std::map<QString, std::shared_ptr<BrowserProfileEntry>>& Profiles() {
    static std::map<QString, std::shared_ptr<BrowserProfileEntry>> profiles;
    return profiles;
}

// A path under which no folder can be made (see MakeNamedProfile).
constexpr char kNoFolder[] = "/dev/null";
QtMessageHandler g_previousHandler = nullptr;

void DropNoFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String(kNoFolder) + QLatin1Char('/'))) return;
    g_previousHandler(type, context, text);
}

// A named profile. The engine opens a named profile's preference file ("user_prefs.json") in
// its default folder ($XDG_DATA_HOME/<program>/QtWebEngine/<name>) while the profile is
// made, before any folder of ours can be given, and writes it there when the folder is
// set. So while the profile is made, the default folder lies where no folder can be made:
// the engine keeps those first preferences in memory and says so (a warning dropped here),
// and every file of the profile goes to the folders set next.
QWebEngineProfile* MakeNamedProfile(const QString& name) {
    // The engine's threads read the environment without Qt's lock: the variable must exist
    // before they start, so that it is only ever replaced in place, never the table grown.
    // Its default value means the same as its absence.
    static const bool present = [] {
        if (!qEnvironmentVariableIsSet("XDG_DATA_HOME"))
            qputenv("XDG_DATA_HOME",
                    QFile::encodeName(QDir::homePath() + QStringLiteral("/.local/share")));
        return true;
    }();
    (void)present;
    // Start the engine first (its default profile keeps nothing on disk), so its helper
    // processes take the real environment.
    QWebEngineProfile::defaultProfile();
    const QByteArray current = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", kNoFolder);
    g_previousHandler = qInstallMessageHandler(&DropNoFolderWarning);
    auto* profile = new QWebEngineProfile(name, QCoreApplication::instance());
    qInstallMessageHandler(g_previousHandler);
    qputenv("XDG_DATA_HOME", current);
    return profile;
}

// Profiles live until the application ends (pages must never outlive their profile).
std::shared_ptr<BrowserProfileEntry> ProfileFor(const QString& folder) {
    const QString key = QDir::cleanPath(QDir(folder).absolutePath());
    auto& slot = Profiles()[key];
    if (slot) return slot;
    QDir().mkpath(key);
    auto entry = std::make_shared<BrowserProfileEntry>();
    // A named, persistent profile: cookies and storage live in the folder.
    const QString name = Profiles().size() == 1
                             ? QStringLiteral("Velmar")
                             : QStringLiteral("Velmar-%1").arg(Profiles().size());
    entry->profile = MakeNamedProfile(name);
    entry->profile->setPersistentStoragePath(key + QStringLiteral("/storage"));
    entry->profile->setCachePath(key + QStringLiteral("/cache"));
    entry->profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh"));
    QWebEngineCookieStore* store = entry->profile->cookieStore();
    BrowserProfileEntry* raw = entry.get();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, entry->profile,
                     [raw](const QNetworkCookie& c) { raw->Add(c); });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, entry->profile,
                     [raw](const QNetworkCookie& c) { raw->Remove(c); });
    store->loadAllCookies();
    slot = entry;
    return entry;
}

// The engine's proxy follows the application proxy; "host:port" or "scheme://host:port".
void ApplyProxy(const QString& text) {
    if (text.isEmpty()) {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        return;
    }
    QUrl url = QUrl::fromUserInput(
        text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
    const bool socks = url.scheme().startsWith(QLatin1String("socks"));
    QNetworkProxy proxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, url.host(),
                        quint16(url.port(socks ? 1080 : 80)));
    QNetworkProxy::setApplicationProxy(proxy);
}

QString ToJsonText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("null");
    const QJsonArray wrap{QJsonValue::fromVariant(v)};
    QByteArray json = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}
} // namespace

// The page: refuses every new window, telling the box first.
class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(rg_EdgeLiuLanKuang* box, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), box_(box) {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& r) {
                    if (box_) box_->NewWindowRequested.Raise(box_, r.requestedUrl().toString());
                });
    }
    void Detach() { box_ = nullptr; }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    rg_EdgeLiuLanKuang* box_;
};

namespace {
// The engine's page menu without the items that would do nothing here: the browser opens no
// other window and takes no download, and it has neither a source view nor an inspector.
void DropDeadMenuItems(QMenu& menu, QWebEnginePage& page) {
    static const QWebEnginePage::WebAction dead[] = {
        QWebEnginePage::SavePage,
        QWebEnginePage::ViewSource,
        QWebEnginePage::OpenLinkInNewTab,
        QWebEnginePage::OpenLinkInNewWindow,
        QWebEnginePage::DownloadLinkToDisk,
        QWebEnginePage::DownloadImageToDisk,
        QWebEnginePage::DownloadMediaToDisk,
        QWebEnginePage::InspectElement,
    };
    for (QWebEnginePage::WebAction action : dead)
        menu.removeAction(page.action(action)); // the page keeps its own actions
    // Separators only between items: none first, last or next to another.
    QAction* previous = nullptr;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() && (!previous || previous->isSeparator())) {
            menu.removeAction(a);
            delete a;
            continue;
        }
        previous = a;
    }
    if (previous && previous->isSeparator()) {
        menu.removeAction(previous);
        delete previous;
    }
}

class BrowserView : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createStandardContextMenu(); // deletes itself when closed
        if (page()) DropDeadMenuItems(*menu, *page());
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->popup(event->globalPos());
    }
};
} // namespace

bool IsBrowserEngineUsable() {
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                 QStringLiteral("/QtWebEngineProcess");
    const QFileInfo info(helper);
    return info.isFile() && info.isExecutable();
}

void InstallBrowserUsableCheck() {
    SetBrowserUsableCheck(&IsBrowserEngineUsable);
}

// ---- the box

rg_EdgeLiuLanKuang::rg_EdgeLiuLanKuang() = default;

rg_EdgeLiuLanKuang::~rg_EdgeLiuLanKuang() {
    EndBrowser();
    DestroyWindow();
}

QString rg_EdgeLiuLanKuang::UserDataFolder() const {
    return userDataFolder_.isEmpty() ? ProgramFolder() + QStringLiteral("BrowserData")
                                     : userDataFolder_;
}

QWidget* rg_EdgeLiuLanKuang::MakeWidget(QWidget* parent) {
    return new BrowserView(parent);
}

QWebEngineView* rg_EdgeLiuLanKuang::View() const {
    return static_cast<QWebEngineView*>(Widget());
}

void rg_EdgeLiuLanKuang::OnWindowCreated() {
    StartBrowser();
}

void rg_EdgeLiuLanKuang::OnWindowDestroyed() {
    EndBrowser();
}

void rg_EdgeLiuLanKuang::StartBrowser() {
    if (!View()) return;
    EndBrowser();
    ApplyProxy(proxy_);
    profile_ = ProfileFor(UserDataFolder());
    if (!userAgent_.isEmpty()) profile_->profile->setHttpUserAgent(userAgent_);
    page_ = new BrowserPage(this, profile_->profile, View());
    QObject::connect(page_, &QWebEnginePage::urlChanged, View(),
                     [this](const QUrl& u) { UrlChanged.Raise(this, u.toString()); });
    QObject::connect(page_, &QWebEnginePage::titleChanged, View(),
                     [this](const QString& t) { TitleChanged.Raise(this, t); });
    QObject::connect(page_, &QWebEnginePage::loadFinished, View(),
                     [this](bool ok) { LoadFinished.Raise(this, ok); });
    View()->setPage(page_);
    if (!startAddress_.isEmpty()) page_->load(QUrl(startAddress_));
}

void rg_EdgeLiuLanKuang::EndBrowser() {
    if (page_) {
        page_->Detach();
        QObject::disconnect(page_, nullptr, nullptr, nullptr);
        // DestroyWindow lets go of the window before it calls here, so reach the view
        // through the page's parent: a view left holding a deleted page crashes in its
        // destructor. (A view already being destroyed is no longer a QWebEngineView.)
        auto* view = qobject_cast<QWebEngineView*>(page_->parent());
        if (view && view->page() == page_) view->setPage(nullptr);
        delete page_; // before its profile
        page_ = nullptr;
    }
    profile_.reset();
}

void rg_EdgeLiuLanKuang::RecreateEnvironment() {
    if (HasWindow()) StartBrowser();
}

bool rg_EdgeLiuLanKuang::IsReady() const {
    return page_ != nullptr;
}

void rg_EdgeLiuLanKuang::Navigate(const QString& address) {
    if (address.isEmpty()) {
        startAddress_.clear();
        return;
    }
    startAddress_ =
        address.contains(QLatin1Char(':')) ? address : QStringLiteral("http://") + address;
    if (page_) page_->load(QUrl(startAddress_));
}

void rg_EdgeLiuLanKuang::Reload() {
    if (page_) page_->triggerAction(QWebEnginePage::Reload);
}

QString rg_EdgeLiuLanKuang::CurrentUrl() const {
    return page_ ? page_->url().toString() : QString();
}

QString rg_EdgeLiuLanKuang::UserAgent() const {
    return profile_ && page_ ? profile_->profile->httpUserAgent() : QString();
}

void rg_EdgeLiuLanKuang::SetUserAgent(const QString& agent) {
    userAgent_ = agent;
    if (profile_ && !agent.isEmpty()) profile_->profile->setHttpUserAgent(agent);
}

QString rg_EdgeLiuLanKuang::CookiesFor(const QString& uri, int waitMs) {
    if (!profile_) return {};
    const QUrl url = uri.isEmpty() ? (page_ ? page_->url() : QUrl()) : QUrl(uri);
    // Cookie reports come from the engine's own thread: take what arrives in the wait.
    QString text = CookieTextForUrl(profile_->jar, url);
    if (text.isEmpty()) {
        const CAliveWatch alive = alive_.Watch();
        const NestedWaitEnd end = RunNestedWait(
            [&] { return profile_ && !CookieTextForUrl(profile_->jar, url).isEmpty(); }, &alive,
            std::max(0, waitMs));
        if (end == NestedWaitEnd::OwnerGone) return {};
        if (profile_) text = CookieTextForUrl(profile_->jar, url);
    }
    return text;
}

void rg_EdgeLiuLanKuang::DeleteAllCookies() {
    if (!profile_) return;
    profile_->profile->cookieStore()->deleteAllCookies();
    profile_->jar.clear();
}

QString rg_EdgeLiuLanKuang::RunScript(const QString& script, int waitMs) {
    if (!page_) return {};
    struct Result {
        bool done = false;
        QString json;
    };
    auto result = std::make_shared<Result>();
    page_->runJavaScript(script, [result](const QVariant& v) {
        result->json = ToJsonText(v);
        result->done = true;
    });
    const CAliveWatch alive = alive_.Watch();
    const NestedWaitEnd end =
        RunNestedWait([&] { return result->done; }, &alive, std::max(0, waitMs));
    if (end == NestedWaitEnd::OwnerGone) return {};
    if (!result->done || result->json == QLatin1String("null")) return {};
    return result->json;
}
