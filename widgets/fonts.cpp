/*
 * Converts a font description text to the font fields and back, and writes and reads all eight
 * fields, FontExtra included, in one fixed order that loading must mirror.
 */
#include "widgets/fonts.h"

#include <QStringList>

#include "core/text_values.h"
#include "framework/base/stream.h"
#include "framework/base/text.h"

void rg_VelmarZiTiLei1::ParseText(const QString& description) {
    QStringList parts = SplitTextAtAnyChar(description, QStringLiteral(","), true, false);
    // Padding to seven parts keeps every index below valid. "Arial" alone leaves size, flags and
    // angle at 0.
    while (parts.size() < 7)
        parts.append(QString());
    // Each flag part becomes 1 or 0 through the framework's truth test, so any true-reading text
    // counts as set.
    const auto flag = [](const QString& t) { return TextToBool(t) ? 1 : 0; };
    FaceName = parts[0];
    PointSize = ReadLeadingInt(parts[1], LeadingBlanks::CLibrary);
    Bold = flag(parts[2]);
    Italic = flag(parts[3]);
    Underline = flag(parts[4]);
    StrikeOut = flag(parts[5]);
    Angle = ReadLeadingInt(parts[6], LeadingBlanks::CLibrary);
}

QString rg_VelmarZiTiLei1::FormatText() const {
    // Any nonzero flag writes "1", so a Bold of 700 comes back as 1 after a format and parse round
    // trip.
    const auto flag = [](int32_t v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList{
        FaceName,        QString::number(PointSize), flag(Bold), flag(Italic), flag(Underline),
        flag(StrikeOut), QString::number(Angle)}
        .join(QStringLiteral(", "));
}

void rg_VelmarZiTiLei1::SaveToStream(CObjectStream& s) const {
    // The order here must match LoadFromStream exactly, or fields are read into the wrong members.
    s.WriteAll(FaceName, PointSize, Bold, Italic, Underline, StrikeOut, Angle, FontExtra);
}

void rg_VelmarZiTiLei1::LoadFromStream(CObjectStream& s) {
    s.ReadAll(FaceName, PointSize, Bold, Italic, Underline, StrikeOut, Angle, FontExtra);
}
