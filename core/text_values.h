#pragma once
// Values read out of text: the trim of every blank, yes/no, a leading integer.
#include <QString>
#include <QStringView>
#include <cstdint>

// Removes code units up to U+0020, U+00A0 and U+3000 from both ends, in place.
QString& TrimAllBlanks(QString& text);
QString TrimAllBlanks(QString&& text);
// True for "真", "true" or "1" (ASCII case ignored) after the framework trim.
bool TextToBool(const QString& text);

// Which blanks may stand before a leading integer: the framework's (code units up to 32
// and U+3000), or the C library's (space, tab, line feed, vertical tab, form feed, carriage
// return), for the readers that follow its wide-text-to-integer conversion.
enum class LeadingBlanks { Framework, CLibrary };
// A decimal integer at the start of a text: leading blanks, an optional sign, then the
// digits up to the first other character; 0 when there are none ("全部", "x5").
// Saturates at the int32 range.
int32_t ReadLeadingInt(QStringView text, LeadingBlanks blanks = LeadingBlanks::Framework);
