/*
 * Tests the log time record, the tick stopwatch and the helpers behind them. A date is a day
 * number whose whole part counts days from 1899/12/30 and whose fraction is the time of day.
 * Formatting prints an unset part as "x". Dates outside 100/01/01 to 9999/12/31 are clamped to
 * those bounds, and times are rounded to the nearest second. The stopwatch reads ticks through a
 * hook, so the tests can control the clock.
 */
#include <gtest/gtest.h>

#include "print_qstring.h"

#include "core/log_time.h"
#include "framework/base/clock.h"

namespace {

QString FormatDate(double d) {
    rg_VelmarRiJiShiJianLei t;
    t.SetDate(d);
    return t.Format();
}

TEST(LogTime, FreshObjectFormatsUnsetParts) {
    EXPECT_EQ(rg_VelmarRiJiShiJianLei().Format(), QStringLiteral("x/x/x x:x:x"));
}

// 0.3125 of a day is 7.5 hours, giving 07:30:00. For -1.25 the whole part -1 selects 1899/12/29,
// and the .25 still adds 6 hours forward. 36526.99999999 rounds up to the next midnight, which
// moves the date as well. 3661 seconds is 1:01:01.
TEST(LogTime, FormatsDatesAndClampsRange) {
    struct Case {
        double date;
        const char* text;
    } cases[] = {
        {0.0, "1899/12/30 00:00:00"},
        {3000000.0, "9999/12/31 00:00:00"},  // above the range: clamped
        {-1e9, "100/01/01 00:00:00"},        // below the range: clamped
        {45175.3125, "2023/09/06 07:30:00"}, // Tue Sep 05 23:30:00 +0000 2023 in UTC+8
        {-1.25, "1899/12/29 06:00:00"},      // a negative date's time counts forward
        {-0.5, "1899/12/30 12:00:00"},
        {36526.0 + 0.99999999, "2000/01/02 00:00:00"}, // rounds up across midnight
        {2958465.99999999, "9999/12/31 00:00:00"},     // above the last midnight: clamped
        {43831.0 + 1.0 / 86400.0 * 3661.0, "2020/01/01 01:01:01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDate(c.date), QString::fromUtf8(c.text)) << c.date;
}

TEST(LogTime, RoundsToTheNearestSecond) {
    // Every second of a day must survive the trip through a fraction of a day; truncation
    // loses one second for about a third of them.
    for (int s = 0; s < 86400; s += 7) {
        OleDateParts p;
        ASSERT_TRUE(OleDateToParts(45000.0 + s / 86400.0, p));
        // Hour, minute and second must add back to exactly s for every seventh second of the day.
        ASSERT_EQ(p.Hour * 3600 + p.Minute * 60 + p.Second, s);
    }
}

TEST(LogTime, NotANumberLeavesPartsUnset) {
    rg_VelmarRiJiShiJianLei t;
    t.SetDate(45000.0);
    t.SetDate(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(t.Format(), QStringLiteral("x/x/x x:x:x"));
}

// A negative value prints as the unset marker "x". Values of 100 or more are not cut, so a year
// keeps all its digits.
TEST(LogTime, TwoDigits) {
    EXPECT_EQ(TwoDigits(-1), QStringLiteral("x"));
    EXPECT_EQ(TwoDigits(0), QStringLiteral("00"));
    EXPECT_EQ(TwoDigits(5), QStringLiteral("05"));
    EXPECT_EQ(TwoDigits(10), QStringLiteral("10"));
    EXPECT_EQ(TwoDigits(2023), QStringLiteral("2023"));
}

// tag takes part in IsEqual. The record streams to 24 bytes, and a 10-byte stream gives status -3.
// Reset brings back the unset "x" parts.
TEST(LogTime, CopyEqualityResetAndStream) {
    rg_VelmarRiJiShiJianLei a;
    a.SetDate(45175.3125);
    rg_VelmarRiJiShiJianLei b;
    EXPECT_FALSE(a.IsEqual(b));
    b.CopyFrom(a);
    EXPECT_TRUE(a.IsEqual(b));
    b.tag = 7;
    EXPECT_FALSE(a.IsEqual(b));

    CObjectStream out;
    a.SaveToStream(out);
    EXPECT_EQ(out.Bytes().size(), 24);
    CObjectStream in(out.Bytes());
    rg_VelmarRiJiShiJianLei c;
    c.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(c.Format(), a.Format());

    CObjectStream shortIn(out.Bytes().left(10));
    c.LoadFromStream(shortIn);
    EXPECT_EQ(shortIn.Status(), -3);

    a.Reset();
    EXPECT_EQ(a.Format(), QStringLiteral("x/x/x x:x:x"));
}

// The hook replaces the tick source, so construction, Restart and Reset each take StartTick from
// now. Clone copies StartTick, but IsEqual is true only for the same object. The stream holds 8
// bytes, and the hook is cleared at the end so later tests use the real clock.
TEST(Stopwatch, StartRestartCloneReset) {
    uint64_t now = 1000;
    SetTickClockHook([&] { return now; });
    rg_VelmarShiJianCeLiangLei w;
    EXPECT_EQ(w.StartTick, 1000u);
    now = 1500;
    w.Restart();
    now = 1700;
    w.Restart();
    EXPECT_EQ(w.StartTick, 1700u);

    rg_VelmarShiJianCeLiangLei copy = w.Clone();
    EXPECT_EQ(copy.StartTick, 1700u);
    EXPECT_FALSE(copy.IsEqual(w));
    EXPECT_TRUE(w.IsEqual(w));

    now = 2000;
    copy.Reset();
    EXPECT_EQ(copy.StartTick, 2000u);

    CObjectStream out;
    w.SaveToStream(out);
    EXPECT_EQ(out.Bytes().size(), 8);
    CObjectStream in(out.Bytes());
    copy.LoadFromStream(in);
    EXPECT_EQ(copy.StartTick, 1700u);
    SetTickClockHook(nullptr);
}

} // namespace
