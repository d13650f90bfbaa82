#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "app_fixture.h"
#include "framework/gui/form.h"
#include "support/gui_xdotool.h"
#include "trees/folder_picker.h"
#include "widgets/input_box.h"

using apptest::AppTest;

namespace {
struct Rect {
    int id, x, y, w, h;
};
// The designer rectangles of the controls (96-dpi units).
const Rect kRects[] = {
    {101, 876, 359, 24, 24},   {102, 582, 214, 70, 26},  {103, 582, 182, 70, 26},
    {104, 241, 435, 166, 24},  {105, 804, 182, 70, 26},  {106, 23, 193, 88, 26},
    {107, 223, 193, 88, 26},   {108, 319, 193, 88, 26},  {109, 477, 182, 105, 26},
    {110, 477, 214, 105, 26},  {111, 23, 433, 240, 26},  {112, 23, 286, 88, 26},
    {113, 188, 315, 72, 24},   {114, 259, 315, 72, 24},  {115, 330, 315, 72, 24},
    {116, 471, 315, 72, 24},   {117, 597, 315, 78, 24},  {118, 23, 358, 88, 26},
    {119, 689, 182, 115, 26},  {120, 804, 214, 70, 26},  {121, 689, 214, 115, 26},
    {122, 426, 461, 472, 224}, {123, 426, 433, 464, 26}, {124, 401, 315, 72, 24},
    {125, 0, 0, 919, 91},      {126, 127, 193, 88, 26},  {127, 23, 461, 384, 224},
    {128, 117, 315, 72, 24},   {129, 228, 98, 678, 40},  {130, 798, 359, 84, 24},
    {131, 117, 286, 784, 26},  {132, 117, 358, 784, 26}, {133, 13, 394, 896, 304},
    {134, 13, 143, 896, 100},  {135, 13, 246, 896, 141}, {136, 13, 98, 202, 40},
};

int Scaled(int v, double f) {
    return int(v * f + 0.5);
}

struct WorkAreaGuard {
    explicit WorkAreaGuard(const QRect& area) : previous(SetWorkAreaForTesting(area)) {}
    ~WorkAreaGuard() { SetWorkAreaForTesting(previous); }
    QRect previous;
};

// Scrolls the content so that the whole of c shows, as far as the scroll bars go; gives
// where it then shows in the view.
QRect ScrollIntoView(QScrollArea* scroll, QWidget* c) {
    const QRect g(c->mapTo(scroll->widget(), QPoint(0, 0)), c->size());
    const QSize view = scroll->viewport()->size();
    scroll->horizontalScrollBar()->setValue(qMax(0, g.right() + 1 - view.width()));
    scroll->verticalScrollBar()->setValue(qMax(0, g.bottom() + 1 - view.height()));
    return QRect(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
}

// Whether every control of the window can be scrolled wholly into its view.
void ExpectEveryControlReachable(rg_ZhuChuangKouLei& w) {
    QScrollArea* scroll = w.ContentScrollArea();
    ASSERT_NE(scroll, nullptr);
    const QRect view = scroll->viewport()->rect();
    for (const Rect& r : kRects) {
        QWidget* c = w.ControlWidget(r.id);
        ASSERT_NE(c, nullptr) << r.id;
        const QRect seen = ScrollIntoView(scroll, c);
        // A control larger than the view (the banner, the group frames) shows its end.
        if (c->width() <= view.width() && c->height() <= view.height())
            EXPECT_TRUE(view.contains(seen)) << r.id;
        else
            EXPECT_TRUE(view.intersects(seen)) << r.id;
    }
}

// Runs the folder picker from the folder button and gives its window's frame and whether
// its "确定" and "取消" could both be scrolled into view.
QRect PickerFrameFromTheFolderButton(rg_ZhuChuangKouLei& w, bool* buttonsReachable) {
    QRect frame;
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting([&](rg_VelmarLiuLanWenJianGaLei& p) {
        QTimer::singleShot(0, [&frame, buttonsReachable, &p] {
            frame = p.Widget()->frameGeometry();
            bool reachable = true;
            if (QScrollArea* scroll = p.ContentScrollArea()) {
                for (rg_VelmarAnNiu1* b : {&p.OkButton, &p.CancelButton})
                    reachable = reachable && scroll->viewport()->rect().contains(
                                                 ScrollIntoView(scroll, b->Widget()));
            } else {
                reachable = p.Widget()->rect().contains(p.OkButton.Widget()->geometry()) &&
                            p.Widget()->rect().contains(p.CancelButton.Widget()->geometry());
            }
            *buttonsReachable = reachable;
            p.Close();
        });
    });
    w.HandleButtonClick(&w.SaveDirButton);
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting(nullptr);
    return frame;
}

// Shows the usage notes and gives the help box's frame.
QRect HelpBoxFrame() {
    QRect frame;
    QTimer::singleShot(0, [&frame] {
        ASSERT_TRUE(testsupport::WaitUntil([] { return SharedInputBox.HasWindow(); }));
        frame = SharedInputBox.Widget()->frameGeometry();
        SharedInputBox.Close();
    });
    ShowInputBox(BuiltInHelpText(), QString(), QStringLiteral("疑点说明"));
    return frame;
}
// Under a window manager: waits until the window manager has framed the window and the
// whole frame lies inside area; gives the frame as last seen (none: never framed).
std::optional<QRect> FramedInside(const QWidget* window, const QRect& area) {
    std::optional<QRect> frame;
    testsupport::WaitUntil(
        [&] {
            const auto placed = testsupport::XWindowPlacement(window);
            frame = placed ? std::optional<QRect>(placed->frame) : std::nullopt;
            return frame && area.contains(*frame);
        },
        5000);
    return frame;
}

std::string Describe(const std::optional<QRect>& r) {
    if (!r) return "not framed";
    return std::to_string(r->x()) + "," + std::to_string(r->y()) + " " +
           std::to_string(r->width()) + "x" + std::to_string(r->height());
}

// Which of these controls of a window do not show whole on the screen as it stands, without
// scrolling: each must lie inside the window's client as the X server has it placed, inside
// the scrolled view when the content scrolls, and clear of the others; all in the screen's
// device pixels.
QStringList NotShownWhole(QWidget* window, QScrollArea* scroll,
                          const std::vector<std::pair<QString, QWidget*>>& controls) {
    QStringList cut;
    const auto placed = testsupport::XWindowPlacement(window);
    if (!placed) return {QStringLiteral("the window is not framed")};
    const double f = window->devicePixelRatio();
    const auto shown = [&](QWidget* w) {
        return testsupport::ShownInDevicePixels(QRect(w->mapTo(window, QPoint(0, 0)), w->size()), f)
            .translated(placed->client.topLeft());
    };
    const QRect client = placed->client;
    const QRect view = scroll ? shown(scroll->viewport()) : client;
    std::vector<QRect> seen;
    for (const auto& [name, w] : controls) {
        const QRect r = shown(w);
        const bool overlaps =
            std::any_of(seen.begin(), seen.end(), [&r](const QRect& o) { return o.intersects(r); });
        if (!w->isVisible() || !client.contains(view) || !view.contains(r) || overlaps) cut << name;
        seen.push_back(r);
    }
    return cut;
}
} // namespace

// On an X display under a window manager (skipped elsewhere), at 1.5x: the main window, the
// folder picker and the help box lie on the screen with the frames and title bars the
// window manager gave them, though the first of them was placed before any frame was known;
// the picker shows its title bar, "粘贴", "新建", "确定" and "取消" whole, all at once. The
// 1.5 is the program's own factor, or Qt's (QT_SCALE_FACTOR, which rounds each length to
// device pixels): the screen and the windows are compared in the X server's pixels.
TEST_F(AppTest, EveryFramedWindowLiesOnTheScreenUnderAWindowManager) {
    if (!testsupport::WindowManagerRunning()) GTEST_SKIP() << "needs a window manager on X";
    WorkAreaGuard real{QRect()}; // the X server's own screen
    SetDpiScale(1.5 / QGuiApplication::primaryScreen()->devicePixelRatio());
    const QRect area = testsupport::XWorkArea();
    ASSERT_TRUE(area.isValid());
    rg_ZhuChuangKouLei& w = Open();
    const std::optional<QRect> main = FramedInside(w.Widget(), area);
    EXPECT_TRUE(main && area.contains(*main)) << Describe(main);

    std::optional<QRect> picker;
    QStringList cut;
    bool closed = false;
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting([&](rg_VelmarLiuLanWenJianGaLei& p) {
        QTimer::singleShot(0, [&] {
            picker = FramedInside(p.Widget(), area);
            cut = NotShownWhole(p.Widget(), p.ContentScrollArea(),
                                {{QStringLiteral("粘贴"), p.PastePathButton.Widget()},
                                 {QStringLiteral("新建"), p.NewFolderButton.Widget()},
                                 {QStringLiteral("确定"), p.OkButton.Widget()},
                                 {QStringLiteral("取消"), p.CancelButton.Widget()}});
            closed = p.Close();
        });
    });
    w.HandleButtonClick(&w.SaveDirButton);
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting(nullptr);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(picker && area.contains(*picker)) << Describe(picker);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char(' ')).toStdString();

