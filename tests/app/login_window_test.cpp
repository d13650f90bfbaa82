// The login window with its browser against the fake service's login page. The engine runs
// under QT_QPA_PLATFORM=offscreen with QTWEBENGINE_DISABLE_SANDBOX=1 (CTest sets both).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <optional>

#include "app/browser_helpers.h"
#include "app/login_window.h"
#include "framework/base/program_folder.h"
#include "framework/base/pump.h"
#include "framework/gui/form.h"
#include "framework/gui/gui_app.h"
#include "framework/gui/key_state_lookup.h"
#include "framework/gui/keys.h"
#include "support/fake_service.h"
#include "support/gui_xdotool.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

using testsupport::FakeReply;
using testsupport::WaitUntil;

namespace {
constexpr int kLimitMs = 60000; // generous: the engine starts slowly on two cores
const QString kTitle = QStringLiteral("登录微博后关闭窗口！");

// Runs check every 20 ms (inside whatever wait is running) until it answers true once.
class Poller {
public:
    explicit Poller(std::function<bool()> check) : check_(std::move(check)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (busy_) return; // the check may pump; no re-entry
            busy_ = true;
            if (check_()) timer_.stop();
            busy_ = false;
        });
        timer_.start(20);
    }

private:
    QTimer timer_;
    std::function<bool()> check_;
    bool busy_ = false;
};

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name_, QFile::encodeName(value));
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Every file and folder under a folder, relative to it.
QStringList EverythingUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next().mid(folder.size());
    return found;
}

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolderForTesting(dir_.Path());
        // The page sets one cookie in its reply and one from a script, then names itself.
        service_.Reply("/login.php",
                       FakeReply::Html("<html><head><title>start</title></head><body>login"
                                       "<script>document.cookie = 'SUBP=js1; path=/';"
                                       "document.title = 'Sign in';</script></body></html>")
                           .With("Set-Cookie", "SUB=tok42; Path=/; HttpOnly"));
        service_.Reply("/other", FakeReply::Html("<html><head><title>o</title></head></html>"));
    }
    void TearDown() override {
        SetKeyStateQuery(nullptr);
        SetProgramFolderForTesting(QString());
    }
    QString LoginUrl() const { return service_.UrlFor(QStringLiteral("/login.php")); }
    // True once the browser holds both cookies of the login page.
    bool PageCookiesArrived() {
        const QString c = login_.BrowserBox.CookiesFor(QString(), 0);
        return c.contains(QLatin1String("SUB=tok42")) && c.contains(QLatin1String("SUBP=js1")) &&
               login_.Title().contains(QLatin1String("Sign in"));
    }

    testsupport::TempDir dir_;
    testsupport::FakeService service_;
    rg_VelmarYanZhengChuangKouLei login_;
};
} // namespace

TEST_F(LoginWindowTest, CookiesThePageSetsAreHarvestedOnClose) {
    bool closed = false;
    Poller closer([&] {
        if (!PageCookiesArrived()) return false;
        closed = login_.Close(); // refused: the window hides instead
        return true;
    });
    QString html;
    const QString cookies = login_.OpenAndWait(LoginUrl(), QString(), QString(), &html, kTitle);

    EXPECT_FALSE(closed);
    EXPECT_TRUE(cookies.contains(QLatin1String("SUB=tok42"))) << cookies.toStdString();
    EXPECT_TRUE(cookies.contains(QLatin1String("SUBP=js1"))) << cookies.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("<body>login"))) << html.toStdString();
    EXPECT_EQ(login_.Title(), kTitle + QStringLiteral("【 Sign in】"));
    EXPECT_TRUE(login_.HasWindow());
    EXPECT_FALSE(login_.IsVisible());
    EXPECT_EQ(login_.OpenState, rg_VelmarYanZhengChuangKouLei::Harvested);
    EXPECT_EQ(login_.AddressEdit.Text(), LoginUrl());
    // Nothing of the harvest stays behind in the window.
    EXPECT_EQ(login_.HarvestedCookies, QString());
    EXPECT_EQ(login_.HarvestedHtml, QString());
    EXPECT_EQ(login_.HarvestNow(), QString());
}

