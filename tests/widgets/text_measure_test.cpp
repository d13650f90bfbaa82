/*
 * Tests the cached text measurers and the font description class. Each test measures through a
 * CountingSource, so it can count how many lines actually reach the measuring lambda and how many
 * are answered from the caches, which are keyed by line and font description. MeasureTextBlock
 * splits text on CR LF. It fills per-line widths and heights, writes a total height that includes
 * the spacing between lines, and returns the largest width. The font tests cover parsing,
 * formatting, a stream round trip and Reset.
 */
#include <QWidget>
#include <gtest/gtest.h>

#include "framework/base/stream.h"
#include "widgets/fonts.h"
#include "widgets/text_measure.h"

namespace {
// A measuring source that counts its calls: width 10 per code unit, height 9 for the
// probe ideograph and 8 for anything else.
struct CountingSource {
    // Counts only cache misses, because a cached answer never calls the lambda.
    int calls = 0;
    TextMeasureSource Source() {
        return TextMeasureSource([this](const QString& line) {
            ++calls;
            // For example, "hello" gives 5 × 10 = 50 wide and 8 high, and "国" gives 10 wide and 9
            // high.
            return QSize(int(line.size()) * 10, line == QStringLiteral("国") ? 9 : 8);
        });
    }
};
} // namespace

TEST(TextMeasure, EachLineMeasuredOncePerFont) {
    CountingSource counter;
    QString fontA = QStringLiteral("OnceA, 9, 0, 0, 0, 0, 0");
    QString fontB = QStringLiteral("OnceB, 9, 0, 0, 0, 0, 0");
    EXPECT_EQ(TextWidthCached(counter.Source(), QStringLiteral("hello"), fontA), 50);
    EXPECT_EQ(TextHeightCached(counter.Source(), QStringLiteral("hello"), fontA), 8);
    EXPECT_EQ(TextWidthCached(counter.Source(), QStringLiteral("hello"), fontA), 50);
    EXPECT_EQ(counter.calls, 1); // the miss filled both caches
    // A second font description is a separate key, so the same line is measured again.
    EXPECT_EQ(TextHeightCached(counter.Source(), QStringLiteral("hello"), fontB), 8);
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(TextWidthCached(counter.Source(), QStringLiteral("other"), fontA), 50);
    EXPECT_EQ(counter.calls, 3);
}

TEST(TextMeasure, EmptyFontDescriptions) {
    CountingSource counter;
    const QString line = QStringLiteral("empty-font-line");
    QString font;
    // The font argument is passed by reference: an empty one is overwritten with the default
    // description before the lookup.
    TextWidthCached(counter.Source(), line, font);
    EXPECT_EQ(font, DefaultFontText()); // the caller's variable is set
    QString explicitDefault = DefaultFontText();
    TextWidthCached(counter.Source(), line, explicitDefault);
    EXPECT_EQ(counter.calls, 1); // filed under the default description
    // The height keeps an empty description as a key of its own.
    TextHeightCached(counter.Source(), line, QString());
    EXPECT_EQ(counter.calls, 2);
    TextHeightCached(counter.Source(), line, QString());
    EXPECT_EQ(counter.calls, 2);
}

TEST(TextMeasure, BlockOfLines) {
    CountingSource counter;
    QString font = QStringLiteral("Block, 9, 0, 0, 0, 0, 0");
    struct Case {
        QString text;
        QStringList lines;
        QList<int> widths, heights;
        // The total is the sum of the heights plus 3 per gap between lines: case one is 8 + 9 + 3
        // = 20, and case two is 8 + 9 + 8 + 2 × 3 = 31.
        int total, largest;
    } cases[] = {
        {QStringLiteral("abc\r\n"), {QStringLiteral("abc"), QString()}, {30, 10}, {8, 9}, 20, 30},
        {QStringLiteral("a\r\n\r\nbcde"),
         {QStringLiteral("a"), QString(), QStringLiteral("bcde")},
         {10, 10, 40},
         {8, 9, 8},
         31,
         40},
        {QStringLiteral("a\nb"), {QStringLiteral("a\nb")}, {30}, {8}, 8, 30}, // only CR LF splits
    };
    for (const Case& c : cases) {
        // The stale entry shows that the call replaces the list with the split of the text.
        QStringList lines{QStringLiteral("stale")};
        QList<int> widths, heights;
        int total = -1;
        // An empty line comes back 10 wide and 9 high, which is the source's answer for the probe
        // ideograph.
        EXPECT_EQ(
            MeasureTextBlock(counter.Source(), font, lines, widths, heights, total, 3, c.text),
            c.largest);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(heights, c.heights);
        EXPECT_EQ(total, c.total);
    }
}