    // The help box's text gives up the height: its "关闭" shows without scrolling.
    std::optional<QRect> help;
    QStringList helpCut;
    QTimer::singleShot(0, [&help, &helpCut, &area] {
        ASSERT_TRUE(testsupport::WaitUntil([] { return SharedInputBox.HasWindow(); }));
        help = FramedInside(SharedInputBox.Widget(), area);
        helpCut = NotShownWhole(SharedInputBox.Widget(), SharedInputBox.ContentScrollArea(),
                                {{QStringLiteral("关闭"), SharedInputBox.CloseButton.Widget()}});
        SharedInputBox.Close();
    });
    ShowInputBox(BuiltInHelpText(), QString(), QStringLiteral("疑点说明"));
    EXPECT_TRUE(help && area.contains(*help)) << Describe(help);
    EXPECT_TRUE(helpCut.isEmpty()) << helpCut.join(QLatin1Char(' ')).toStdString();
}

class LayoutTest : public AppTest, public ::testing::WithParamInterface<double> {};

TEST_P(LayoutTest, EveryControlSitsAtItsScaledDesignerRectangle) {
    const double f = GetParam();
    SetDpiScale(f);
    rg_ZhuChuangKouLei& w = Open();
    EXPECT_EQ(w.Widget()->size(), QSize(Scaled(916, f), Scaled(695, f)));
    for (const Rect& r : kRects) {
        QWidget* c = w.ControlWidget(r.id);
        ASSERT_NE(c, nullptr) << r.id;
        // The banner snaps its height to end 2 pixels below its bottom line.
        const int height = r.id == 125 ? int(91 * f) + 2 : Scaled(r.h, f);
        EXPECT_EQ(c->geometry(), QRect(Scaled(r.x, f), Scaled(r.y, f), Scaled(r.w, f), height))
            << r.id;
        EXPECT_TRUE(c->isVisible()) << r.id;
    }
}

