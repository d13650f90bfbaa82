#pragma once
#include <QString>
#include <map>
#include <memory>
#include <span>

class QAction;
class QMenu;

// Context menus are described by a definition text: lines separated by LF, "1", then
// 11 lines per item: level, caption, name, id, an empty text, shortcut key name, Ctrl,
// Shift, separator, check mark, greyed. The level-0 item is the top; the items after it
// form its popup.

// One item of a menu's built-in table.
struct MenuDefinitionRow {
    int level;
    const char16_t* caption;
    const char16_t* name; // null: the caption
    int id;
    int separator = 0;
    const char* key = ""; // shortcut key name, shown beside the caption
    int ctrl = 0;
    int shift = 0;
};

// The definition text of a table (neither check marks nor greyed items).
QString MenuDefinitionText(std::span<const MenuDefinitionRow> rows);

// The menu a definition text describes; the items keyed by their ids.
struct DefinedMenu {
    std::unique_ptr<QMenu> top;
    QMenu* sub = nullptr; // the popup under the top item
    std::map<int, QAction*> items;

    QAction* Item(int id) const;
};

// Null when the text is not a definition or names no top item before its first item.
// The shortcut is only shown beside the caption: the keys reach the commands through
// the owner's key handler, so none is registered.
std::shared_ptr<DefinedMenu> BuildDefinedMenu(const QString& definition);