TEST(TextMeasure, EmptyTextMeasuresTheGivenLines) {
    CountingSource counter;
    QString font = QStringLiteral("Given, 9, 0, 0, 0, 0, 0");
    QStringList lines;
    QList<int> widths, heights;
    int total = -1;
    EXPECT_EQ(MeasureTextBlock(counter.Source(), font, lines, widths, heights, total, 2, QString()),
              0);
    EXPECT_EQ(total, 0);
    EXPECT_TRUE(widths.isEmpty());
    EXPECT_TRUE(heights.isEmpty());
    // Empty text leaves the given lines in place and measures them: widths 20 and 10 give a
    // largest width of 20, and the total is 8 + 8 + 2 = 18.
    lines = {QStringLiteral("xy"), QStringLiteral("z")};
    EXPECT_EQ(MeasureTextBlock(counter.Source(), font, lines, widths, heights, total, 2, QString()),
              20);
    EXPECT_EQ(total, 18);
}

TEST(TextMeasure, RealFontsAndMissingWidget) {
    QString font = QStringLiteral("RealFont");
    // A source with no widget cannot measure anything, so it reports a width of 0.
    EXPECT_EQ(TextWidthCached(TextMeasureSource(static_cast<const QWidget*>(nullptr)),
                              QStringLiteral("no window"), font),
              0);
    QWidget widget;
    QString widgetFont = QStringLiteral("RealWidget");
    // Real font metrics depend on the system, so only their order and sign are checked.
    const int narrow = TextWidthCached(&widget, QStringLiteral("i"), widgetFont);
    const int wide = TextWidthCached(&widget, QStringLiteral("WWWWWWWW"), widgetFont);
    EXPECT_GT(wide, narrow);
    EXPECT_GT(TextHeightCached(&widget, HeightProbeText(), widgetFont), 0);
}

TEST(FontClass, ParseText) {
    rg_VelmarZiTiLei1 f;
    // Set beforehand to show that ParseText leaves FontExtra alone.
    f.FontExtra = 77;
    // Fields missing from a short description are reset to 0.
    f.ParseText(QStringLiteral("Arial,12"));
    EXPECT_EQ(f.FaceName, QStringLiteral("Arial"));
    EXPECT_EQ(f.PointSize, 12);
    EXPECT_EQ(f.Bold + f.Italic + f.Underline + f.StrikeOut + f.Angle, 0);
    EXPECT_EQ(f.FontExtra, 77);

    // Parts are trimmed and read by their leading number, so "9pt" gives 9 and "-450x" gives -450;
    // TRUE and 真 read as 1, while "2" and "yes" read as 0.
    f.ParseText(QStringLiteral(" 宋体 , 9pt, TRUE, 真 , 2, yes, -450x, 1, 1"));
    EXPECT_EQ(f.FaceName, QStringLiteral("宋体"));
    EXPECT_EQ(f.PointSize, 9);
    EXPECT_EQ(f.Bold, 1);
    EXPECT_EQ(f.Italic, 1);
    EXPECT_EQ(f.Underline, 0);
    EXPECT_EQ(f.StrikeOut, 0);
    EXPECT_EQ(f.Angle, -450); // parts beyond the seventh are ignored
    EXPECT_EQ(f.FontExtra, 77);
    // The seven fields are joined with ", ", and FontExtra is not part of the text.
    EXPECT_EQ(f.FormatText(), QStringLiteral("宋体, 9, 1, 1, 0, 0, -450"));
}

TEST(FontClass, FormatDefaultsAndStream) {
    EXPECT_EQ(rg_VelmarZiTiLei1().FormatText(), DefaultFontText());
    rg_VelmarZiTiLei1 f;
    f.ParseText(QStringLiteral("Mono, 14, true, false, 1, 0, 900"));
    f.FontExtra = 5;
    CObjectStream out;
    f.SaveToStream(out);
    CObjectStream in(out.Bytes());
    rg_VelmarZiTiLei1 g;
    g.LoadFromStream(in);
    EXPECT_EQ(in.Status(), 0);
    EXPECT_TRUE(g.IsEqual(f));
    // Dropping the last two bytes makes the load fail, and the status reports it.
    CObjectStream shortRead(out.Bytes().left(out.Bytes().size() - 2));
    g.LoadFromStream(shortRead);
    EXPECT_EQ(shortRead.Status(), -3);
    g.Reset();
    EXPECT_TRUE(g.IsEqual(rg_VelmarZiTiLei1()));
}
