/*
 * Checks how a configuration object ties controls to stored values. With SaveFlag 1, each Bind
 * call writes the control's value into CurrentSection; with SaveFlag 0, it reads the stored value
 * back into the control. Keys are a per-kind prefix ("编辑框", "单选框", "Velmar选中框") followed by the
 * explicit key, or else by the object name or caption. Checked states are stored as "真" or "假".
 * BindSuperEditBox keeps its text in a file of its own under the configuration's directory rather
 * than in the section.
 */
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>

#include "framework/gui/controls.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "widgets/check_box.h"
#include "widgets/control_binding.h"
#include "widgets/super_edit.h"

// With no stored section, loading leaves every control as it was, including the multi-line text
// with CRLF.
TEST(ControlBinding, MissingSectionKeepsEveryControlsValue) {
    rg_VelmarMFCZuJianPeiZhiLei config;
    config.CurrentSection = "主界面.采集设置";
    QLineEdit edit("12");
    edit.setObjectName("采集页数");
    QRadioButton radio("评论区");
    radio.setChecked(true);
    rg_VelmarXuanZhongKuang1 box;
    box.f.Checked = 1;
    rg_VelmarChaoJiBianJiKuang1 rich;
    rich.SetWholeText("a\r\nb");
    testsupport::TempDir dir;
    // The file path points into an empty temp directory, so the BindSuperEditBox load finds no
    // value file to read.
    config.FilePath = dir.File("软件配置.ini");

    config.SaveFlag = 0;
    config.BindEditBox(edit, "");
    config.BindRadioBox(radio, "");
    config.BindCheckBox(box, "");
    config.BindSuperEditBox(rich, "地址");
    EXPECT_EQ(edit.text(), "12");
    EXPECT_TRUE(radio.isChecked());
    EXPECT_EQ(box.f.Checked, 1);
    EXPECT_EQ(rich.WholeText(), "a\r\nb");
    EXPECT_FALSE(config.HasSection("主界面.采集设置")); // loading writes nothing
}

TEST(ControlBinding, KeysFromPrefixesNamesAndExplicitKeys) {
    rg_VelmarMFCZuJianPeiZhiLei config;
    config.CurrentSection = "S";
    config.SaveFlag = 1;
    QLineEdit named("3");
    named.setObjectName("采集页数");
    QLineEdit unnamed("x");
    QLineEdit multi;
    multi.setText("line");
    config.BindEditBox(named, "");
    config.BindEditBox(unnamed, "");
    config.BindEditBox(multi, "间隔");
    // The key is the prefix plus the object name: "编辑框" followed by "采集页数".
    EXPECT_EQ(config.GetText("编辑框采集页数", "-"), "3");
    // With no object name and no explicit key, the key is the bare prefix.
    EXPECT_EQ(config.GetText("编辑框", "-"), "x");
    EXPECT_EQ(config.GetText("编辑框间隔", "-"), "line");
    // The two remembered entries belong to named and unnamed.
    EXPECT_EQ(config.ControlKeyMap.size(), 2u); // an explicit key is not remembered

    config.SaveFlag = 0;
    config.SetText("编辑框采集页数", "99");
    // Loading reuses the remembered key, so the value set under "编辑框采集页数" reaches the control.
    config.BindEditBox(named, "");
    EXPECT_EQ(named.text(), "99");
}

TEST(ControlBinding, RecaptionedRadioKeepsItsFirstKey) {
    rg_VelmarMFCZuJianPeiZhiLei config;
    config.CurrentSection = "S";
    config.SaveFlag = 1;
    QWidget parent;
    QRadioButton radio("评论区", &parent);
    QRadioButton sibling("点赞区", &parent);
    radio.setChecked(true);
    config.BindRadioBox(radio, "");
    EXPECT_TRUE(config.GetBool("单选框评论区", false));
    // Both the caption and the checked state change before the second save.
    radio.setText("转发区");
    sibling.setChecked(true);
    ASSERT_FALSE(radio.isChecked());
    config.BindRadioBox(radio, "");
    // The second save lands under the first caption's key with "假", and the new caption never gets
    // a key.
    EXPECT_EQ(config.GetText("单选框评论区", "-"), "假");
    EXPECT_EQ(config.GetText("单选框转发区", "-"), "-");
}