TEST_F(LoginWindowTest, ClosingBeforeThePageIsReadyGivesEmptyCookies) {
    QTimer::singleShot(0, [&] { login_.Close(); }); // before the first ready poll
    QString html = QStringLiteral("stale");
    const QString cookies = login_.OpenAndWait(LoginUrl(), QString(), QString(), &html, kTitle);
    EXPECT_EQ(cookies, QString());
    EXPECT_EQ(html, QString());
    EXPECT_FALSE(login_.IsVisible());

    // The ready poll still navigates, now while the window is hidden, so the next showing
    // re-navigates and comes to the front.
    ASSERT_TRUE(WaitUntil([&] { return login_.FrontPending == 1; }, kLimitMs));
    ASSERT_TRUE(
        WaitUntil([&] { return service_.CountTo(QStringLiteral("/login.php")) >= 1; }, kLimitMs));
    EXPECT_EQ(BrowserBusy, 0);

    // The next showing posts the front message: the browser is busy while it re-navigates
    // and waits, then free again.
    bool sawBusy = false;
    Poller closer([&] {
        if (BrowserBusy == 1) sawBusy = true;
        if (!sawBusy || BrowserBusy != 0 || !PageCookiesArrived()) return false;
        login_.Close();
        return true;
    });
    const QString second = login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, kTitle);
    EXPECT_TRUE(sawBusy);
    EXPECT_EQ(login_.FrontPending, 0);
    EXPECT_TRUE(second.contains(QLatin1String("SUB=tok42"))) << second.toStdString();
}

TEST_F(LoginWindowTest, NestedWaitsBothGetTheHarvestedCookies) {
    QString inner;
    bool innerDone = false;
    Poller closer([&] {
        if (!PageCookiesArrived()) return false;
        login_.Close();
        return true;
    });
    // A second login started from inside the first wait (a handler run by its pump).
    QTimer::singleShot(0, [&] {
        inner = login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, kTitle);
        innerDone = true;
    });
    const QString outer = login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, kTitle);
    ASSERT_TRUE(innerDone);
    EXPECT_TRUE(inner.contains(QLatin1String("SUB=tok42"))) << inner.toStdString();
    EXPECT_EQ(outer, inner);
    EXPECT_EQ(login_.WaitDepth(), 0);
}

TEST_F(LoginWindowTest, HarvestNowEndsTheWaitWithTheCookies) {
    QString taken;
    Poller run([&] {
        if (!PageCookiesArrived()) return false;
        taken = login_.HarvestNow(); // what a collection run started inside the wait does
        return true;
    });
    const QString cookies = login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, kTitle);
    EXPECT_TRUE(taken.contains(QLatin1String("SUB=tok42"))) << taken.toStdString();
    EXPECT_EQ(cookies, taken);
    EXPECT_FALSE(login_.IsVisible());
}

TEST_F(LoginWindowTest, QuittingEndsTheWait) {
    QTimer::singleShot(50, [] { SetQuitting(true); });
    const QString cookies = login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, kTitle);
    SetQuitting(false);
    EXPECT_EQ(cookies, QString());
    EXPECT_EQ(login_.WaitDepth(), 0);
    EXPECT_NE(login_.OpenState, rg_VelmarYanZhengChuangKouLei::Open);
    EXPECT_FALSE(login_.IsVisible());
}