TEST_P(LayoutTest, ALongSavePathStaysClearOfTheCheckBoxAndTheFolderButton) {
    SetDpiScale(GetParam());
    rg_ZhuChuangKouLei& w = Open();
    w.SaveDirEdit.SetText(QStringLiteral("/home/user/") + QString(200, QLatin1Char('x')));
    auto* line = qobject_cast<QLineEdit*>(w.ControlWidget(132));
    ASSERT_NE(line, nullptr);
    const QMargins m = line->textMargins();
    const QRect text = line->contentsRect().adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const int textRight = line->mapTo(w.Widget(), text.topRight()).x();
    EXPECT_LT(textRight, w.ControlWidget(130)->geometry().left()); // the check box
    EXPECT_LT(textRight, w.ControlWidget(101)->geometry().left()); // the folder button
}

INSTANTIATE_TEST_SUITE_P(Factors, LayoutTest, ::testing::Values(1.0, 1.5));

TEST_F(AppTest, AtFactorOneAndAHalfTheFolderButtonAndClientAreaHaveTheirSizes) {
    SetDpiScale(1.5);
    rg_ZhuChuangKouLei& w = Open();
    EXPECT_EQ(w.ControlWidget(101)->geometry(), QRect(1314, 539, 36, 36));
    EXPECT_EQ(w.Widget()->size(), QSize(1374, 1043));
}

