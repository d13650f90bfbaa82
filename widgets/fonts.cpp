#include "widgets/fonts.h"

#include <QStringList>
#include <limits>

#include "core/text_helpers.h"
#include "framework/base/stream.h"
#include "framework/base/text.h"

int32_t TextToInt32Prefix(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() &&
           (text[i] == QLatin1Char(' ') || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int64_t value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

void rg_VelmarZiTiLei1::ParseText(const QString& description) {
    QStringList parts = SplitText(description, QStringLiteral(","));
    for (QString& p : parts)
        p = FrameworkTrim(p);
    while (parts.size() < 7)
        parts.append(QString());
    const auto flag = [](const QString& t) { return TextToBool(t) ? 1 : 0; };
    FaceName = parts[0];
    PointSize = TextToInt32Prefix(parts[1]);
    Bold = flag(parts[2]);
    Italic = flag(parts[3]);
    Underline = flag(parts[4]);
    StrikeOut = flag(parts[5]);
    Angle = TextToInt32Prefix(parts[6]);
}

QString rg_VelmarZiTiLei1::FormatText() const {
    const auto flag = [](int32_t v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList{
        FaceName,        QString::number(PointSize), flag(Bold), flag(Italic), flag(Underline),
        flag(StrikeOut), QString::number(Angle)}
        .join(QStringLiteral(", "));
}

void rg_VelmarZiTiLei1::SaveToStream(CObjectStream& s) const {
    s.WriteAll(FaceName, PointSize, Bold, Italic, Underline, StrikeOut, Angle, FontExtra);
}

void rg_VelmarZiTiLei1::LoadFromStream(CObjectStream& s) {
    s.ReadAll(FaceName, PointSize, Bold, Italic, Underline, StrikeOut, Angle, FontExtra);
}