TEST_F(LoginWindowTest, EveryFiftyFirstCallStartsAFreshBrowser) {
    auto openAndClose = [&] {
        QTimer::singleShot(0, [&] { login_.Close(); });
        login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, QString());
    };
    openAndClose(); // creates the window and its browser
    ASSERT_TRUE(WaitUntil([&] { return login_.BrowserBox.IsReady(); }, kLimitMs));

    struct Case {
        int useCountBefore;
        bool fresh;
    } cases[] = {{50, true}, {0, false}};
    for (const Case& c : cases) {
        const QPointer<QWebEnginePage> page = login_.BrowserBox.View()->page();
        ASSERT_FALSE(page.isNull());
        login_.UseCount = c.useCountBefore;
        openAndClose();
        EXPECT_EQ(page.isNull(), c.fresh) << c.useCountBefore;
        EXPECT_EQ(login_.UseCount, c.fresh ? 0 : c.useCountBefore + 1);
    }
}

TEST_F(LoginWindowTest, GoButtonNavigatesToTheAddressOrReloadsWithControl) {
    Poller closer([&] {
        if (!PageCookiesArrived()) return false;
        login_.Close();
        return true;
    });
    login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, kTitle);
    ASSERT_EQ(service_.CountTo(QStringLiteral("/login.php")), 1);

    login_.AddressEdit.SetText(service_.UrlFor(QStringLiteral("/other")));
    login_.OnButtonClick(login_.GoButton);
    ASSERT_TRUE(
        WaitUntil([&] { return service_.CountTo(QStringLiteral("/other")) == 1; }, kLimitMs));
    ASSERT_TRUE(
        WaitUntil([&] { return login_.BrowserBox.CurrentUrl().endsWith(QLatin1String("/other")); },
                  kLimitMs));

    // Control held: the current page again, the edit's address ignored.
    SetKeyStateQuery([](int32_t key) { return key == vk::Control; });
    login_.AddressEdit.SetText(service_.UrlFor(QStringLiteral("/login.php")));
    login_.OnButtonClick(login_.GoButton);
    ASSERT_TRUE(
        WaitUntil([&] { return service_.CountTo(QStringLiteral("/other")) == 2; }, kLimitMs));
    EXPECT_EQ(service_.CountTo(QStringLiteral("/login.php")), 1);
}

TEST_F(LoginWindowTest, DelayTimersFireOnceAfterTheNavigation) {
    ASSERT_TRUE(login_.Create());
    // The ready poll's own first navigation comes first.
    ASSERT_TRUE(WaitUntil([&] { return !login_.BrowserDefaultAgent.isEmpty(); }, kLimitMs));
    EXPECT_FALSE(login_.ReadyPollTimer.IsRunning());
    int fired1 = 0, fired2 = 0;
    login_.DelayElapsed1.Bind([&](rg_VelmarYanZhengChuangKouLei&, rg_timer& t) {
        EXPECT_EQ(&t, &login_.DelayTimer1);
        return ++fired1, 0;
    });
    login_.DelayElapsed2.Bind(
        [&](rg_VelmarYanZhengChuangKouLei&, rg_timer&) { return ++fired2, 0; });
    login_.DelayInterval1 = 30;
    login_.ApplyAgentAndNavigate();
    ASSERT_TRUE(WaitUntil([&] { return fired1 == 1; }, kLimitMs));
    WaitUntil([] { return false; }, 200); // a one-shot: no second tick comes
    EXPECT_EQ(fired1, 1);
    EXPECT_EQ(fired2, 0); // interval 0: never started
    EXPECT_FALSE(login_.DelayTimer1.IsRunning());
}

