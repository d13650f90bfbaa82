// The directory tree's context menu: its definition text and the menu built from it.
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include "trees/dir_tree_menu.h"

namespace {

TEST(DirTreeMenu, DefinitionTextHoldsSeventeenItemsOfElevenLines) {
    rg_VelmarMuLuShuKuangCaiChanLei menu;
    const QString text = menu.GetMenuDefinition();
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1 + 17 * 11);
    EXPECT_EQ(lines[0], QStringLiteral("1"));
    // Item 9, "复制名称": Ctrl+Shift+C.
    const QStringList copyName = lines.mid(1 + 8 * 11, 11);
    EXPECT_EQ(copyName, (QStringList{"1", "复制名称", "复制名称", "60008", "", "C", "1", "1", "0",
                                     "0", "0"}));
    // Item 15, "加入收藏夹": F7; item 4, a separator.
    EXPECT_EQ(lines.mid(1 + 14 * 11, 11), (QStringList{"1", "加入收藏夹", "加入收藏夹", "60013", "",
                                                       "F7", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(lines.mid(1 + 3 * 11, 11),
              (QStringList{"1", "", "", "0", "", "", "0", "0", "1", "0", "0"}));
}

TEST(DirTreeMenu, BuiltMenuShowsCaptionsShortcutsAndSeparators) {
    rg_VelmarMuLuShuKuangCaiChanLei menu;
    ASSERT_NE(menu.BuiltMenu(), nullptr);
    EXPECT_EQ(menu.BuiltMenu()->title(), QStringLiteral("顶级菜单"));
    // The captions are read from the first submenu of the top menu titled "顶级菜单", not from the top
    // menu itself.
    QMenu* popup = menu.FirstSubMenu();
    ASSERT_NE(popup, nullptr);
    QStringList shown;
    for (QAction* a : popup->actions())
        shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(shown,
              (QStringList{"读入\tF5", "打开\tF3", "-", "重命名\tF2", "删除\tDel", "新建", "-",
                           "复制名称\tCtrl+Shift+C", "复制路径\tCtrl+C", "跳转剪贴板路径", "-",
                           "批量选中", "刷新子目录", "加入收藏夹\tF7", "-", "重建目录树"}));
    // Item finds an action by its id, which the action also carries as its data; 60001 belongs to
    // no item, so the lookup gives null.
    ASSERT_NE(menu.Item(60016), nullptr);
    EXPECT_EQ(menu.Item(60016)->data().toInt(), 60016);
    EXPECT_EQ(menu.Item(60001), nullptr);
    // The key texts are only shown: no shortcut is registered that could fire elsewhere.
    for (QAction* a : popup->actions())
        EXPECT_TRUE(a->shortcut().isEmpty());

    menu.EnableItem(60006, false);
    EXPECT_FALSE(menu.IsItemEnabled(60006));
    // The copy shares the built menu, so the item disabled on the original is disabled in the copy
    // too; once the original is Reset, the two no longer compare equal.
    rg_VelmarMuLuShuKuangCaiChanLei copy = menu;
    EXPECT_TRUE(copy.IsEqual(menu)); // copies share the built menu
    EXPECT_FALSE(copy.IsItemEnabled(60006));
    menu.Reset();
    EXPECT_FALSE(copy.IsEqual(menu));
}

} // namespace