TEST(ControlBinding, RadioButtonsLoadExactlyAsStored) {
    struct Case {
        const char *a, *b;
        bool checkedA, checkedB;
    };
    // Only an exact "真" checks a button, so "yes" counts as unchecked. Two "真" values leave both
    // buttons checked even though they share a parent.
    for (const Case c : {Case{"真", "真", true, true}, Case{"假", "假", false, false},
                         Case{"假", "真", false, true}, Case{"yes", "真", false, true}}) {
        SCOPED_TRACE(std::string(c.a) + c.b);
        rg_VelmarMFCZuJianPeiZhiLei config;
        config.CurrentSection = "S";
        config.SetText("单选框A", c.a);
        config.SetText("单选框B", c.b);
        QWidget parent;
        auto* a = new QRadioButton("A", &parent);
        auto* b = new QRadioButton("B", &parent);
        // A starts checked, so the unchecked cases show that loading clears it.
        a->setChecked(true);
        config.BindRadioBox(*a, "");
        config.BindRadioBox(*b, "");
        EXPECT_EQ(a->isChecked(), c.checkedA);
        EXPECT_EQ(b->isChecked(), c.checkedB);
        EXPECT_TRUE(a->autoExclusive()); // the radio buttons stay a group for the user
    }
}

TEST(ControlBinding, RichEditValueFileWrittenOnlyWhenChanged) {
    testsupport::TempDir dir;
    rg_VelmarMFCZuJianPeiZhiLei config;
    config.FilePath = dir.File("软件配置.ini");
    config.CurrentSection = "主界面.采集设置";
    config.SaveFlag = 1;
    rg_VelmarChaoJiBianJiKuang1 rich;
    rich.setObjectName("地址");
    rich.SetWholeText("https://a\r\nhttps://b");
    config.BindSuperEditBox(rich, "");
    // The value file name embeds both the section and the name-based key.
    const QString file = "ini/[主界面.采集设置]Velmar超级编辑框地址";
    ASSERT_TRUE(dir.Exists(file));
    const QString expected = "https://a\r\nhttps://b";
    // The file holds the raw UTF-16 code units, two bytes each, with no terminator.
    EXPECT_EQ(dir.Read(file),
              QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2));
    // A second save of the same content leaves the file alone.
    ASSERT_TRUE(dir.Write(file, "marker"));
    // The file now holds "marker", so any rewrite by an unchanged save would show.
    config.BindSuperEditBox(rich, "");
    EXPECT_EQ(dir.Read(file), "marker");
    // A changed content is written.
    rich.SetWholeText("https://c");
    config.BindSuperEditBox(rich, "");
    EXPECT_EQ(dir.Read(file).size(), 9 * 2);
    // Loading reads it back.
    rg_VelmarChaoJiBianJiKuang1 other;
    config.SaveFlag = 0;
    // A fresh control loads through the explicit key "地址", which matches the object name used when
    // saving.
    config.BindSuperEditBox(other, "地址");
    EXPECT_EQ(other.WholeText(), "https://c");
}

