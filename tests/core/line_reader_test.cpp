/*
 * Tests for the line reader, which splits a text into lines either on one separator chosen by
 * SetText or on the nearest of several separators given to SetTextWithSeparators. Two helpers
 * drain a reader into parallel lists of lines and the separators that ended them. The cases cover
 * how a separator is chosen, reading past the end, how list mode picks between separators, and a
 * stream round trip. They also check that a reader loaded from a stream with damaged fields still
 * reaches the end of its text.
 */
#include <functional>
#include <gtest/gtest.h>

#include "core/line_reader.h"

using rg_Velmar_MingLingJi::rg_VelmarDouRuYiHangLei;

namespace {
struct ReadResult {
    QStringList lines;
    QStringList separators;
};

// Reads while LastIndex is not below Position, so every read must move Position forward or the
// loop would never end; the guard stops it after 999 reads. Index i of lines and of separators
// always comes from the same ReadLine call.
ReadResult ReadAll(rg_VelmarDouRuYiHangLei& r) {
    ReadResult out;
    int guard = 0;
    while (r.LastIndex >= r.Position && ++guard < 1000) {
        QString line, sep;
        r.ReadLine(line, &sep);
        out.lines << line;
        out.separators << sep;
    }
    return out;
}

// An empty separator, as in most cases here, lets SetText choose one from the text itself.
ReadResult ReadText(const QString& text, const QString& separator) {
    rg_VelmarDouRuYiHangLei r;
    r.SetText(text, separator);
    return ReadAll(r);
}
} // namespace

