#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "app/banner.h"
#include "app/maker.h"
#include "app_fixture.h"
#include "core/charset.h"
#include "framework/base/pump.h"
#include "support/fake_service.h"
#include "support/gui_xdotool.h"
#include "support/misbehaving_server.h"
#include "support/stream_checks.h"
#include "widgets/input_box.h"

using apptest::AppTest;
using testsupport::FakeReply;
using testsupport::FakeService;
using testsupport::WaitUntil;

namespace {
const QString kNewsTip = QStringLiteral("最新推荐包括官方新出软件、升级记录等信息。");
const QByteArray kNewsSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                            "<rect width=\"10\" height=\"10\" fill=\"#00FF00\"/></svg>";

// What a tooltip's markup shows: rich text is turned into its visible text.
QString ShownTooltip(const QWidget* w) {
    const QString tip = w->toolTip();
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

// Records the widgets painted and the bounds of what each painted.
struct PaintLog : QObject {
    QList<QPair<QObject*, QRect>> paints;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            paints.append({o, static_cast<QPaintEvent*>(e)->region().boundingRect()});
        return false;
    }
};

void PressOn(QWidget* w, Qt::MouseButton button) {
    QTest::mousePress(w, button, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(w, button, Qt::NoModifier, QPoint(5, 5));
}
} // namespace

// The main window's banner with the maker's origin on a fake service.
class BannerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        qputenv("TARNWICK_MAKER_ORIGIN", maker.Origin().toUtf8());
        LogoMovingLeft = 0;
    }
    void TearDown() override {
        AppTest::TearDown();
        qunsetenv("TARNWICK_MAKER_ORIGIN");
        LogoMovingLeft = 0;
    }
    rg_VelmarPinPaiHengFuLei1& Banner() {
        rg_ZhuChuangKouLei& w = Open();
        // The tests drive the logo and the news by hand.
        w.Banner.LogoTimer.Stop();
        w.Banner.NewsTimer.Stop();
        return w.Banner;
    }
    int LogoLeft(rg_VelmarPinPaiHengFuLei1& b) { return b.LogoButton.WindowRect().x(); }

    FakeService maker;
};

