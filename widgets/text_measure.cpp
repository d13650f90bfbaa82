/*
 * Measures text lines in pixels once per font description and line for the whole run. A
 * TextMeasureSource does the real measuring. FontIndex gives each description a slot in two
 * parallel vectors of hash maps, and Cached looks the line's hash up there, filling width and
 * height together on a miss. MeasureTextBlock walks a caption line by line through the width and
 * then the height lookup.
 */
#include "widgets/text_measure.h"

#include <QFontMetrics>
#include <QWidget>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/byte_blocks.h"
#include "framework/base/text.h"
#include "framework/gui/gui_app.h"
#include "widgets/fonts.h"

namespace {

struct MeasureCaches {
    std::map<QString, int> fontIndex; // description -> index into both arrays
    std::vector<std::unordered_map<int64_t, int>> widths;
    std::vector<std::unordered_map<int64_t, int>> heights;
};

// Process-wide, UI thread only, never cleared: a line is measured once per font.
MeasureCaches& Caches() {
    static MeasureCaches caches;
    return caches;
}

// A new description appends one width map and one height map together, so both vectors keep the
// same length; a third new description gets index 2.
size_t FontIndex(const QString& font) {
    MeasureCaches& c = Caches();
    auto it = c.fontIndex.find(font);
    if (it != c.fontIndex.end()) return size_t(it->second);
    c.widths.emplace_back();
    c.heights.emplace_back();
    const size_t index = c.widths.size() - 1;
    c.fontIndex.emplace(font, int(index));
    return index;
}

// Looks the line up in one of the font's two maps; a miss measures and fills both.
int Cached(const TextMeasureSource& source, const QString& line, const QString& font,
           bool wantWidth) {
    MeasureCaches& c = Caches();
    const size_t index = FontIndex(font);
    // The 64-bit hash of the line's UTF-16 bytes is the key.
    const int64_t key = HashBytes64(
        QByteArray::fromRawData(reinterpret_cast<const char*>(line.utf16()), line.size() * 2));
    // The reference is taken only after FontIndex, whose emplace_back may reallocate the vectors.
    auto& map = wantWidth ? c.widths[index] : c.heights[index];
    if (auto it = map.find(key); it != map.end()) return it->second;
    const QSize size = source.Measure(line);
    // Both maps are filled on a miss, so a height request for a line already measured for width is
    // a hit and the source is not called again.
    c.widths[index][key] = size.width();
    c.heights[index][key] = size.height();
    return wantWidth ? size.width() : size.height();
}

} // namespace

const QString& HeightProbeText() {
    static const QString text = QStringLiteral("国aA永");
    return text;
}

TextMeasureSource::TextMeasureSource(const QWidget* widget) {
    if (!widget) return;
    measure_ = [widget](const QString& line) {
        const QFontMetrics fm(widget->font(), const_cast<QWidget*>(widget));
        return QSize(fm.horizontalAdvance(line), fm.height());
    };
}

TextMeasureSource::TextMeasureSource(const QFont& font) {
    measure_ = [font](const QString& line) {
        const QFontMetrics fm(font);
        return QSize(fm.horizontalAdvance(line), fm.height());
    };
}

TextMeasureSource TextMeasureSource::ForDescription(const QString& description) {
    return TextMeasureSource(Function([description](const QString& line) {
        const QFontMetrics fm(FontFromDescription(description));
        return QSize(fm.horizontalAdvance(line), fm.height());
    }));
}

int TextWidthCached(const TextMeasureSource& source, const QString& line, QString& font) {
    if (font.isEmpty()) font = DefaultFontText();
    return Cached(source, line, font, true);
}

int TextHeightCached(const TextMeasureSource& source, const QString& line, const QString& font) {
    return Cached(source, line, font, false);
}

int MeasureTextBlock(const TextMeasureSource& source, QString& font, QStringList& lines,
                     QList<int>& widths, QList<int>& heights, int& total, int gap,
                     const QString& text) {
    // With an empty text the caller's lines are measured as given; widths and heights are appended
    // to, never cleared.
    if (!text.isEmpty()) lines = SplitText(text, QStringLiteral("\r\n"));
    total = 0;
    int largest = 0;
    // An empty line has no size of its own, so it is measured as the probe's first character.
    const QString emptyLine = HeightProbeText().left(1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& measured = lines[i].isEmpty() ? emptyLine : lines[i];
        const int w = TextWidthCached(source, measured, font);
        // Runs after the width lookup, which has by then replaced an empty font with the default,
        // so both lookups share one key.
        const int h = TextHeightCached(source, measured, font);
        widths.append(w);
        largest = std::max(largest, w);
        // The gap goes only between lines: three lines of height 16 with gap 2 give 16+2+16+2+16 =
        // 52.
        if (i > 0) total += gap;
        heights.append(h);
        total += h;
    }
    return largest;
}