TEST_F(LoginWindowTest, ChildrenAndCaptionAsDesigned) {
    SetDpiScale(1.0);
    EXPECT_EQ(login_.Title(), QStringLiteral("完成验证或登录后，关闭窗口！"));
    EXPECT_EQ(login_.DefaultSize(), QSize(1120, 720));
    ASSERT_TRUE(login_.Create());
    EXPECT_EQ(login_.ChildById(101), &login_.DelayTimer1);
    EXPECT_EQ(login_.ChildById(102), &login_.DelayTimer2);
    EXPECT_EQ(login_.ChildById(105), &login_.AddressEdit);
    EXPECT_EQ(login_.ChildById(106), &login_.ReadyPollTimer);
    EXPECT_EQ(login_.ChildById(107), &login_.BrowserBox);
    EXPECT_EQ(login_.GoButton.GetText(), QStringLiteral("访问"));
    EXPECT_EQ(login_.GoButton.Window()->geometry(), QRect(920, 0, 178, 40));
    EXPECT_EQ(login_.PasteAddressButton.Window()->geometry(), QRect(876, 4, 32, 32));
    // Both icons come from the program's own resources.
    EXPECT_TRUE(login_.GoButton.f.SvgNormal.contains("<svg"));
    EXPECT_TRUE(login_.PasteAddressButton.f.SvgNormal.contains("<svg"));
    EXPECT_EQ(login_.PasteAddressButton.f.IconRenderWidth, 23);
    EXPECT_FALSE(login_.IsVisible()); // created hidden; OpenAndWait shows it
}

TEST_F(LoginWindowTest, LayoutFollowsTheClientSize) {
    ASSERT_TRUE(login_.Create());
    login_.LayoutOnResize(1000, 600);
    const int go = login_.GoButton.Window()->width();
    const int editHeight = login_.AddressEdit.ClientHeight();
    EXPECT_EQ(login_.AddressEdit.WindowRect(), QRect(0, 0, 1000 - go - 7, editHeight));
    EXPECT_EQ(login_.GoButton.Window()->pos(), QPoint(1000 - go - 2, 0));
    EXPECT_EQ(login_.PasteAddressButton.Window()->x(),
              1000 - go - 7 - login_.PasteAddressButton.Window()->width() - 3);
    EXPECT_EQ(login_.BrowserBox.WindowRect(), QRect(0, editHeight, 1000, 600 - editHeight));
}

TEST(LoginWindowFrames, FrameListKeepsLiveFramesWhileOpen) {
    rg_VelmarYanZhengChuangKouLei login;
    login.OpenState = rg_VelmarYanZhengChuangKouLei::Open;
    for (intptr_t h : {intptr_t(5), intptr_t(0), intptr_t(-3), intptr_t(7), intptr_t(5)})
        login.OnFrameCreated(h);
    EXPECT_EQ(login.FrameList, (QList<intptr_t>{5, 7, 5}));
    login.OnFrameDestroyed(5);
    EXPECT_EQ(login.FrameList, (QList<intptr_t>{7, 5}));
    login.OpenState = rg_VelmarYanZhengChuangKouLei::Harvested;
    login.OnFrameDestroyed(7); // only while a caller waits
    EXPECT_EQ(login.FrameList, (QList<intptr_t>{7, 5}));
}

TEST_F(LoginWindowTest, WindowStaysInsideTheScreensWorkArea) {
    SetDpiScale(1.0);
    // A screen smaller than the window's 1120 x 720.
    const QRect area(0, 0, 800, 600);
    const QRect previous = SetWorkAreaForTesting(area);
    const bool created = login_.Create();
    SetWorkAreaForTesting(previous);
    ASSERT_TRUE(created);
    EXPECT_TRUE(area.contains(login_.Widget()->frameGeometry()))
        << login_.Widget()->frameGeometry().width() << "x"
        << login_.Widget()->frameGeometry().height();
}