TEST_F(BannerTest, ChildrenHaveTheirCaptionsTooltipsColoursAndAddresses) {
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    struct Link {
        rg_hyperlink_box* link;
        QString caption, tooltip, address;
        int colour;
    };
    const Link links[] = {
        {&b.HomeLink, QStringLiteral("软件主页"), QStringLiteral("进入软件主页可以查看最新版本"),
         MakerProductHomePage(), 0xFF8800},
        {&b.HelpLink, QStringLiteral("疑点说明"), QStringLiteral("显示有关软件的使用说明"),
         QString(), 0x00A800},
        {&b.ContactLink, MakerSupportCaption(), QStringLiteral("使用QQ联系客服"),
         MakerSupportPage(), 0xFF8800},
        {&b.NewsLink, QStringLiteral("最新推荐"), kNewsTip, MakerNewsPage(), 0xFF8800},
    };
    for (const Link& l : links) {
        EXPECT_EQ(l.link->Text(), l.caption);
        EXPECT_EQ(l.link->Widget()->toolTip(), l.tooltip);
        EXPECT_EQ(l.link->Address(), l.address);
        EXPECT_EQ(l.link->CurrentTextColour(), l.colour) << l.caption.toStdString();
        EXPECT_TRUE(l.link->Address().isEmpty() || l.link->Address().startsWith(maker.Origin()));
    }
    // Hovered links take their hover colour.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(b.HelpLink.Widget(), &enter);
    EXPECT_EQ(b.HelpLink.CurrentTextColour(), 0xFF2FA7);
    QCoreApplication::sendEvent(b.NewsLink.Widget(), &enter);
    EXPECT_EQ(b.NewsLink.CurrentTextColour(), 0x8050FF);

    for (rg_VelmarAnNiu1* p : {&b.LogoButton, &b.HomePictureButton, &b.ContactPictureButton,
                               &b.HelpPictureButton, &b.NewsPictureButton}) {
        EXPECT_EQ(p->f.BackColourHover, 0xFFFFFF);
        EXPECT_EQ(p->f.BorderColourNormal, 0xFFFFFF);
        EXPECT_EQ(p->f.HoverBrightness, 30);
        EXPECT_EQ(p->ViewCanvas.Widget()->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(p->f.IconNormal.isNull());
    }
    EXPECT_EQ(b.LogoButton.GetTooltip(), QStringLiteral("点击进入官网首页"));
    EXPECT_EQ(b.NewsPictureButton.f.IconNormal.size(), QSize(55, 55));
    EXPECT_TRUE(b.LogoBoundLabel.Widget()->isHidden());
    EXPECT_EQ(b.LogoTimer.Interval(), 0); // stopped by the fixture; 20 before
}

TEST_F(BannerTest, PicturesOpenTheirAddressesAndTheLogoRightClickStopsAndResumesIt) {
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    const std::pair<rg_VelmarAnNiu1*, QString> cases[] = {
        {&b.LogoButton, MakerHomePage()},
        {&b.ContactPictureButton, MakerSupportPage()},
        {&b.HomePictureButton, MakerProductHomePage()},
        {&b.NewsPictureButton, MakerNewsPage()},
    };
    for (const auto& [button, address] : cases) {
        recorder->opened.clear();
        PressOn(button->ViewCanvas.Widget(), Qt::LeftButton);
        EXPECT_EQ(recorder->opened, QStringList{address});
    }
    b.LogoTimer.SetInterval(20);
    PressOn(b.LogoButton.ViewCanvas.Widget(), Qt::RightButton);
    EXPECT_EQ(b.LogoTimer.Interval(), 0);
    PressOn(b.LogoButton.ViewCanvas.Widget(), Qt::RightButton);
    EXPECT_EQ(b.LogoTimer.Interval(), 20);
    int rightClicks = 0;
    b.BannerRightClicked.Bind([&rightClicks](rg_VelmarPinPaiHengFuLei1&) { return ++rightClicks; });
    PressOn(b.ContactPictureButton.ViewCanvas.Widget(), Qt::RightButton);
    PressOn(b.NewsLink.Widget(), Qt::RightButton);
    EXPECT_EQ(rightClicks, 2);
}

// The banner's addresses and the browser component's page share one origin, with or
// without the environment's (which may end in blanks and slashes).
TEST(MakerAddresses, OneOriginForTheBannerAndTheBrowserComponentPage) {
    SetBrowserComponentPage(QString());
    for (const char* env : {"", "http://127.0.0.1:8080/ "}) {
        qputenv("TARNWICK_MAKER_ORIGIN", env);
        EXPECT_EQ(BrowserComponentPage(), MakerHomePage() + QStringLiteral("go.html?Edge")) << env;
        EXPECT_TRUE(MakerNewsText().startsWith(MakerHomePage())) << env;
    }
    EXPECT_EQ(MakerHomePage(), QStringLiteral("http://127.0.0.1:8080/"));
    qunsetenv("TARNWICK_MAKER_ORIGIN");
}

// The banner's values copy, reset and stream in declaration order (16 bytes of slot flags
// last); a cut stream fails with -3 and takes nothing; two banners are never equal.
TEST(BannerFieldsProtocol, CopyResetAndStreamTheValuesInOrder) {
    rg_VelmarPinPaiHengFuLei1 a, b;
    EXPECT_EQ(a.f.PictureResourceIds.front(), 533);
    EXPECT_EQ(a.f.PictureResourceIds.back(), 552);
    a.f.NewsDelaySeconds = 7;
    a.f.PictureResourceIds[19] = 9000;
    a.f.HomePageUrl = QStringLiteral("https://例子.test/主页");
    a.f.ItemWidth = 120;
    a.f.ItemsRightOffset = 33;
    a.f.ItemFlags = {0, 1, 0, -1};

    CObjectStream out;
    a.SaveToStream(out);
    ASSERT_EQ(out.Bytes().size(), 4 + 80 + 4 + 2 * a.f.HomePageUrl.size() + 4 + 4 + 16);
    EXPECT_EQ(out.Bytes().right(16), QByteArray::fromHex("000000000100000000000000ffffffff"));
    CObjectStream in(out.Bytes());
    b.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(b.f, a.f);
    // A banner holding values other than the stream's keeps them through every cut.
    rg_VelmarPinPaiHengFuLei1 c;
    c.f.NewsDelaySeconds = 4;
    c.f.PictureResourceIds[0] = 700;
    c.f.PictureResourceIds[19] = 701;
    c.f.HomePageUrl = QStringLiteral("https://kept.test/");
    c.f.ItemWidth = 50;
    c.f.ItemsRightOffset = 2;
    c.f.ItemFlags = {1, 0, 0, 0};
    const BannerFields held = c.f;
    testsupport::ExpectEveryCutTakesNothing(c, out.Bytes());
    EXPECT_EQ(c.f, held);

    b.Reset();
    EXPECT_EQ(b.f, BannerFields());
    b.CopyFrom(a);
    EXPECT_EQ(b.f, a.f);
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(BannerPictures, SizeSetFollowsTheDpiFactor) {
    const std::pair<double, int> sets[] = {{1.0, 1},  {1.25, 2}, {1.26, 3}, {1.5, 3},
                                           {1.75, 4}, {1.76, 5}, {3.0, 5}};
    for (const auto& [factor, set] : sets)
        EXPECT_EQ(rg_VelmarPinPaiHengFuLei1::PictureSetForFactor(factor), set) << factor;

    const std::pair<double, QSize> logos[] = {{1.25, QSize(262, 87)}, {1.26, QSize(318, 105)}};
    for (const auto& [factor, size] : logos) {
        SetDpiScale(factor);
        rg_VelmarPinPaiHengFuLei1 b;
        EXPECT_EQ(b.LogoButton.f.IconNormal.size(), size) << factor;
        EXPECT_FALSE(b.HelpPictureButton.f.IconNormal.isNull());
    }
    SetDpiScale(1.0);
    // One drawing per group: the largest logo scaled down looks like the smallest one.
    const QImage small = rg_VelmarPinPaiHengFuLei1::PictureForResource(533);
    const QImage large = rg_VelmarPinPaiHengFuLei1::PictureForResource(537).scaled(
        small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(rg_VelmarPinPaiHengFuLei1::PictureForResource(537).size(), QSize(422, 140));
    EXPECT_EQ(rg_VelmarPinPaiHengFuLei1::PictureForResource(552).size(), QSize(96, 112));
    EXPECT_TRUE(rg_VelmarPinPaiHengFuLei1::PictureForResource(553).isNull());
    int far = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            if (std::abs(qGray(small.pixel(x, y)) - qGray(large.pixel(x, y))) > 80) ++far;
    EXPECT_LT(far, small.width() * small.height() / 20);
}

TEST_F(BannerTest, LogoGlidesBetweenTheBoundRightOfTheNewsPictureAndTheRightEdge) {
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    EXPECT_EQ(LogoLeft(b), 467);
    // 20 pixels right of the rightmost picture (the news picture, 314 + 96).
    EXPECT_EQ(b.LogoBoundLabel.WindowRect().x(), 430);
    EXPECT_EQ(b.LogoRightBound(), b.ClientWidth() - 10);
    b.OnTimer(&b.LogoTimer);
    EXPECT_EQ(LogoLeft(b), 468);
    int ticks = 0;
    while (!LogoMovingLeft && ++ticks < 1000)
        b.OnTimer(&b.LogoTimer);
    // Turned once its right edge passed the client width less 10.
    EXPECT_EQ(LogoLeft(b) + 210, b.ClientWidth() - 10 + 1);
    while (LogoMovingLeft && ++ticks < 2000)
        b.OnTimer(&b.LogoTimer);
    EXPECT_EQ(LogoLeft(b), 429);
    b.OnTimer(&b.LogoTimer);
    EXPECT_EQ(LogoLeft(b), 430);
}

// A tick of the logo pumps no events and repaints only the strip it uncovered: the logo's own
// pixels are shifted on screen, and nothing else (its timer's window) is drawn. What the screen
// then shows is what a full paint of the banner gives. Also on a real X display.
TEST_F(BannerTest, LogoTickRepaintsOnlyTheUncoveredStripAlsoOnX11) {
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    QWidget* top = window->Widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    PaintLog log;
    for (QWidget* w : top->findChildren<QWidget*>())
        w->installEventFilter(&log);
    // Whatever the showing left to paint is done before the ticks.
    WaitUntil([&] {
        log.paints.clear();
        QCoreApplication::processEvents();
        return log.paints.isEmpty();
    });
    // The tick itself pumps nothing: an event posted before it waits for the event loop.
    const auto interval = PumpInterval();
    SetPumpInterval(std::chrono::microseconds(0));
    bool posted = false;
    QTimer::singleShot(0, [&posted] { posted = true; });
    b.OnTimer(&b.LogoTimer);
    SetPumpInterval(interval);
    EXPECT_FALSE(posted);
    ASSERT_TRUE(WaitUntil([&] { return posted; }));
    WaitUntil([&] {
        log.paints.clear();
        QCoreApplication::processEvents();
        return log.paints.isEmpty();
    });
    for (int tick = 0; tick < 5; ++tick) {
        const int left = LogoLeft(b);
        log.paints.clear();
        b.OnTimer(&b.LogoTimer);
        ASSERT_TRUE(WaitUntil([&] { return !log.paints.isEmpty(); }));
        QCoreApplication::processEvents();
        for (const auto& [widget, rect] : log.paints) {
            EXPECT_EQ(widget, b.Widget()) << "tick " << tick;
            EXPECT_EQ(rect, QRect(left, 8, 1, 70)) << "tick " << tick;
        }
    }
    // (Only the part inside the window is on screen.)
    const QRect visible = b.Widget()->visibleRegion().boundingRect();
    ASSERT_GT(visible.right(), LogoLeft(b) + 210);
    const QPoint origin = b.Widget()->mapTo(top, visible.topLeft());
    const QImage shown =
        top->windowHandle()
            ->screen()
            ->grabWindow(top->winId(), origin.x(), origin.y(), visible.width(), visible.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage painted =
        b.Widget()->grab(visible).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == painted);
}

TEST_F(BannerTest, NoHomePageHidesItsLinkAndPictureAndTheBoundFollowsTheVisiblePictures) {
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    b.SetHomePage(QStringLiteral("-1"));
    EXPECT_TRUE(b.HomeLink.Widget()->isHidden());
    EXPECT_TRUE(b.HomePictureButton.Widget()->isHidden());
    EXPECT_EQ(b.f.HomePageUrl, QStringLiteral("-1"));
    EXPECT_EQ(b.LogoBoundLabel.WindowRect().x(), 430);
    // Without the news picture the contact picture is the last one.
    b.NewsPictureButton.Hide();
    b.SetHomePage(QStringLiteral("-1"));
    EXPECT_EQ(b.LogoBoundLabel.WindowRect().x(), 112 + 96 + 20);
    b.SetHomePage(QStringLiteral("https://example.org/p"));
    EXPECT_FALSE(b.HomeLink.Widget()->isHidden());
    EXPECT_EQ(b.HomeLink.Address(), QStringLiteral("https://example.org/p"));
    EXPECT_EQ(b.LogoBoundLabel.WindowRect().x(), 212 + 96 + 20);
}

TEST_F(BannerTest, HeightSnapsBackAfterAResizeAndTheLineStretches) {
    SetDpiScale(1.5);
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    EXPECT_EQ(b.Widget()->height(), 136 + 2);
    EXPECT_EQ(b.SeparatorLabel.WindowRect(), QRect(0, 136, b.ClientWidth(), 3));
    b.Resize(1000, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.Widget()->size(), QSize(1000, 138));
    EXPECT_EQ(b.SeparatorLabel.WindowRect().width(), 1000);
}

TEST(BannerItems, EnabledSlotsStandAtTheRightAndBoundTheLogo) {
    SetDpiScale(1.0);
    CFormWindow host;
    ASSERT_TRUE(host.Create());
    rg_VelmarPinPaiHengFuLei1 b;
    b.f.ItemFlags[0] = 1;
    b.f.ItemFlags[2] = 1;
    b.f.NewsDelaySeconds = 0;
    ASSERT_TRUE(b.CreateInContainer(host, 0, 0, 1000, 91, 125));
    EXPECT_EQ(b.ItemButtons[0].WindowRect(), QRect(1000 - 96 - 10, 1, 96, 64));
    EXPECT_EQ(b.ItemButtons[2].WindowRect(), QRect(1000 - 3 * 96 - 10, 1, 96, 64));
    EXPECT_FALSE(b.ItemButtons[1].HasWindow());
    EXPECT_EQ(b.ItemLinks[2].WindowRect(), QRect(1000 - 3 * 96 - 10, 66, 96, 22));
    EXPECT_EQ(b.FirstItemButton, &b.ItemButtons[0]);
    EXPECT_EQ(b.LastItemButton, &b.ItemButtons[2]);
    EXPECT_EQ(b.f.ItemsRightOffset, 3 * 96 + 10);
    EXPECT_EQ(b.LogoRightBound(), 1000 - 96 - 10 - 10);
    EXPECT_FALSE(b.NewsTimer.IsRunning()); // a delay below 1 s leaves it stopped
    QList<int> clicked;
    b.BannerItemClicked.Bind([&clicked](rg_VelmarPinPaiHengFuLei1&, int i) {
        clicked << i;
        return 0;
    });
    PressOn(b.ItemButtons[2].ViewCanvas.Widget(), Qt::LeftButton);
    PressOn(b.ItemLinks[0].Widget(), Qt::LeftButton);
    EXPECT_EQ(clicked, (QList<int>{2, 0}));
    host.DestroyWindow();
}

// ---- the news download

TEST_F(BannerTest, NewsStartsTwoSecondsAfterCreationWithoutRefererOrCookie) {
    maker.Reply(QStringLiteral("/news/news.svg"), FakeReply(200, kNewsSvg, "image/svg+xml"));
    maker.Reply(QStringLiteral("/news/news.txt"), FakeReply(200, "**X", "text/plain"));
    rg_ZhuChuangKouLei& w = Open();
    w.CookieText = QStringLiteral("SUB=secret");
    EXPECT_EQ(w.Banner.NewsTimer.Interval(), 2000);
    ASSERT_TRUE(WaitUntil([&w] { return w.Banner.NewsPictureButton.GetTooltip() == u"X"; }, 8000));
    EXPECT_FALSE(w.Banner.NewsTimer.IsRunning());
    ASSERT_EQ(maker.CountTo(QStringLiteral("/news/news.svg")), 1);
    for (const auto& r : maker.Requests()) {
        EXPECT_FALSE(r.HasHeader("Referer")) << r.path.toStdString();
        EXPECT_FALSE(r.HasHeader("Cookie")) << r.path.toStdString();
    }
    EXPECT_EQ(w.Banner.NewsPictureButton.f.SvgNormal, kNewsSvg);
}

TEST_F(BannerTest, NewsTextSetsOrExtendsTheTooltipsOnlyWhenMarked) {
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    // The news text is in the ANSI code page (GBK).
    QByteArray gbk = TextToUtf16Bytes(QStringLiteral("**新版本"));
    Utf16BytesToAnsi(gbk);
    ASSERT_EQ(gbk.size(), 2 + 6);
    const std::pair<QByteArray, QString> cases[] = {
        {"**X", QStringLiteral("X")},
        {"*X", kNewsTip + QStringLiteral("X")},
        {"*", kNewsTip},
        {"X*", kNewsTip},
        {"", kNewsTip},
        {gbk, QStringLiteral("新版本")},
        {"**<b>bold</b>", QStringLiteral("<b>bold</b>")},
    };
    for (const auto& [body, tooltip] : cases) {
        b.NewsPictureButton.SetTooltip(kNewsTip);
        b.NewsLink.SetTooltip(kNewsTip);
        maker.Reply(QStringLiteral("/news/news.txt"), FakeReply(200, body, "text/plain"));
        b.OnTimer(&b.NewsTimer);
        EXPECT_EQ(b.NewsPictureButton.GetTooltip(), tooltip) << body.toStdString();
        EXPECT_EQ(b.NewsLink.Tooltip(), tooltip) << body.toStdString();
        // Shown exactly as written, never as rich text.
        EXPECT_EQ(ShownTooltip(b.NewsPictureButton.ViewCanvas.Widget()), tooltip);
        EXPECT_EQ(ShownTooltip(b.NewsLink.Widget()), tooltip);
    }
}

TEST_F(BannerTest, OnlyAWholeSvgReplacesTheNewsPicture) {
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    const QByteArray builtIn = b.NewsPictureButton.f.SvgNormal;
    const QImage builtInImage = b.NewsPictureButton.f.IconNormal;
    ASSERT_FALSE(builtIn.isEmpty());
    // An error page and a cut-off picture leave the built-in one.
    for (const QByteArray& body :
         {QByteArray("<html>not found</html>"), kNewsSvg.left(kNewsSvg.size() - 6)}) {
        maker.Reply(QStringLiteral("/news/news.svg"), FakeReply(200, body, "image/svg+xml"));
        b.OnTimer(&b.NewsTimer);
        EXPECT_EQ(b.NewsPictureButton.f.SvgNormal, builtIn);
        EXPECT_EQ(b.NewsPictureButton.f.IconNormal, builtInImage);
    }
    maker.Reply(QStringLiteral("/news/news.svg"), FakeReply(200, kNewsSvg, "image/svg+xml"));
    b.OnTimer(&b.NewsTimer);
    EXPECT_EQ(b.NewsPictureButton.f.SvgNormal, kNewsSvg);
    const QImage icon = b.NewsPictureButton.f.IconNormal;
    ASSERT_EQ(icon.size(), QSize(55, 55));
    EXPECT_EQ(icon.pixelColor(27, 27), QColor(0, 255, 0));
}

TEST_F(BannerTest, AFailedDownloadChangesNothing) {
    qputenv("TARNWICK_MAKER_ORIGIN", "http://127.0.0.1:1");
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    const QByteArray builtIn = b.NewsPictureButton.f.SvgNormal;
    b.OnTimer(&b.NewsTimer);
    EXPECT_EQ(b.NewsPictureButton.f.SvgNormal, builtIn);
    EXPECT_EQ(b.NewsPictureButton.GetTooltip(), kNewsTip);
    EXPECT_EQ(b.NewsLink.Tooltip(), kNewsTip);
}

// A maker site that answers each news file with an endless body, or with one announced at
// 2 GB: each download is refused near its small cap, and neither is tried again. (The
// floods end by themselves after 256 MB, so a download without a cap still finishes.)
TEST_F(BannerTest, OversizedNewsDownloadsAreRefusedOnceAndChangeNothing) {
    using Mode = testsupport::MisbehavingServer::Mode;
    for (Mode mode : {Mode::FloodBody, Mode::FloodAnnounced2GB}) {
        testsupport::MisbehavingServer flood(mode, 256 * 1024 * 1024);
        qputenv("TARNWICK_MAKER_ORIGIN", flood.Origin().toUtf8());
        rg_VelmarPinPaiHengFuLei1& b = Banner();
        const QByteArray builtIn = b.NewsPictureButton.f.SvgNormal;
        b.OnTimer(&b.NewsTimer);
        EXPECT_EQ(flood.Requests(), 2) << int(mode); // the icon and the text, once each
        EXPECT_LT(flood.BodyBytesSent(), 16 * 1024 * 1024) << int(mode);
        EXPECT_EQ(b.NewsPictureButton.f.SvgNormal, builtIn);
        EXPECT_EQ(b.NewsPictureButton.GetTooltip(), kNewsTip);
        window.reset();
    }
}

// A long news text becomes the tooltips whole, but a hover shows only what a tooltip can.
TEST_F(BannerTest, ALongNewsTextShowsACutTooltipAlsoOnX11) {
    QByteArray news = "**";
    for (int i = 0; news.size() < 60 * 1024; ++i)
        news += "news line " + QByteArray::number(i) + (i % 3 ? " " : "\r\n");
    maker.Reply(QStringLiteral("/news/news.txt"), FakeReply(200, news, "text/plain"));
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    b.OnTimer(&b.NewsTimer);
    ASSERT_EQ(b.NewsLink.Tooltip(), QString::fromLatin1(news.mid(2)));
    for (QWidget* w : {b.NewsLink.Widget(), b.NewsPictureButton.ViewCanvas.Widget()}) {
        EXPECT_TRUE(ShownTooltip(w).endsWith(QChar(0x2026)));
        EXPECT_LE(ShownTooltip(w).size(), kTooltipMaxChars + 1);
    }
    QWidget* link = b.NewsLink.Widget();
    const QPoint centre = link->rect().center();
    if (testsupport::OnXDisplay()) {
        // As a user does: the pointer rests on the link.
        window->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->Widget()));
        ASSERT_TRUE(testsupport::XdotoolMoveAndWait(link->mapToGlobal(centre) + QPoint(0, 40)));
        ASSERT_TRUE(testsupport::XdotoolMoveAndWait(link->mapToGlobal(centre)));
    } else {
        QHelpEvent hover(QEvent::ToolTip, centre, link->mapToGlobal(centre));
        QApplication::sendEvent(link, &hover);
    }
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 8000));
    EXPECT_LE(QToolTip::text().size(), 2 * kTooltipMaxChars); // its markup included
    EXPECT_TRUE(QToolTip::text().contains(u"news line 0"));
    QToolTip::hideText();
}

