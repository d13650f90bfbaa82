/*
 * Splits a stored text into lines, handing out one per ReadLine call, using either a single
 * separator or a list of separators where the nearest match ends the line. SetText or
 * SetTextWithSeparators must run first: they reset Position to 0 and derive LastIndex and
 * SeparatorLength, which ReadLine then uses to advance. ReadLine leaves the end it found in
 * LineEnd and FoundAt. Streaming writes every field in one fixed order, and loading re-derives
 * LastIndex, clamps Position and repairs SeparatorLength so that reading still ends.
 */
#include "core/line_reader.h"

namespace rg_Velmar_MingLingJi {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kCr = QStringLiteral("\r");
const QString kLf = QStringLiteral("\n");
} // namespace

void rg_VelmarDouRuYiHangLei::SetText(const QString& text, const QString& separator) {
    Text = text;
    ListMode = 0;
    // A requested CR LF is also only a hint: for text "a\nb" the reader still picks LF.
    if (separator.isEmpty() || separator == kCrLf) {
        if (Text.contains(kCrLf))
            Separator = kCrLf;
        else if (Text.contains(QLatin1Char('\r')))
            Separator = kCr;
        else
            Separator = kLf;
    } else {
        Separator = separator;
    }
    // In single mode ReadLine advances by this; list mode overwrites it with the length of each
    // match.
    SeparatorLength = int32_t(Separator.size());
    Position = 0;
    // For an empty text this is -1, so HasMore is false and ReadLine returns an empty line at
    // once.
    LastIndex = int32_t(Text.size()) - 1;
}

void rg_VelmarDouRuYiHangLei::SetTextWithSeparators(const QString& text,
                                                    const QStringList& separators) {
    // The detected Separator is ignored in list mode; the call is made only to reset the text, the
    // position and the last index.
    SetText(text, QString());
    SeparatorList = separators;
    ListMode = 1;
}

int32_t rg_VelmarDouRuYiHangLei::ReadLine(QString& line, QString* separatorOut) {
    // Once past the end the line is empty and the position stays put, so repeated calls keep
    // returning the same value.
    if (LastIndex < Position) {
        line.clear();
        return Position;
    }
    const int32_t textLength = int32_t(Text.size());
    if (ListMode != 0) {
        LineEnd = textLength;
        bool found = false;
        for (const QString& sep : SeparatorList) {
            // An empty separator would match where the line starts and never advance.
            if (sep.isEmpty()) continue;
            FoundAt = int32_t(Text.indexOf(sep, Position));
            // The strict comparison keeps the earlier list entry on a tie. For "a\r\nb" with
            // {"\r\n", "\n"}, the first entry is found at 1 and the second at 2, so the line "a"
            // ends at CR LF.
            if (FoundAt != -1 && FoundAt < LineEnd) {
                LineEnd = FoundAt;
                SeparatorLength = int32_t(sep.size());
                if (separatorOut) *separatorOut = sep;
                found = true;
            }
        }
        if (!found) LineEnd = -1;
    } else {
        // An empty Separator (possible only after a stream load) would match at Position forever,
        // so the rest of the text becomes one line instead.
        LineEnd = Separator.isEmpty() ? -1 : int32_t(Text.indexOf(Separator, Position));
        if (separatorOut) *separatorOut = Separator;
    }
    if (LineEnd == -1) {
        LineEnd = textLength;
        if (separatorOut) separatorOut->clear();
    }
    line = Text.mid(Position, LineEnd - Position);
    // For "ab\ncd" with LF, the first read gives "ab" and position 3; the second finds no LF,
    // gives "cd" and position 6, beyond LastIndex 4. A trailing separator yields no final empty
    // line.
    Position = LineEnd + SeparatorLength;
    return Position;
}

void rg_VelmarDouRuYiHangLei::SaveToStream(CObjectStream& s) const {
    s.WriteAll(Position, Text, Separator, LastIndex, SeparatorLength, SeparatorList, ListMode,
               LineEnd, FoundAt, ExtraText);
}

void rg_VelmarDouRuYiHangLei::LoadFromStream(CObjectStream& s) {
    s.ReadAll(Position, Text, Separator, LastIndex, SeparatorLength, SeparatorList, ListMode,
              LineEnd, FoundAt, ExtraText);
    // Checked like a fresh SetText, so that reading ends whatever the stream held: the
    // derived fields follow the text and the separator, the position stays within the text
    // and every read moves on.
    const int32_t length = int32_t(Text.size());
    LastIndex = length - 1;
    // Keeps Mid and the end test within the loaded text.
    Position = qBound(0, Position, length);
    if (ListMode == 0)
        SeparatorLength = int32_t(Separator.size());
    else
        SeparatorLength = qMax(SeparatorLength, 0);
}

} // namespace rg_Velmar_MingLingJi
