/*
 * Converts a built-in menu table into the LF-separated definition text, and turns such a text back
 * into a QMenu with a popup under its top item. Each item takes 11 lines: the writer emits them
 * and the parser reads them by fixed offsets. For every row, MenuDefinitionText writes "0" for
 * both the check-mark and greyed lines, so menus built from tables come out unchecked and enabled.
 */
#include "widgets/menu_definition.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace {
// An empty key gives no text whatever the modifiers; key "F5" with ctrl only gives "Ctrl+F5".
QString ShortcutText(const QString& key, bool ctrl, bool shift) {
    if (key.isEmpty()) return QString();
    QString text;
    if (ctrl) text += QStringLiteral("Ctrl+");
    if (shift) text += QStringLiteral("Shift+");
    return text + key;
}
} // namespace

QString MenuDefinitionText(std::span<const MenuDefinitionRow> rows) {
    QStringList lines{QStringLiteral("1")};
    for (const MenuDefinitionRow& r : rows) {
        const QString caption = QString::fromUtf16(r.caption);
        // A row whose name is null takes its caption as its name.
        lines << QString::number(r.level) << caption
              << (r.name ? QString::fromUtf16(r.name) : caption) << QString::number(r.id)
              << QString() << QString::fromLatin1(r.key) << QString::number(r.ctrl)
              << QString::number(r.shift) << QString::number(r.separator) << QStringLiteral("0")
              << QStringLiteral("0");
    }
    return lines.join(QLatin1Char('\n'));
}

QAction* DefinedMenu::Item(int id) const {
    auto it = items.find(id);
    return it == items.end() ? nullptr : it->second;
}

std::shared_ptr<DefinedMenu> BuildDefinedMenu(const QString& definition) {
    const QStringList lines = definition.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines[0] != QLatin1String("1")) return nullptr;
    auto menu = std::make_shared<DefinedMenu>();
    // A trailing group shorter than 11 lines is ignored: with 23 lines, groups start at 1 and 12,
    // and the next one at 23 does not fit.
    for (qsizetype i = 1; i + 11 <= lines.size(); i += 11) {
        const int level = lines[i].toInt();
        const QString caption = lines[i + 1];
        const int id = lines[i + 3].toInt();
        if (level == 0) {
            // A later level-0 item replaces the top and drops the current popup, so the next item
            // starts a new one.
            menu->top = std::make_unique<QMenu>(caption);
            menu->sub = nullptr;
            continue;
        }
        if (!menu->top) return nullptr;
        // The popup is created by the first item after the top and captioned by it.
        if (!menu->sub) menu->sub = menu->top->addMenu(caption);
        // Separator rows add no action and no entry in items.
        if (lines[i + 8] == QLatin1String("1")) {
            menu->sub->addSeparator();
            continue;
        }
        const QString shortcut = ShortcutText(lines[i + 5], lines[i + 6] == QLatin1String("1"),
                                              lines[i + 7] == QLatin1String("1"));
        QAction* action = menu->sub->addAction(
            shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
        action->setObjectName(lines[i + 2]);
        action->setData(id);
        action->setCheckable(lines[i + 9] == QLatin1String("1"));
        action->setChecked(lines[i + 9] == QLatin1String("1"));
        action->setEnabled(lines[i + 10] != QLatin1String("1"));
        // With duplicate ids, the later action is the one kept.
        menu->items[id] = action;
    }
    if (!menu->top) return nullptr;
    return menu;
}