// The browser's profile keeps every file in its own folder beside the program, the
// engine's preference file included; nothing lands in the user's home or data folders.
TEST_F(LoginWindowTest, BrowserProfileFilesStayInTheProfilesFolder) {
    testsupport::TempDir home;
    const ScopedEnv homeEnv("HOME", home.Path() + QStringLiteral("home"));
    const ScopedEnv dataEnv("XDG_DATA_HOME", home.Path() + QStringLiteral("data"));
    const QString profile = dir_.Path() + QStringLiteral("BrowserData/");
    Poller closer([&] { return PageCookiesArrived() && (login_.Close(), true); });
    login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, kTitle);
    EXPECT_EQ(login_.BrowserBox.UserDataFolder() + QLatin1Char('/'), profile);
    // The engine writes its preferences a few seconds after it opened them.
    EXPECT_TRUE(WaitUntil(
        [&] {
            QDirIterator it(profile, {QStringLiteral("user_prefs.json")}, QDir::Files,
                            QDirIterator::Subdirectories);
            return it.hasNext();
        },
        kLimitMs))
        << EverythingUnder(profile).join(QLatin1Char(' ')).toStdString();
    const QStringList outside = EverythingUnder(home.Path());
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char(' ')).toStdString();
    // Beside the program the browser writes into the profile's folder only.
    for (const QString& entry : EverythingUnder(dir_.Path()))
        EXPECT_TRUE(entry.startsWith(QLatin1String("BrowserData"))) << entry.toStdString();
}

// On a real X display: the real mouse's right-click in the page shows the engine's menu as a
// pop-up, in Chinese, without the items that would do nothing here.
TEST_F(LoginWindowTest, PageMenuSpeaksChineseWithWorkingItemsOnlyOnX11) {
    if (!testsupport::OnXDisplay() || !testsupport::XdotoolFound())
        GTEST_SKIP() << "needs an X display and xdotool";
    QStringList texts;
    bool shown = false;
    Poller user([&] {
        if (!PageCookiesArrived()) return false;
        QWebEngineView* view = login_.BrowserBox.View();
        const QPoint inPage = view->mapToGlobal(view->rect().center());
        QMenu* menu = nullptr;
        // Right-click until the page takes it (it may not take input at once after loading).
        shown = WaitUntil(
            [&] {
                if (!testsupport::XdotoolMoveAndWait(inPage) ||
                    !testsupport::Xdotool({QStringLiteral("click"), QStringLiteral("3")}))
                    return false;
                return WaitUntil(
                    [&] {
                        return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()));
                    },
                    2000);
            },
            kLimitMs);
        if (menu) {
            for (QAction* a : menu->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            menu->close();
        }
        login_.Close();
        return true;
    });
    login_.OpenAndWait(LoginUrl(), QString(), QString(), nullptr, kTitle);
    ASSERT_TRUE(shown);
    const QString joined = texts.join(QLatin1Char('|'));
    // Back, forward and reload; nothing to save, no source view, no separator left over.
    const QRegularExpression chinese(QStringLiteral("^[^A-Za-z]*\\p{Han}[^A-Za-z]*$"));
    ASSERT_EQ(texts.size(), 3) << joined.toStdString();
    for (const QString& t : texts)
        EXPECT_TRUE(chinese.match(t).hasMatch()) << joined.toStdString();
}

// On an X display under a window manager (skipped elsewhere), at 1.5x (the program's own
// factor, or Qt's): the login window, made smaller for the screen, lies on it with the frame
// and title bar the window manager gave it, also when no window showed a frame before it;
// compared in the X server's pixels.
TEST_F(LoginWindowTest, TheFramedWindowLiesOnTheScreenUnderAWindowManager) {
    if (!testsupport::WindowManagerRunning()) GTEST_SKIP() << "needs a window manager on X";
    SetDpiScale(1.5 / QGuiApplication::primaryScreen()->devicePixelRatio());
    const QRect area = testsupport::XWorkArea();
    ASSERT_TRUE(area.isValid());
    ASSERT_TRUE(login_.Create());
    login_.ShowForm();
    std::optional<QRect> frame;
    const bool inside = WaitUntil([&] {
        const auto placed = testsupport::XWindowPlacement(login_.Widget());
        frame = placed ? std::optional<QRect>(placed->frame) : std::nullopt;
        return frame && area.contains(*frame);
    });
    SetDpiScale(1.0);
    EXPECT_TRUE(inside) << (frame ? frame->y() : -1) << " " << (frame ? frame->height() : -1);
    login_.DestroyWindow();
}