TEST_F(BannerTest, AWindowGoneDuringTheDownloadEndsIt) {
    // The icon's reply would take far longer than the test: the window goes once the
    // request has reached the maker's site, whatever the machine's load.
    FakeReply slow(200, kNewsSvg, "image/svg+xml");
    slow.latencyMs = 60000;
    maker.Reply(QStringLiteral("/news/news.svg"), slow);
    maker.Reply(QStringLiteral("/news/news.txt"), FakeReply(200, "**X", "text/plain"));
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    const QByteArray builtIn = b.NewsPictureButton.f.SvgNormal;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (maker.CountTo(QStringLiteral("/news/news.svg")) == 0) return;
        poll.stop();
        window->DestroyWindow();
    });
    poll.start();
    b.OnTimer(&b.NewsTimer);
    ASSERT_FALSE(poll.isActive());
    EXPECT_FALSE(b.HasWindow());
    // The download was stopped, not waited out and tried again.
    EXPECT_EQ(maker.CountTo(QStringLiteral("/news/news.svg")), 1);
    EXPECT_EQ(b.NewsPictureButton.f.SvgNormal, builtIn);
    EXPECT_EQ(b.NewsPictureButton.GetTooltip(), kNewsTip);
    EXPECT_EQ(maker.CountTo(QStringLiteral("/news/news.txt")), 0);
}