TEST(LineReader, SeparatorRules) {
    struct Case {
        const char* name;
        QString text, separator;
        QStringList lines;
        QString chosen;
    };
    // chosen is the Separator that SetText settles on. In "a\nx\r\nb", CR LF is present, so it is
    // chosen and the lone LF stays inside the first line. Empty text still reports LF but gives
    // LastIndex -1, so ReadAll reads nothing.
    const Case cases[] = {
        {"empty text yields nothing", "", "", {}, "\n"},
        {"trailing separator, no empty last line", "a\r\nb\r\n", "", {"a", "b"}, "\r\n"},
        {"two separators in a row", "a\n\nb", "", {"a", "", "b"}, "\n"},
        {"CR LF wins over lone LF", "a\nx\r\nb", "", {"a\nx", "b"}, "\r\n"},
        {"lone CR when no CR LF", "a\rb\nc", "", {"a", "b\nc"}, "\r"},
        {"explicit CR LF on LF-only text", "a\nb", "\r\n", {"a", "b"}, "\n"},
        {"explicit other separator", "a||b|c", "||", {"a", "b|c"}, "||"},
        {"no separator in the text", "abc", "", {"abc"}, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rg_VelmarDouRuYiHangLei r;
        r.SetText(c.text, c.separator);
        EXPECT_EQ(r.Separator, c.chosen);
        // LastIndex is the text size minus one whatever separator was chosen or asked for.
        EXPECT_EQ(r.LastIndex, c.text.size() - 1);
        EXPECT_EQ(ReadAll(r).lines, c.lines);
    }
}

TEST(LineReader, SeparatorOutIsEmptyOnlyForTheLastUnterminatedLine) {
    ReadResult r = ReadText("a\r\nb", "");
    EXPECT_EQ(r.separators, (QStringList{"\r\n", ""}));
    r = ReadText("abc", "");
    EXPECT_EQ(r.separators, QStringList{""});
}

// With no separator in "x", LF of length 1 is chosen. The first read returns 2, which is one past
// "x" plus that length, even though no LF is actually there.
TEST(LineReader, ReadingPastTheEndEmptiesTheLineAndKeepsPosition) {
    rg_VelmarDouRuYiHangLei r;
    r.SetText("x", "");
    QString line;
    EXPECT_EQ(r.ReadLine(line), 2); // after "x" and a separator length of 1
    // The stale text shows that a read at the end clears the caller's line rather than leaving it
    // as it was.
    line = "stale";
    EXPECT_EQ(r.ReadLine(line), 2);
    EXPECT_TRUE(line.isEmpty());
}

TEST(LineReader, ListModeTakesTheNearestSeparator) {
    rg_VelmarDouRuYiHangLei r;
    // LF listed first: CR LF is found nearer (at the CR), so the line ends there and the
    // next line starts after the LF.
    r.SetTextWithSeparators("a\r\nb\nc", {"\n", "\r\n"});
    ReadResult out = ReadAll(r);
    EXPECT_EQ(out.lines, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(out.separators, (QStringList{"\r\n", "\n", ""}));

    // Same position: the separator listed first wins.
    r.SetTextWithSeparators("a\r\nb", {"\r", "\r\n"});
    out = ReadAll(r);
    // CR is listed first and matches at the same place as CR LF, so the line ends at the CR and
    // the LF starts the next line.
    EXPECT_EQ(out.lines, (QStringList{"a", "\nb"}));
    r.SetTextWithSeparators("a\r\nb", {"\r\n", "\r"});
    EXPECT_EQ(ReadAll(r).lines, (QStringList{"a", "b"}));
}

// An empty separator would match at the current position without moving past anything; list mode
// skips it, so only ";" splits the text.
TEST(LineReader, ListModeIgnoresAnEmptySeparatorInsteadOfLooping) {
    rg_VelmarDouRuYiHangLei r;
    r.SetTextWithSeparators("a;b", {"", ";"});
    EXPECT_EQ(ReadAll(r).lines, (QStringList{"a", "b"}));
}

// One line is read before saving, so Position is in the middle of the text; the loaded copy
// carries on with "two". Dropping the last byte of the stream gives status -3.
TEST(LineReader, StreamRoundTripAndShortRead) {
    rg_VelmarDouRuYiHangLei r;
    r.SetTextWithSeparators("one;two", {";", ","});
    QString line;
    r.ReadLine(line);
    CObjectStream s;
    r.SaveToStream(s);
    rg_VelmarDouRuYiHangLei back;
    CObjectStream in(s.Bytes());
    back.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_EQ(back.Position, r.Position);
    EXPECT_EQ(back.Text, r.Text);
    EXPECT_EQ(back.SeparatorList, r.SeparatorList);
    EXPECT_EQ(back.ListMode, 1);
    back.ReadLine(line);
    EXPECT_EQ(line, "two");

    CObjectStream shortIn(s.Bytes().left(s.Bytes().size() - 1));
    rg_VelmarDouRuYiHangLei broken;
    broken.LoadFromStream(shortIn);
    EXPECT_EQ(shortIn.Status(), -3);
    EXPECT_FALSE(r.IsEqual(back)); // the embedded list compares by identity
    EXPECT_TRUE(r.IsEqual(r));
}

// Each case damages fields before saving, then reads the loaded copy until HasMore is false,
// stopping after 100 reads. A zero or negative separator length, a negative position and an
// oversized LastIndex are all brought back in range on load. Position 50 past the text gives no
// lines. In list mode with only "x", which never occurs in the text, the whole text comes back as
// one line.
TEST(LineReader, LoadedStreamIsCheckedLikeAFreshText) {
    struct Case {
        const char* name;
        std::function<void(rg_VelmarDouRuYiHangLei&)> spoil;
        QStringList lines;
    } cases[] = {
        {"separator length 0", [](auto& r) { r.SeparatorLength = 0; }, {"a", "b", "c"}},
        {"position beyond the text",
         [](auto& r) {
             r.Position = 50;
             r.LastIndex = 100;
         },
         {}},
        {"negative position", [](auto& r) { r.Position = -7; }, {"a", "b", "c"}},
        {"last index beyond the text", [](auto& r) { r.LastIndex = 1000; }, {"a", "b", "c"}},
        {"list mode, negative length",
         [](auto& r) {
             r.ListMode = 1;
             r.SeparatorList = {"x"};
             r.SeparatorLength = -5;
         },
         {"a;b;c"}},
    };
    for (const Case& c : cases) {
        rg_VelmarDouRuYiHangLei r;
        r.SetText(QStringLiteral("a;b;c"), QStringLiteral(";"));
        c.spoil(r);
        CObjectStream s;
        r.SaveToStream(s);
        rg_VelmarDouRuYiHangLei back;
        CObjectStream in(s.Bytes());
        back.LoadFromStream(in);
        ASSERT_EQ(in.Status(), 0) << c.name;
        QStringList lines;
        QString line;
        for (int guard = 0; back.HasMore() && guard < 100; ++guard) {
            back.ReadLine(line);
            lines << line;
        }
        EXPECT_FALSE(back.HasMore()) << c.name << ": reading never ends";
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}
