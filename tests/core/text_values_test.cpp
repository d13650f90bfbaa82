/*
 * Tests TrimAllBlanks, TextToBool and ReadLeadingInt. The cases pin down which blanks each routine
 * skips, that TextToBool accepts only a few whole spellings after trimming, and that
 * ReadLeadingInt clamps out-of-range numbers to the 32-bit limits in both blank-skipping modes.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/text_values.h"

namespace {

TEST(TextValues, TrimAllBlanksAndTextToBool) {
    QString t = QStringLiteral("\u3000\u00a0 \tx y\u00a0\r\n");
    // Trims in place and also returns the result. Unlike the framework trim, it removes U+00A0
    // from both ends.
    TrimAllBlanks(t);
    EXPECT_EQ(t, QStringLiteral("x y"));
    EXPECT_EQ(TrimAllBlanks(QStringLiteral(" \u00a0\u3000")), QString());

    EXPECT_TRUE(TextToBool(QStringLiteral("  TRUE \u3000")));
    EXPECT_TRUE(TextToBool(QStringLiteral("真")));
    EXPECT_TRUE(TextToBool(QStringLiteral("1")));
    // Only whole words count, so "yes" and "11" are false.
    for (const char* no : {"是", "假", "false", "0", "", "yes", "11"})
        EXPECT_FALSE(TextToBool(QString::fromUtf8(no))) << no;
    // The framework trim keeps U+00A0.
    EXPECT_FALSE(TextToBool(QStringLiteral("\u00a0true")));
}

TEST(TextValues, ReadLeadingInt) {
    struct Case {
        const char16_t* text;
        int32_t framework, cLibrary;
    };
    const Case cases[] = {
        {u"", 0, 0},
        {u"全部", 0, 0},
        {u"x5", 0, 0},
        {u"42", 42, 42},
        {u"+7px", 7, 7},
        {u"-3", -3, -3},
        {u"- 3", 0, 0},
        {u"12 34", 12, 12},
        {u" \t\r\n12", 12, 12},
        // Only the framework's blanks take in other control codes and U+3000.
        {u"\u3000 9", 9, 0},
        {u"\x01"
         u"9",
         9, 0},
        {u"\u00a09", 0, 0},
        {u"2147483647", INT32_MAX, INT32_MAX},
        {u"2147483648", INT32_MAX, INT32_MAX},
        {u"-2147483648", INT32_MIN, INT32_MIN},
        {u"-99999999999999999999", INT32_MIN, INT32_MIN},
        {u"00000000000000000000012", 12, 12},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ReadLeadingInt(text), c.framework) << text.toStdString();
        // The CLibrary mode skips fewer blanks, so U+3000 or U+0001 stops the read and gives 0.
        EXPECT_EQ(ReadLeadingInt(text, LeadingBlanks::CLibrary), c.cLibrary) << text.toStdString();
    }
    // A view into a longer text reads only its own part.
    const QString whole = QStringLiteral("[15]");
    // The view covers only "1", so the read ends at its edge and gives 1 rather than 15.
    EXPECT_EQ(ReadLeadingInt(QStringView(whole).mid(1, 1)), 1);
}

} // namespace
