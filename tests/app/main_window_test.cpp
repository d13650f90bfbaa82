#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <functional>

#include "app_fixture.h"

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
} // namespace

class LayoutTest : public AppTest, public ::testing::WithParamInterface<double> {};

TEST_P(LayoutTest, EveryControlSitsAtItsScaledDesignerRectangle) {
    const double f = GetParam();
    SetGuiDpiFactor(f);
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
    SetGuiDpiFactor(GetParam());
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
    SetGuiDpiFactor(1.5);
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
