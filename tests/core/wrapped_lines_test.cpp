#include <gtest/gtest.h>

#include "core/records.h"
#include "core/wrapped_lines.h"

TEST(WrappedLines, CountWrappedLines) {
    rg_VelmarWeiZhiLei empty;
    empty.Flags = 1;
    EXPECT_EQ(CountWrappedLines("", 60, &empty), 0);
    EXPECT_EQ(CountWrappedLines("abc", 60, &empty), 12);
    EXPECT_EQ(empty.f.Width, 6);
    EXPECT_EQ(empty.f.Right, 5);
    EXPECT_EQ(CountWrappedLines("abc\r\n", 60, nullptr), 24);
    EXPECT_EQ(CountWrappedLines("abc\r\n\r\nx", 60, nullptr), 36);
    EXPECT_EQ(CountWrappedLines(QString(10, u'x'), 60, nullptr), 24); // 11 bytes in 10 a row
    EXPECT_EQ(CountWrappedLines(QStringLiteral("中文中文中"), 60, nullptr), 24); // 11 GBK bytes
    rg_VelmarWeiZhiLei cell;
    cell.SetWidth(10);
    cell.SetHeight(20);
    EXPECT_EQ(CountWrappedLines("abcd", 20, &cell), 60);
    // A width below one character, or a zero-width cell, still counts rows (no division by 0).
    EXPECT_EQ(CountWrappedLines("ab", 3, &cell), 60);
    rg_VelmarWeiZhiLei zero;
    EXPECT_EQ(CountWrappedLines("ab", 0, &zero), 0);
}
