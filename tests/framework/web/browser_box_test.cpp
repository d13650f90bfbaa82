// Browser box tests against a page served on loopback.
// Environment: the engine runs headless under QT_QPA_PLATFORM=offscreen; as root it needs
// QTWEBENGINE_DISABLE_SANDBOX=1 (CTest sets both, and QTWEBENGINE_CHROMIUM_FLAGS
// "--disable-gpu --no-sandbox"). Run by hand: export those three, then the binary.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/base/program_folder.h"
#include "framework/gui/form.h"
#include "framework/web/browser_box.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

using testsupport::WaitUntil;

namespace {
// Shared bound for every wait on the engine or the page server.
constexpr int kLimitMs = 60000; // generous: two slow cores may start the engine slowly

// A loopback httplib server on a free port, serving three kinds of page from its own thread. Every
// requested path is logged under a mutex, because handlers run on server threads while tests read
// the log.
class PageServer {
public:
    PageServer() {
        server_.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            Log(req.path);
            // The cookie reaches the page three ways: a plain header, an HttpOnly header that
            // scripts cannot see, and a cookie set by the page's script.
            res.set_header("Set-Cookie", "hdr=h1; Path=/");
            res.set_header("Set-Cookie", "secret=s2; Path=/; HttpOnly");
            res.set_content("<html><head><title>start</title></head><body>"
                            "<script>document.cookie = 'js=j3; path=/';</script>page</body></html>",
                            "text/html");
        });
        // Plain text, a link and an image, one above the other, 100 pixels each.
        server_.Get("/menu", [this](const httplib::Request& req, httplib::Response& res) {
            Log(req.path);
            res.set_content(
                "<html><head><title>menu</title></head><body style='margin:0'>"
                "<p style='margin:0;height:100px'>plain words</p>"
                "<a href='/other' style='display:block;height:100px'>a link</a>"
                "<img style='display:block;width:100px;height:100px' src='data:image/png;base64,"
                "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAA"
                "BJRU5ErkJggg=='>"
                "</body></html>",
                "text/html");
        });
        // Registered last, so "/" and "/menu" are matched by their own handlers first. Every other
        // path gets the page titled "other".
        server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            Log(req.path);
            res.set_content("<html><head><title>other</title></head><body>x</body></html>",
                            "text/html");
        });
        // Bound before listening, so port_ is known before any test builds an address. The
        // constructor then waits until the server runs, so a navigation cannot race its start.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        WaitUntil([this] { return server_.is_running(); }, kLimitMs);
    }
    // stop makes listen_after_bind return, so the join does not block.
    ~PageServer() {
        server_.stop();
        thread_.join();
    }
    QString Url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
    }
    int Port() const { return port_; }
    bool Requested(const std::string& path) {
        std::lock_guard lock(mutex_);
        return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
    }

private:
    void Log(const std::string& p) {
        std::lock_guard lock(mutex_);
        paths_.push_back(p);
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> paths_;
};

// A form whose only child is the box, 400 by 300 pixels at the origin. The menu test's clicks at y
// 50, 150 and 250 all fall inside it.
class BrowserForm : public CFormWindow {
public:
    rg_EdgeLiuLanKuang box;

protected:
    void CreateChildren() override { box.CreateInContainer(*this, 0, 0, 400, 300, 101); }
};

class BrowserBoxTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary program folder, cleared again in TearDown. The members are
    // built in declaration order, folder, server, form, and destroyed in reverse, so the form goes
    // before the server and the folder.
    void SetUp() override {
        SetProgramFolderForTesting(dir_.Path());
        ASSERT_TRUE(form_.Create());
        form_.ShowForm();
        ASSERT_TRUE(form_.box.IsReady());
    }
    void TearDown() override { SetProgramFolderForTesting(QString()); }
    // Only a finished load reported as ok sets loaded. The handler is unbound afterwards, because
    // it refers to a local that is gone once this function returns.
    bool LoadAndWait(const QString& url) {
        bool loaded = false;
        form_.box.LoadFinished.Bind([&](CWinControl*, bool ok) { return loaded = ok, 0; });
        form_.box.Navigate(url);
        const bool ok = WaitUntil([&] { return loaded; }, kLimitMs);
        form_.box.LoadFinished.Unbind();
        return ok;
    }

    testsupport::TempDir dir_;
    PageServer server_;
    BrowserForm form_;
};
} // namespace

