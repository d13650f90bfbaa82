#pragma once
#include <QString>
#include <QStringList>

// The framework's trim: removes code units up to 32 and U+3000 at both ends (U+00A0
// stays). Never QString::trimmed(), whose set of blanks differs.
QString FrameworkTrim(const QString& text);
bool IsFrameworkBlank(QChar c);
// ASCII-only case folding (A-Z <-> a-z), one code unit to one, so positions found in a
// folded copy are positions in the original.
QString AsciiUpper(const QString& text);
QString AsciiLower(const QString& text);
// The framework's text split: pieces between occurrences of the separator text; an empty
// separator gives the whole text as one piece. Empty pieces are kept unless dropEmpty.
QStringList SplitText(const QString& text, const QString& separator, bool dropEmpty = false);
// The framework's split at any of a set of characters, optionally trimming each piece (the
// framework trim) and dropping the pieces left empty.
QStringList SplitTextAtAnyChar(const QString& text, const QString& chars, bool trim,
                               bool dropEmpty);