TEST_F(AppTest, WithoutStoredSettingsTheControlsShowTheirDesignerValues) {
    rg_ZhuChuangKouLei& w = Open();
    EXPECT_TRUE(w.CommentAreaRadio.IsChecked());
    EXPECT_FALSE(w.RepostAreaRadio.IsChecked());
    EXPECT_FALSE(w.LikeAreaRadio.IsChecked());
    EXPECT_EQ(w.PageCountEdit.Text(), QStringLiteral("全部"));
    EXPECT_EQ(w.PageIntervalEdit.Text(), QStringLiteral("0"));
    EXPECT_EQ(w.MinLengthEdit.Text(), QStringLiteral("不限"));
    EXPECT_EQ(w.MaxLengthEdit.Text(), QStringLiteral("不限"));
    EXPECT_EQ(w.TemplateEdit.Text(), QStringLiteral("[#日期# #时间#] @#昵称#(#ID#) : #评论#"));
    EXPECT_EQ(w.SaveDirEdit.Text(), QString());
    EXPECT_EQ(w.MergeSaveCheckBox.f.Checked, 0);
    EXPECT_EQ(w.StartButton.GetText(), QStringLiteral("开始采集"));
    EXPECT_EQ(w.LoginButton.GetText(), QStringLiteral("登录微博"));
    EXPECT_EQ(w.LoginButton.GetTooltip(), QStringLiteral("请先登录再采集"));
    // The banner filled in the version when it was created.
    EXPECT_EQ(w.Title(), QStringLiteral("Velmar·Tarnwick v2.11.0.0"));
    EXPECT_EQ(w.Widget()->windowTitle(), QStringLiteral("Velmar·Tarnwick v2.11.0.0"));
    EXPECT_TRUE(w.MinLengthEdit.IsEnabled());
    // The placeholder buttons: "#ID#" hovers white, "#昵称#" keeps its pink.
    EXPECT_EQ(w.InsertIdButton.f.BackColourHover, 0xFFFFFF);
    EXPECT_EQ(w.InsertNickButton.f.BackColourHover, 0xF4EAFF);
    EXPECT_EQ(w.InsertIdButton.GetTooltip(), QStringLiteral("点击插入到保存模板"));
    // The icons came from the program's resources.
    EXPECT_FALSE(w.SaveDirButton.f.IconNormal.isNull());
    EXPECT_EQ(w.SaveDirButton.f.IconNormal.size(), QSize(17, 17));
    EXPECT_FALSE(w.LoginButton.f.IconNormal.isNull());
}

TEST_F(AppTest, EscapeDoesNotCloseTheMainWindow) {
    rg_ZhuChuangKouLei& w = Open();
    QTest::keyClick(w.Widget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.HasWindow());
    EXPECT_TRUE(w.Widget()->isVisible());
}

TEST_F(AppTest, LogLinesAppendedBetweenTwoPassesGoIntoTheEditorAsOneInsertion) {
    rg_ZhuChuangKouLei& w = Open();
    QTextDocument* document = w.LogBox.Edit()->document();
    int insertions = 0;
    QObject::connect(document, &QTextDocument::contentsChange,
                     [&](int, int, int added) { insertions += added > 0 ? 1 : 0; });
    QString expected;
    for (int i = 0; i < 100; ++i) {
        const QString line = QStringLiteral("第 %1 行").arg(i) + QStringLiteral("\r\n");
        w.LogBox.AppendText(line);
        expected += line;
    }
    EXPECT_EQ(insertions, 0) << "nothing goes in before the event loop runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(w.LogBox.Text(), expected);

    // A reader sees the lines at once, and emptying the pane drops those not yet in.
    w.LogBox.AppendText(QStringLiteral("a\r\n"));
    EXPECT_EQ(w.LogBox.Text(), expected + QStringLiteral("a\r\n"));
    w.LogBox.AppendText(QStringLiteral("b\r\n"));
    w.LogBox.SetText(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.LogBox.Text(), QString());
    w.LogBox.AppendText(QStringLiteral("c\r\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.LogBox.Text(), QStringLiteral("c\r\n"));
}

TEST_F(AppTest, ScreenshotShowsEveryControlInPlace) {
    rg_ZhuChuangKouLei& w = Open();
    w.UrlListBox.SetText(QStringLiteral("https://weibo.com/1/A\r\nhttps://weibo.com/2/B"));
    QCoreApplication::processEvents();
    const QImage shot = w.Widget()->grab().toImage();
    ASSERT_EQ(shot.size(), w.Widget()->size());
    // Kept out of git: beside the test program in the build folder.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/main_window.png")));
    // Each control paints something other than a single flat colour inside its rectangle.
    for (const Rect& r : kRects) {
        const QRect area = QRect(r.x, r.y, r.w, r.h).intersected(shot.rect());
        if (r.id == 122) continue; // the empty log pane is one flat field with a frame
        bool varied = false;
        const QRgb first = shot.pixel(area.topLeft());
        for (int y = area.top(); y <= area.bottom() && !varied; ++y)
            for (int x = area.left(); x <= area.right() && !varied; ++x)
                varied = shot.pixel(x, y) != first;
        EXPECT_TRUE(varied) << r.id;
    }
    // The choose-directory button lies above the save-directory edit: its centre shows the
    // folder icon's colours, not the edit's white.
    const QColor mid = shot.pixelColor(876 + 12, 359 + 12);
    EXPECT_NE(mid, QColor(Qt::white));
    // The banner: its pictures (the usage-notes picture has green in it) and the sunken
    // line along its bottom.
    auto anyPixel = [&shot](const QRect& area, const std::function<bool(QColor)>& test) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(shot.pixelColor(x, y))) return true;
        return false;
    };
    EXPECT_TRUE(anyPixel(QRect(9, 1, 96, 64), [](QColor c) {
        return c.green() > 120 && c.red() < 80 && c.blue() < 80;
    }));
    EXPECT_TRUE(anyPixel(QRect(467, 8, 210, 70), [](QColor c) { return c != Qt::white; }));
    EXPECT_TRUE(anyPixel(QRect(0, 91, 900, 1), [](QColor c) { return c.lightness() < 200; }));
}

