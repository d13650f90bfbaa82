// Pictures of the open combo list and of the colour chooser, written to
// build/tests/screenshots/ for a look by eye (not compared against stored pictures).
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include "framework/gui/colour.h"
#include "framework/gui/gui_app.h"
#include "support/wait_until.h"
#include "widgets/colour_chooser.h"
#include "widgets/combo_box.h"

using testsupport::WaitUntil;

namespace {
// The pictures go into a screenshots folder next to the test program, made on demand; mkpath also
// succeeds when the folder exists, so later runs overwrite the files.
QString ShotPath(const QString& name) {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}
} // namespace

TEST(Screenshots, OpenComboListAndColourChooser) {
    // Scale 1 keeps the pixel offsets and the chooser size checked below in plain pixels.
    SetDpiScale(1.0);
    SetDpiScale(1.0);
    {
        QWidget top;
        top.resize(420, 360);
        rg_VelmarZuGeKuang1 combo;
        combo.f.NumberItems = 1;
        combo.SetCaption(QStringLiteral("命令："));
        // The body sits at (10, 10) and is 30 high; the pixel checks below are offsets from that
        // corner.
        combo.CreateInContainer(&top, 10, 10, 400, 30);
        top.show();
        // Items are set and the list is opened only after the control reports itself shown.
        ASSERT_TRUE(WaitUntil([&] { return combo.f.Shown != 0; }));
        // Twelve lines separated by CRLF, among them a "[-]" line and two lines that carry numbers
        // after "||||".
        combo.SetItemsText(QStringLiteral("打开主页 example.com\r\n复制全部内容\r\n[-]\r\n"
                                          "分组标题||||8404992\r\n不可选的一行||||1\r\n"
                                          "第六项\r\n第七项\r\n第八项\r\n第九项\r\n第十项\r\n"
                                          "第十一项\r\n第十二项"));
        combo.SelectIndex(1);
        combo.ToggleList();
        ASSERT_EQ(combo.f.ListOpen, 1);
        // The third argument lands 4 pixels into the sixth list row: 30 for the body, 2 for the
        // frame, then five row heights.
        combo.OnCanvasMouseMove(103, 60, 30 + 2 + combo.GetRowHeight() * 5 + 4, 0);
        const QImage shot = top.grab().toImage();
        ASSERT_TRUE(shot.save(ShotPath(QStringLiteral("combo_list_open.png"))));
        // The list hangs below the body inside its white frame.
        EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, ColorFromColorRef(0xFF8800).rgb() & 0xFFFFFF);
        EXPECT_EQ(shot.pixel(10, 10 + 30 + 1) & 0xFFFFFF,
                  ColorFromColorRef(0xC0C0C0).rgb() & 0xFFFFFF);
        EXPECT_EQ(shot.pixel(12, 10 + 30 + 3) & 0xFFFFFF, 0xFFFFFFu);
    }
    {
        QWidget top;
        top.resize(300, 200);
        rg_VelmarZuGeKuang1 combo;
        // In colour mode each item is a caption and a number after "|", and SelectByValue(255)
        // picks the one whose number is 255.
        combo.f.ColourMode = 1;
        combo.CreateInContainer(&top, 10, 10, 280, 30);
        top.show();
        ASSERT_TRUE(WaitUntil([&] { return combo.f.Shown != 0; }));
        combo.SetItemsText(QStringLiteral("其他颜色...|-2\r\n黑色|0\r\n白色|-1\r\n红色|255\r\n"
                                          "黄色|65535\r\n蓝色|16711680"));
        combo.SelectByValue(255);
        combo.ToggleList();
        const QImage shot = top.grab().toImage();
        ASSERT_TRUE(shot.save(ShotPath(QStringLiteral("combo_colour_list_open.png"))));
    }
    {
        // A long list with its scroll bar, the current item brought into view.
        QWidget top;
        top.resize(300, 260);
        rg_VelmarZuGeKuang1 combo;
        combo.CreateInContainer(&top, 10, 10, 280, 30);
        top.show();
        ASSERT_TRUE(WaitUntil([&] { return combo.f.Shown != 0; }));
        QStringList lines;
        // Forty rows are more than the list shows, so the scroll bar must be visible, with row 12
        // selected before opening.
        for (int i = 1; i <= 40; ++i)
            lines.append(QStringLiteral("第 %1 项").arg(i));
        combo.SetItemsText(lines.join(QStringLiteral("\r\n")));
        combo.SelectIndex(12);
        combo.ToggleList();
        ASSERT_NE(combo.ScrollBarRef(), nullptr);
        EXPECT_FALSE(combo.ScrollBarRef()->Window()->isHidden());
        const QImage shot = top.grab().toImage();
        ASSERT_TRUE(shot.save(ShotPath(QStringLiteral("combo_long_list_open.png"))));
    }
    {
        rg_VelmarYanSeXuanZeChuangKouLei chooser;
        ASSERT_TRUE(chooser.Create(nullptr));
        chooser.Widget()->show();
        // A non-zero Gap is taken as the sign that the chooser has been shown and laid out.
        ASSERT_TRUE(WaitUntil([&] { return chooser.Gap != 0; }));
        QList<int> none;
        chooser.SetColour(none, 0xCC6633, 0);
        chooser.UpdateStatusLine();
        // The centre of cell (8, 12) is passed to DrawPalette, and repaint draws at once so the
        // grab captures it.
        const QPoint cell = chooser.CellRect(8, 12).center();
        chooser.DrawPalette(cell.x(), cell.y());
        chooser.Widget()->repaint();
        const QImage shot = chooser.Widget()->grab().toImage();
        ASSERT_TRUE(shot.save(ShotPath(QStringLiteral("colour_chooser.png"))));
        // At scale 1 the chooser is expected to be exactly 797 by 490.
        EXPECT_EQ(shot.size(), QSize(797, 490));
    }
    // Only two of the four pictures are checked again for existence.
    EXPECT_TRUE(QFile::exists(ShotPath(QStringLiteral("combo_list_open.png"))));
    EXPECT_TRUE(QFile::exists(ShotPath(QStringLiteral("colour_chooser.png"))));
}