TEST(ControlBinding, CheckBoxRepaintedOnlyWhenTheStoredValueDiffers) {
    rg_VelmarMFCZuJianPeiZhiLei config;
    config.CurrentSection = "S";
    QWidget window;
    window.resize(300, 100);
    rg_VelmarXuanZhongKuang1 box;
    box.SetText("合并保存");
    box.f.Checked = 1;
    box.CreateInContainer(&window, 0, 0, 200, 40);
    window.show();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return box.f.Shown == 1; }));
    const QImage before = box.ViewPicture();
    // The colour change shows in the picture only if binding repaints the box.
    box.f.TextColourNormal = 0x0000FF; // changed without a repaint
    config.SetBool("Velmar选中框合并保存", true);
    config.BindCheckBox(box, "");
    // Stored true matches Checked 1, so the box is not repainted.
    EXPECT_EQ(box.ViewPicture(), before);
    config.SetBool("Velmar选中框合并保存", false);
    config.BindCheckBox(box, "");
    EXPECT_EQ(box.f.Checked, 0);
    EXPECT_NE(box.ViewPicture(), before);
    // Loading the state does not touch the caption.
    EXPECT_EQ(box.GetText(), "合并保存");
    config.SaveFlag = 1;
    config.BindCheckBox(box, "");
    // Saving writes the unchecked state as "假".
    EXPECT_EQ(config.GetText("Velmar选中框合并保存", "-"), "假");
}

TEST(ControlBinding, ResetReturnsToANewObject) {
    GlobalConfig.CurrentSection = "S";
    GlobalConfig.SaveFlag = 1;
    QLineEdit edit("v");
    // Binding the global with SaveFlag 1 fills both a section and ControlKeyMap, so Reset has
    // something to clear.
    GlobalConfig.BindEditBox(edit, "");
    GlobalConfig.Reset();
    EXPECT_TRUE(GlobalConfig.CurrentSection.isEmpty());
    EXPECT_TRUE(GlobalConfig.ControlKeyMap.empty());
    EXPECT_EQ(GlobalConfig.SaveFlag, 0);
    EXPECT_FALSE(GlobalConfig.HasSection("S"));
    EXPECT_TRUE(GlobalConfig.IsEqual(GlobalConfig));
}

TEST(ControlBinding, FrameworkControlsSaveAndLoad) {
    rg_VelmarMFCZuJianPeiZhiLei config;
    config.CurrentSection = "S";
    rg_ZuJianBuJuQi form;
    // The layouter must exist before the controls are created inside it.
    ASSERT_TRUE(form.CreateInWidget(nullptr, QRect(0, 0, 300, 200), 1));
    rg_edit_box edit;
    rg_radio_box a, b;
    rg_check_box check;
    edit.SetText("5\r\n6");
    a.SetText("A");
    b.SetText("B");
    check.SetText("C");
    ASSERT_TRUE(edit.CreateInContainer(form, 0, 0, 100, 20, 11));
    ASSERT_TRUE(a.CreateInContainer(form, 0, 30, 100, 20, 12));
    ASSERT_TRUE(b.CreateInContainer(form, 0, 60, 100, 20, 13));
    ASSERT_TRUE(check.CreateInContainer(form, 0, 90, 100, 20, 14));
    // The key comes from the object name of the underlying widget, giving "编辑框间隔".
    edit.Widget()->setObjectName("间隔");

    config.SaveFlag = 1;
    check.SetChecked(true);
    config.BindEditBox(edit, "");
    config.BindRadioBox(a, "");
    config.BindCheckBox(check, "");
    EXPECT_EQ(config.GetText("编辑框间隔", "-"), "5\r\n6");
    // Radio box a was never checked, so it saves "假".
    EXPECT_EQ(config.GetText("单选框A", "-"), "假");
    EXPECT_EQ(config.GetText("Velmar选中框C", "-"), "真");

    // Two stored "真" leave both radio boxes selected; a changed text comes back.
    config.SaveFlag = 0;
    // Loading does not keep radio boxes exclusive: both stored "真" values check both boxes.
    config.SetBool("单选框A", true);
    config.SetBool("单选框B", true);
    config.SetBool("Velmar选中框C", false);
    config.SetText("编辑框间隔", "9");
    config.BindRadioBox(a, "");
    config.BindRadioBox(b, "");
    config.BindCheckBox(check, "");
    config.BindEditBox(edit, "");
    EXPECT_TRUE(a.IsChecked());
    EXPECT_TRUE(b.IsChecked());
    EXPECT_FALSE(check.IsChecked());
    EXPECT_EQ(edit.Text(), "9");
}
