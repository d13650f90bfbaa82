/*
 * Turns the fixed row table into the context menu's definition text and builds the menu from it on
 * first use, keeping it in a shared holder. Every lookup, enable and enabled check goes through
 * that built menu, and each answers null or false, or does nothing, when the menu cannot be built.
 */
#include "trees/dir_tree_menu.h"

#include <QAction>
#include <QMenu>

namespace {

// level, caption, name (the caption), id, separator, shortcut key, Ctrl, Shift
constexpr MenuDefinitionRow kRows[] = {
    {0, u"顶级菜单", nullptr, 60000},
    {1, u"读入", nullptr, 60002, 0, "F5"},
    {1, u"打开", nullptr, 60003, 0, "F3"},
    {1, u"", nullptr, 0, 1},
    {1, u"重命名", nullptr, 60005, 0, "F2"},
    {1, u"删除", nullptr, 60006, 0, "Del"},
    {1, u"新建", nullptr, 60014},
    {1, u"", nullptr, 0, 1},
    {1, u"复制名称", nullptr, 60008, 0, "C", 1, 1},
    {1, u"复制路径", nullptr, 60009, 0, "C", 1, 0},
    {1, u"跳转剪贴板路径", nullptr, 60017},
    {1, u"", nullptr, 0, 1},
    {1, u"批量选中", nullptr, 60011},
    {1, u"刷新子目录", nullptr, 60012},
    {1, u"加入收藏夹", nullptr, 60013, 0, "F7"},
    {1, u"", nullptr, 0, 1},
    {1, u"重建目录树", nullptr, 60016},
};

} // namespace

QString rg_VelmarMuLuShuKuangCaiChanLei::GetMenuDefinition() const {
    return MenuDefinitionText(kRows);
}

QMenu* rg_VelmarMuLuShuKuangCaiChanLei::BuiltMenu() {
    // A failed build leaves holder_ null, so the next call tries to build again.
    if (!holder_) holder_ = BuildDefinedMenu(GetMenuDefinition());
    return holder_ ? holder_->top.get() : nullptr;
}

QMenu* rg_VelmarMuLuShuKuangCaiChanLei::FirstSubMenu() {
    // BuiltMenu runs first so that holder_ is set before it is read.
    return BuiltMenu() ? holder_->sub : nullptr;
}

QAction* rg_VelmarMuLuShuKuangCaiChanLei::Item(int id) {
    return BuiltMenu() ? holder_->Item(id) : nullptr;
}

void rg_VelmarMuLuShuKuangCaiChanLei::EnableItem(int id, bool enabled) {
    if (QAction* a = Item(id)) a->setEnabled(enabled);
}

bool rg_VelmarMuLuShuKuangCaiChanLei::IsItemEnabled(int id) {
    QAction* a = Item(id);
    // An unknown id answers false, the same as a greyed item.
    return a && a->isEnabled();
}