TEST_F(AppTest, OnASmallScreenAtOneAndAHalfEveryWindowStaysInsideAndEveryControlCanBeReached) {
    SetDpiScale(1.5);
    const QRect area(0, 0, 1280, 800);
    WorkAreaGuard guard(area);
    rg_ZhuChuangKouLei& w = Open();
    EXPECT_TRUE(area.contains(w.Widget()->frameGeometry()));
    // The controls keep their designed places inside the scrolled content.
    EXPECT_EQ(w.ControlWidget(101)->geometry(), QRect(1314, 539, 36, 36));
    ExpectEveryControlReachable(w);

    bool buttonsReachable = false;
    EXPECT_TRUE(area.contains(PickerFrameFromTheFolderButton(w, &buttonsReachable)));
    EXPECT_TRUE(buttonsReachable);

    const QRect help = HelpBoxFrame();
    EXPECT_TRUE(area.contains(help))
        << help.x() << "," << help.y() << " " << help.width() << "x" << help.height();

    // A screen that holds the window: as designed, nothing scrolls.
    window.reset();
    WorkAreaGuard large(QRect(0, 0, 1920, 1160));
    EXPECT_EQ(Open().ContentScrollArea(), nullptr);
    EXPECT_EQ(window->Widget()->size(), QSize(1374, 1043));
}

// At 1x the user drags the main window down to 400 x 300: it keeps its design and scrolls,
// with both scroll bars, to every control, those at the bottom right too. On X the window
// system resizes it, as a drag of its border does.
TEST_F(AppTest, TheMainWindowMadeSmallerThanItsDesignScrollsToEveryControlAlsoOnX11) {
    rg_ZhuChuangKouLei& w = Open();
    QWidget* window = w.Widget();
    ASSERT_EQ(w.ContentScrollArea(), nullptr);
    if (testsupport::OnXDisplay()) {
        ASSERT_TRUE(testsupport::WaitUntil([window] { return window->isVisible(); }));
        ASSERT_TRUE(
            testsupport::Xdotool({QStringLiteral("windowsize"), QString::number(window->winId()),
                                  QStringLiteral("400"), QStringLiteral("300")}));
        ASSERT_TRUE(testsupport::WaitUntil([window] { return window->size() == QSize(400, 300); }));
    } else {
        window->resize(400, 300);
    }
    QCoreApplication::processEvents();
    QScrollArea* scroll = w.ContentScrollArea();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->geometry(), window->rect());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    ExpectEveryControlReachable(w);
    // The folder button, at the far right, shows whole once scrolled to.
    EXPECT_TRUE(scroll->viewport()->rect().contains(ScrollIntoView(scroll, w.ControlWidget(101))));
}

TEST_F(AppTest, TheMainWindowAndThePickerStayInsideTheRealScreenOnX11) {
    if (!testsupport::OnXDisplay()) GTEST_SKIP() << "needs an X display";
    WorkAreaGuard real{QRect()}; // the X server's own screen
    SetDpiScale(1.5);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (area.height() >= 1043 + 40) GTEST_SKIP() << "the X screen holds the whole window";
    rg_ZhuChuangKouLei& w = Open();
    ASSERT_TRUE(testsupport::WaitUntil([&w] { return w.Widget()->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(w.Widget()->frameGeometry()));
    ExpectEveryControlReachable(w);

    // The folder button, scrolled into view, opens the picker on a real click.
    ScrollIntoView(w.ContentScrollArea(), w.SaveDirButton.Widget());
    QCoreApplication::processEvents();
    QRect frame;
    bool closed = false;
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting([&](rg_VelmarLiuLanWenJianGaLei& p) {
        QTimer::singleShot(0, [&] {
            frame = p.Widget()->frameGeometry();
            closed = p.Close();
        });
    });
    QWidget* button = w.SaveDirButton.Widget();
    ASSERT_TRUE(testsupport::XdotoolClickAt(button->mapToGlobal(button->rect().center())));
    const bool shown = testsupport::WaitUntil([&closed] { return closed; }, 10000);
    rg_VelmarLiuLanWenJianGaLei::SetShownHookForTesting(nullptr);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(area.contains(frame));
}
