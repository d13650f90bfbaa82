/*
 * Checks that ParseEnglishDateTime turns English timestamps carrying a numeric offset into text of
 * the form year/month/day hours:minutes:seconds. Every expected text is in UTC+8. For example,
 * 23:00 at -0500 is 04:00 UTC, which becomes 12:00 on the next day. The file also checks that
 * MonthToNumber maps month abbreviations to two-digit month numbers.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/dates.h"

namespace {

// The good stamps also cover a JavaScript-style stamp with a GMT offset and a zone name, and the
// four-letter "SEPT" in capitals. Every malformed stamp must give empty text, never a guessed or
// current date.
TEST(Dates, ParseEnglishDateTime) {
    struct Case {
        const char* stamp;
        const char* text;
    } cases[] = {
        {"Wed Jan 01 12:00:00 +0800 2020", "2020/01/01 12:00:00"},
        {"Wed Jan 01 23:00:00 -0500 2020", "2020/01/02 12:00:00"},
        {"Tue Sep 05 23:30:00 +0000 2023", "2023/09/06 07:30:00"},
        {"Thu Feb 01 2024 10:00:00 GMT+0800 (China Standard Time)", "2024/02/01 10:00:00"},
        {"Fri Sep 01 10:00:00 +0800 2023", "2023/09/01 10:00:00"},
        {"Fri SEPT 01 10:00:00 +0800 2023", "2023/09/01 10:00:00"},
        {"Sun Dec 31 20:00:00 +0000 2023", "2024/01/01 04:00:00"}, // across the year
        {"Thu Feb 29 23:59:59 +0800 2024", "2024/02/29 23:59:59"},
        {"  Wed   Jan 01 12:00:00 +0800   2020 ", "2020/01/01 12:00:00"}, // extra blanks
        {"Mon Jan 01 12:00:00", ""},                                      // four fields
        {"Wed Foo 01 12:00:00 +0800 2020", ""}, // unknown month: no made-up date
        {"Wed Jan 01 12:00:00 +0800 abcd", ""}, // year not a number: not "now"
        {"Wed Jan 01 25:00:00 +0800 2020", ""}, // no such hour
        {"Wed Jan 01 12:00 +0800 2020", ""},    // no seconds
        {"Sat Dec 30 00:00:00 +0800 1899", ""}, // before the lowest date
        {"", ""},
    };
    // The stamp is streamed after the check, so a failure names the case that broke.
    for (const Case& c : cases)
        EXPECT_EQ(ParseEnglishDateTime(QString::fromUtf8(c.stamp)), QString::fromUtf8(c.text))
            << c.stamp;
}

TEST(Dates, MonthToNumber) {
    EXPECT_EQ(MonthToNumber(QStringLiteral("jan")), QStringLiteral("01"));
    EXPECT_EQ(MonthToNumber(QStringLiteral("MAY")), QStringLiteral("05"));
    EXPECT_EQ(MonthToNumber(QStringLiteral("Sep")), QStringLiteral("09"));
    EXPECT_EQ(MonthToNumber(QStringLiteral("sept")), QStringLiteral("09"));
    EXPECT_EQ(MonthToNumber(QStringLiteral("Dec")), QStringLiteral("12"));
    // A full month name gives "00" like an unknown word, so only abbreviations are matched, in any
    // letter case.
    EXPECT_EQ(MonthToNumber(QStringLiteral("january")), QStringLiteral("00"));
    EXPECT_EQ(MonthToNumber(QString()), QStringLiteral("00"));
}

} // namespace