// The cases fix the rules of CookieTextForUrl. A path matches itself and anything below it, so
// "/ajax" matches "/ajax/x" but not "/ajaxy". Secure cookies go only over https, expired cookies
// are left out, and schemes other than http and https get nothing. Matching is by host, never by
// text elsewhere in the address. The cookie with the longer path comes first.
TEST(BrowserCookies, MatchDomainPathAndSecureFlag) {
    auto cookie = [](const char* name, const char* domain, const char* path, bool secure = false) {
        QNetworkCookie c(name, "v");
        c.setDomain(QString::fromLatin1(domain));
        c.setPath(QString::fromLatin1(path));
        c.setSecure(secure);
        return c;
    };
    QNetworkCookie expired = cookie("old", "weibo.com", "/");
    expired.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(-1));
    const QList<QNetworkCookie> jar{
        cookie("a", ".weibo.com", "/"), cookie("b", "weibo.com", "/ajax"),
        cookie("s", ".weibo.com", "/", true), cookie("h", "passport.weibo.com", "/"), expired};
    struct Case {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://weibo.com/ajax/x", "b=v; a=v; s=v"},
        {"http://weibo.com/ajax", "b=v; a=v"},
        {"http://weibo.com/ajaxy", "a=v"},
        {"https://passport.weibo.com/", "a=v; s=v; h=v"},
        {"https://notweibo.com/", ""},
        {"https://evil.com/weibo.com", ""},
        {"ftp://weibo.com/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CookieTextForUrl(jar, QUrl(QString::fromLatin1(c.url))),
                  QString::fromLatin1(c.expected))
            << c.url;
}

TEST_F(BrowserBoxTest, CookiesOfThePageComeBackForItsHostOnly) {
    ASSERT_TRUE(LoadAndWait(server_.Url("/")));
    const QString uri = server_.Url("/");
    QString text;
    // Cookies arrive asynchronously, so the query is repeated until all three are present, the
    // HttpOnly one included.
    ASSERT_TRUE(WaitUntil(
        [&] {
            text = form_.box.CookiesFor(uri, 10);
            return text.contains(QLatin1String("js=j3")) &&
                   text.contains(QLatin1String("secret=s2")) &&
                   text.contains(QLatin1String("hdr=h1"));
        },
        kLimitMs))
        << text.toStdString();
    EXPECT_EQ(form_.box.CookiesFor(QString(), 10), text) << "empty: the current page";
    // Same loopback server and port, but the host is named differently, so none of the page's
    // cookies match.
    EXPECT_TRUE(form_.box.CookiesFor(QStringLiteral("http://localhost:%1/").arg(server_.Port()), 10)
                    .isEmpty());
    EXPECT_TRUE(form_.box.CookiesFor(QStringLiteral("https://weibo.com/"), 10).isEmpty());

    form_.box.DeleteAllCookies();
    EXPECT_TRUE(form_.box.CookiesFor(uri, 10).isEmpty());
}