// ---- the usage notes

TEST_F(BannerTest, HelpLinkAndPictureShowTheHelpTextInTheInformationBox) {
    ProgramHelpText = BuiltInHelpText();
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    for (QWidget* target : std::initializer_list<QWidget*>{
             b.HelpLink.Widget(), b.HelpPictureButton.ViewCanvas.Widget()}) {
        bool seen = false;
        QTimer::singleShot(0, [&seen] {
            ASSERT_TRUE(WaitUntil([] { return SharedInputBox.HasWindow(); }));
            EXPECT_EQ(SharedInputBox.Title(), QStringLiteral("疑点说明"));
            EXPECT_EQ(SharedInputBox.TextArea.Text(), ProgramHelpText);
            EXPECT_TRUE(SharedInputBox.TextArea.IsReadOnly());
            seen = true;
            SharedInputBox.Close();
        });
        // The press waits inside the box until it is closed.
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_TRUE(seen);
        EXPECT_FALSE(SharedInputBox.HasWindow());
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    EXPECT_TRUE(recorder->opened.isEmpty());

    // An owner that answers the help event keeps the box shut.
    b.HelpLinkClicked.Bind([](rg_VelmarPinPaiHengFuLei1&) { return 1; });
    PressOn(b.HelpLink.Widget(), Qt::LeftButton);
    EXPECT_FALSE(SharedInputBox.HasWindow());
}

TEST_F(BannerTest, ClosingTheMainWindowTakesTheOpenHelpBoxWithIt) {
    ProgramHelpText = QStringLiteral("help");
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    bool wasOpen = false;
    QTimer::singleShot(0, [this, &wasOpen] {
        ASSERT_TRUE(WaitUntil([] { return SharedInputBox.HasWindow(); }));
        wasOpen = true;
        window->Close();
    });
    QTest::mousePress(b.HelpLink.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(SharedInputBox.HasWindow());
    EXPECT_TRUE(WaitUntil([this] { return !window->HasWindow(); }));
}

TEST_F(BannerTest, APressOnTheBannerItselfRaisesItsClick) {
    rg_VelmarPinPaiHengFuLei1& b = Banner();
    int clicks = 0;
    b.BannerClicked.Bind([&clicks](rg_VelmarPinPaiHengFuLei1&) { return ++clicks, 0; });
    // Between the news link and the logo's path there is only the banner.
    QTest::mousePress(b.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(440, 40));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(recorder->opened.isEmpty());
}
