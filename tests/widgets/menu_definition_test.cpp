// Menus built from a definition text: the paths the built-in tables do not reach.
#include <QAction>
#include <QMenu>
#include <QStringList>
#include <gtest/gtest.h>

#include "widgets/menu_definition.h"

namespace {

// Item joins the fields with newlines, one field per line; a definition text is a first line of
// "1" followed by such items, each of eleven fields, and every level-1 item here comes after a
// level-0 entry.
QString Item(const QStringList& fields) {
    return fields.join(QLatin1Char('\n'));
}

TEST(MenuDefinition, TextsThatDescribeNoMenuBuildNone) {
    const QString top = Item({"0", "top", "top", "1", "", "", "0", "0", "0", "0", "0"});
    const QString item = Item({"1", "a", "a", "2", "", "", "0", "0", "0", "0", "0"});
    // An empty text, a first line of "2" instead of "1", and a level-1 item placed before any
    // level-0 entry each build no menu; only the level-0 entry followed by its item builds one.
    EXPECT_EQ(BuildDefinedMenu(QString()), nullptr);
    EXPECT_EQ(BuildDefinedMenu(QStringLiteral("2\n") + top), nullptr);
    EXPECT_EQ(BuildDefinedMenu(QStringLiteral("1\n") + item + QLatin1Char('\n') + top), nullptr);
    EXPECT_NE(BuildDefinedMenu(QStringLiteral("1\n") + top + QLatin1Char('\n') + item), nullptr);
}

TEST(MenuDefinition, CheckMarkGreyedAndShortcutFieldsReachTheActions) {
    const QString text =
        QStringList{"1", Item({"0", "top", "top", "1", "", "", "0", "0", "0", "0", "0"}),
                    Item({"1", "Checked", "checked", "7", "", "F9", "0", "1", "0", "1", "0"}),
                    Item({"1", "Greyed", "greyed", "8", "", "", "1", "0", "0", "0", "1"})}
            .join(QLatin1Char('\n'));
    const auto menu = BuildDefinedMenu(text);
    ASSERT_NE(menu, nullptr);
    // Items are looked up by the fourth field, so 7 and 8 are the ids given in the text.
    QAction* checked = menu->Item(7);
    QAction* greyed = menu->Item(8);
    ASSERT_NE(checked, nullptr);
    ASSERT_NE(greyed, nullptr);
    // The key field "F9" together with one of the set flag fields comes out as a tab and
    // "Shift+F9" after the caption.
    EXPECT_EQ(checked->text(), QStringLiteral("Checked\tShift+F9"));
    EXPECT_EQ(checked->objectName(), QStringLiteral("checked"));
    EXPECT_TRUE(checked->isCheckable() && checked->isChecked());
    EXPECT_TRUE(checked->isEnabled());
    EXPECT_EQ(greyed->text(), QStringLiteral("Greyed")); // Ctrl without a key shows nothing
    EXPECT_FALSE(greyed->isCheckable());
    EXPECT_FALSE(greyed->isEnabled());
    // No row uses id 9, so the lookup finds nothing; the sub menu holds just the two level-1
    // items.
    EXPECT_EQ(menu->Item(9), nullptr);
    EXPECT_EQ(menu->sub->actions().size(), 2);
}

TEST(MenuDefinition, TableRowsWithoutANameRepeatTheCaption) {
    // A null name is written as the caption again ("top" twice), the fifth field's 0 comes out as
    // an empty line, and unset trailing fields come out as 0.
    constexpr MenuDefinitionRow rows[] = {{0, u"top", nullptr, 1}, {1, u"a", u"b", 2, 0, "C", 1}};
    EXPECT_EQ(
        MenuDefinitionText(rows),
        QStringLiteral("1\n0\ntop\ntop\n1\n\n\n0\n0\n0\n0\n0\n1\na\nb\n2\n\nC\n1\n0\n0\n0\n0"));
}

} // namespace