// RunScript returns the result as compact JSON text, with non-ASCII characters kept unescaped.
// null and undefined give an empty string.
TEST_F(BrowserBoxTest, ScriptResultsComeBackAsJsonText) {
    ASSERT_TRUE(LoadAndWait(server_.Url("/")));
    struct Case {
        const char* script;
        const char* json;
    } cases[] = {
        {"1 + 2", "3"},
        {"'a\"b' + String.fromCharCode(0x56fd)", "\"a\\\"b国\""},
        {"({x: [1, true, 'y']})", "{\"x\":[1,true,\"y\"]}"},
        {"document.title", "\"start\""},
        {"null", ""},
        {"undefined", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form_.box.RunScript(QString::fromUtf8(c.script), kLimitMs),
                  QString::fromUtf8(c.json))
            << c.script;
}

TEST_F(BrowserBoxTest, NewWindowsAreRefused) {
    ASSERT_TRUE(LoadAndWait(server_.Url("/")));
    QString asked;
    // Returning 1 from the handler answers the request; the check below shows the popup address
    // was never loaded.
    form_.box.NewWindowRequested.Bind([&](CWinControl*, QString url) { return asked = url, 1; });
    form_.box.RunScript(QStringLiteral("window.open('/popup'); 0"), kLimitMs);
    ASSERT_TRUE(WaitUntil([&] { return !asked.isEmpty(); }, kLimitMs));
    EXPECT_TRUE(asked.endsWith(QLatin1String("/popup"))) << asked.toStdString();
    // A later load of the box itself shows that the popup's address was never fetched.
    ASSERT_TRUE(LoadAndWait(server_.Url("/after")));
    EXPECT_TRUE(server_.Requested("/after"));
    EXPECT_FALSE(server_.Requested("/popup"));
    EXPECT_TRUE(form_.box.CurrentUrl().endsWith(QLatin1String("/after")));
}

TEST_F(BrowserBoxTest, KeepsTheStartAddressAcrossANewBrowser) {
    rg_EdgeLiuLanKuang unborn; // no window: the address is only kept
    unborn.Navigate(QStringLiteral("example.test/x"));
    EXPECT_EQ(unborn.StartAddress(), QStringLiteral("http://example.test/x"));
    unborn.Navigate(QString());
    EXPECT_TRUE(unborn.StartAddress().isEmpty());
    EXPECT_TRUE(unborn.RunScript(QStringLiteral("1")).isEmpty());

    form_.box.Navigate(server_.Url("/kept"));
    ASSERT_TRUE(WaitUntil([&] { return server_.Requested("/kept"); }, kLimitMs));
    QString title;
    form_.box.TitleChanged.Bind([&](CWinControl*, QString t) { return title = t, 0; });
    // Recreating the environment loads the kept address again, and the catch-all handler's title
    // "other" shows that it arrived.
    form_.box.RecreateEnvironment();
    ASSERT_TRUE(WaitUntil([&] { return title == QLatin1String("other"); }, kLimitMs));
    EXPECT_FALSE(form_.box.UserAgent().isEmpty());
    EXPECT_TRUE(IsBrowserEngineUsable());
}

TEST_F(BrowserBoxTest, EnginesOwnPagesSpeakChinese) {
    QString unreachable;
    {
        // Its port closes when it goes out of scope, so loading the address fails and the engine
        // shows its own error page.
        PageServer gone; // its port is closed once it has gone
        unreachable = gone.Url("/login");
    }
    bool finished = false;
    form_.box.LoadFinished.Bind([&](CWinControl*, bool) { return finished = true, 0; });
    form_.box.Navigate(unreachable);
    ASSERT_TRUE(WaitUntil([&] { return finished; }, kLimitMs));
    form_.box.LoadFinished.Unbind();
    // The engine's error page for the address, in the program's language.
    QString text;
    ASSERT_TRUE(WaitUntil(
        [&] {
            text = form_.box.RunScript(QStringLiteral("document.body && document.body.innerText"),
                                       kLimitMs);
            // The page may appear after the load is reported, so its text is polled until it holds
            // the expected Chinese phrase.
            return text.contains(QStringLiteral("无法访问"));
        },
        kLimitMs))
        << text.toStdString();
    ASSERT_TRUE(LoadAndWait(server_.Url("/")));
    EXPECT_EQ(form_.box.RunScript(QStringLiteral("navigator.language"), kLimitMs),
              QStringLiteral("\"zh-CN\""));
}

// A right-click in the page shows the engine's menu in the program's language, holding only
// items that act here: no saving, source view, new window or download, no dangling separator.
TEST_F(BrowserBoxTest, PageMenuSpeaksChineseAndHoldsOnlyWorkingItems) {
    ASSERT_TRUE(LoadAndWait(server_.Url("/menu")));
    QWebEngineView* view = form_.box.View();
    ASSERT_NE(view, nullptr);
    QWebEnginePage* page = view->page();
    const QWebEnginePage::WebAction dead[] = {
        QWebEnginePage::SavePage,           QWebEnginePage::ViewSource,
        QWebEnginePage::OpenLinkInNewTab,   QWebEnginePage::OpenLinkInNewWindow,
        QWebEnginePage::DownloadLinkToDisk, QWebEnginePage::DownloadImageToDisk,
        QWebEnginePage::InspectElement,
    };
    // Matches only texts that hold at least one Han character and no Latin letter.
    const QRegularExpression chinese(QStringLiteral("^[^A-Za-z]*\\p{Han}[^A-Za-z]*$"));
    struct Case {
        const char* what;
        QPoint at;
        QWebEnginePage::WebAction expected; // one item the menu must still hold
    } cases[] = {
        {"plain text", QPoint(50, 50), QWebEnginePage::Reload},
        {"link", QPoint(50, 150), QWebEnginePage::CopyLinkToClipboard},
        {"image", QPoint(50, 250), QWebEnginePage::CopyImageToClipboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The view receives mouse input through its focus proxy when it has one.
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QMenu* menu = nullptr;
        // The page may not take input at once after loading: click again until a menu shows.
        ASSERT_TRUE(WaitUntil(
            [&] {
                QTest::mouseClick(target, Qt::RightButton, {}, c.at);
                // Each outer attempt clicks once and then waits up to 2 s for a popup menu before
                // clicking again.
                return WaitUntil(
                    [&] {
                        return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
                    },
                    2000);
            },
            kLimitMs));
        const QList<QAction*> items = menu->actions();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_FALSE(items.first()->isSeparator());
        EXPECT_FALSE(items.last()->isSeparator());
        // No two separators may be adjacent; together with the first and last checks above, no
        // separator dangles.
        for (int i = 1; i < items.size(); ++i)
            EXPECT_FALSE(items[i]->isSeparator() && items[i - 1]->isSeparator()) << i;
        for (QAction* a : items) {
            if (a->isSeparator()) continue;
            EXPECT_TRUE(chinese.match(a->text()).hasMatch()) << a->text().toStdString();
        }
        for (QWebEnginePage::WebAction d : dead)
            EXPECT_FALSE(items.contains(page->action(d))) << page->action(d)->text().toStdString();
        EXPECT_TRUE(items.contains(page->action(c.expected)));
        menu->close();
        // Waiting until the popup is gone ensures the next case does not pick up this menu.
        ASSERT_TRUE(WaitUntil([] { return !QApplication::activePopupWidget(); }, kLimitMs));
    }
}

TEST(BrowserBoxWait, ABoxDestroyedByAHandlerDuringItsWaitEndsTheWaitAtOnce) {
    testsupport::TempDir dir;
    SetProgramFolderForTesting(dir.Path());
    auto form = std::make_unique<BrowserForm>();
    ASSERT_TRUE(form->Create());
    form->ShowForm();
    ASSERT_TRUE(form->box.IsReady());
    // A handler run by the wait's first pass destroys the box and queues one more event:
    // a wait that went on pumping for a box that is gone would run it before returning.
    bool waiting = false, ranInsideTheWait = false;
    // This first queued handler destroys the form and queues a second one. The second handler
    // records whether it ran while CookiesFor was still waiting.
    QTimer::singleShot(0, [&] {
        form.reset();
        QTimer::singleShot(0, [&] { ranInsideTheWait = waiting; });
    });
    // The reference is taken before the event loop runs, while the box still exists.
    rg_EdgeLiuLanKuang& box = form->box;
    waiting = true;
    // No page yet, so no cookie comes: only the box's going can end the wait early.
    const QString text = box.CookiesFor(QStringLiteral("http://localhost/"), 5000);
    waiting = false;
    EXPECT_EQ(form, nullptr);
    EXPECT_TRUE(text.isEmpty());
    // The second handler did not run inside the wait, so the wait returned as soon as its box was
    // destroyed.
    EXPECT_FALSE(ranInsideTheWait);
    SetProgramFolderForTesting(QString());
}
