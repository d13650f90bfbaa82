#include "trees/dir_tree_menu.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace {

struct MenuRow {
    int level;
    const char16_t* caption;
    int id;
    const char* key;
    int ctrl, shift, separator;
};
constexpr MenuRow kRows[] = {
    {0, u"顶级菜单", 60000, "", 0, 0, 0},       {1, u"读入", 60002, "F5", 0, 0, 0},
    {1, u"打开", 60003, "F3", 0, 0, 0},         {1, u"", 0, "", 0, 0, 1},
    {1, u"重命名", 60005, "F2", 0, 0, 0},       {1, u"删除", 60006, "Del", 0, 0, 0},
    {1, u"新建", 60014, "", 0, 0, 0},           {1, u"", 0, "", 0, 0, 1},
    {1, u"复制名称", 60008, "C", 1, 1, 0},      {1, u"复制路径", 60009, "C", 1, 0, 0},
    {1, u"跳转剪贴板路径", 60017, "", 0, 0, 0}, {1, u"", 0, "", 0, 0, 1},
    {1, u"批量选中", 60011, "", 0, 0, 0},       {1, u"刷新子目录", 60012, "", 0, 0, 0},
    {1, u"加入收藏夹", 60013, "F7", 0, 0, 0},   {1, u"", 0, "", 0, 0, 1},
    {1, u"重建目录树", 60016, "", 0, 0, 0},
};

// The shortcut as the menu shows it beside the caption; the keys themselves reach the
// commands through the tree's key handler, so no shortcut is registered.
QString ShortcutText(const QString& key, bool ctrl, bool shift) {
    if (key.isEmpty()) return QString();
    QString text;
    if (ctrl) text += QStringLiteral("Ctrl+");
    if (shift) text += QStringLiteral("Shift+");
    return text + key;
}

} // namespace

struct rg_VelmarMuLuShuKuangCaiChanLei::Holder {
    std::unique_ptr<QMenu> top;
    QMenu* sub = nullptr;
    std::map<int, QAction*> items;
};

QString rg_VelmarMuLuShuKuangCaiChanLei::GetMenuDefinition() const {
    QStringList lines{QStringLiteral("1")};
    for (const MenuRow& r : kRows) {
        const QString caption = QString::fromUtf16(r.caption);
        lines << QString::number(r.level) << caption << caption << QString::number(r.id)
              << QString() << QString::fromLatin1(r.key) << QString::number(r.ctrl)
              << QString::number(r.shift) << QString::number(r.separator) << QStringLiteral("0")
              << QStringLiteral("0");
    }
    return lines.join(QLatin1Char('\n'));
}

QMenu* rg_VelmarMuLuShuKuangCaiChanLei::BuiltMenu() {
    if (holder_) return holder_->top.get();
    const QStringList lines = GetMenuDefinition().split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines[0] != QLatin1String("1")) return nullptr;
    auto holder = std::make_shared<Holder>();
    for (qsizetype i = 1; i + 11 <= lines.size(); i += 11) {
        const int level = lines[i].toInt();
        const QString caption = lines[i + 1];
        const int id = lines[i + 3].toInt();
        if (level == 0) {
            holder->top = std::make_unique<QMenu>(caption);
            holder->sub = nullptr;
            continue;
        }
        if (!holder->top) return nullptr;
        if (!holder->sub) holder->sub = holder->top->addMenu(caption);
        if (lines[i + 8] == QLatin1String("1")) {
            holder->sub->addSeparator();
            continue;
        }
        const QString shortcut = ShortcutText(lines[i + 5], lines[i + 6] == QLatin1String("1"),
                                              lines[i + 7] == QLatin1String("1"));
        QAction* action = holder->sub->addAction(
            shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
        action->setObjectName(lines[i + 2]);
        action->setData(id);
        action->setCheckable(lines[i + 9] == QLatin1String("1"));
        action->setChecked(lines[i + 9] == QLatin1String("1"));
        action->setEnabled(lines[i + 10] != QLatin1String("1"));
        holder->items[id] = action;
    }
    if (!holder->top) return nullptr;
    holder_ = holder;
    return holder_->top.get();
}

QMenu* rg_VelmarMuLuShuKuangCaiChanLei::FirstSubMenu() {
    return BuiltMenu() ? holder_->sub : nullptr;
}

QAction* rg_VelmarMuLuShuKuangCaiChanLei::Item(int id) {
    if (!BuiltMenu()) return nullptr;
    auto it = holder_->items.find(id);
    return it == holder_->items.end() ? nullptr : it->second;
}

void rg_VelmarMuLuShuKuangCaiChanLei::EnableItem(int id, bool enabled) {
    if (QAction* a = Item(id)) a->setEnabled(enabled);
}

bool rg_VelmarMuLuShuKuangCaiChanLei::IsItemEnabled(int id) {
    QAction* a = Item(id);
    return a && a->isEnabled();
}
