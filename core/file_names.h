#pragma once
// File names as the file system holds them: bytes, not text.
#include <QByteArray>
#include <QString>

// A name that is not valid UTF-8 keeps each byte that does not decode as a lone surrogate
// U+DC80..U+DCFF, which encodes back to that byte, so every path built from a listed name
// names that very entry (and never a look-alike holding U+FFFD). A path that may hold such
// a name goes to the file system spelt by EncodeFileName, never by Qt.
QString DecodeFileName(const QByteArray& bytes);
QByteArray EncodeFileName(const QString& name);
