#pragma once
// Cached text measuring of the drawn controls: every line is measured once per font
// description for the whole run. The font description is only the cache key; the
// caller has already given the measuring source that font.
#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The text every drawn control measures to learn a font's line height.
const QString& HeightProbeText();

// Where a line is measured: a widget in its current font (0 x 0 without a widget), a
// font, or any measuring function.
class TextMeasureSource {
public:
    using Function = std::function<QSize(const QString&)>;
    TextMeasureSource(const QWidget* widget);
    TextMeasureSource(const QFont& font);
    TextMeasureSource(Function measure) : measure_(std::move(measure)) {}
    // The font a description names (the framework's reading of it); the font is made only
    // when a line is really measured, not for cache hits.
    static TextMeasureSource ForDescription(const QString& description);
    QSize Measure(const QString& line) const { return measure_ ? measure_(line) : QSize(0, 0); }

private:
    Function measure_;
};

// Width in pixels of one line. An empty description is first set, in the caller's
// variable, to the default description.
int TextWidthCached(const TextMeasureSource& source, const QString& line, QString& font);
// Height in pixels of one line. An empty description is a key of its own.
int TextHeightCached(const TextMeasureSource& source, const QString& line, const QString& font);
// Measures a caption: a non-empty text is split at CR LF into lines (empty lines kept),
// else the given lines are measured. Widths and heights are appended (an empty line is
// measured as the first character of the probe text); total = sum of heights plus the
// gap between consecutive lines. Returns the largest width (0 for no lines).
int MeasureTextBlock(const TextMeasureSource& source, QString& font, QStringList& lines,
                     QList<int>& widths, QList<int>& heights, int& total, int gap,
                     const QString& text);
