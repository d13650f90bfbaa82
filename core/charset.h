#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

// Text encodings are named by plain texts ("UTF-8", "UTF-16", "GBK", "big5", ...), compared
// after ASCII upper-casing. "UTF-16" is little-endian, the in-memory form. The system code
// page ("ANSI") is GBK, code page 936.

// The code-page table: CR LF, then rows "number,charset,description" each ending in CR LF.
const QString& CodePageTable();
// The system's ANSI code page (936).
int32_t SystemAnsiCodePage();

// 1 when the bytes pass the UTF-8 plausibility test (more valid 2- and 3-byte sequences
// than invalid bytes; 4-byte sequences count as invalid), 0 for plain ASCII or empty input.
int32_t LooksLikeUtf8(const QByteArray& bytes);
int32_t LooksLikeUtf8(const char* data, qsizetype size);
// The byte-order mark of an encoding name (empty for names without one).
QByteArray EncodingBom(const QString& name);
// The upper-cased charset name of a code page; empty when the table lacks it.
QString CodePageToCharset(int32_t codePage);
// The charset named by the first meta tag of a page that names one, unchanged; else empty.
QString ReadMetaCharset(const QString& page);
// Guesses the encoding of a byte block: byte-order mark, zero bytes in the first two bytes,
// a meta charset (when scanMeta), the UTF-8 test, the default, the ANSI charset, "GBK".
// bomLength is written only when a byte-order mark is found.
QString DetectEncoding(const QByteArray& bytes, bool scanMeta, int32_t& bomLength,
                       const QString& defaultName = QString());
// 1 when the text equals one of the list's parts (split at any separator character,
// parts trimmed, empty parts dropped; case matters), else 0.
int32_t IsOneOfAlternatives(const QString& text, const QString& list, const QString& separator);

// Converts the bytes from one named encoding to another, first dropping bomLength bytes
// (when > 0). "ANSI" and "UTF8" aliases in the names are replaced by what they stand for and
// written back. ANSI, UTF-8 and UTF-16LE/BE are converted built-in (stopping at the first
// zero); other charsets go through iconv and give an empty block for an unknown charset.
void ConvertEncoding(QByteArray& bytes, QString& from, QString& to, int32_t bomLength = 0,
                     const QString& ansiName = QString());
// The same for callers that do not need the names back.
void ConvertEncoding(QByteArray& bytes, const QString& from, const QString& to,
                     int32_t bomLength = 0, const QString& ansiName = QString());

// The text whose UTF-16 bytes ConvertEncoding(bytes, from, "UTF-16", bomLength) gives.
// UTF-8 is decoded straight into the text, without the detour through a byte block.
QString ConvertToText(const QByteArray& bytes, const QString& from, int32_t bomLength = 0);

// Built-in routines; each replaces the buffer's contents, without a terminator.
void SwapUtf16Bytes(QByteArray& bytes);
void AnsiToUtf16Bytes(QByteArray& bytes);
void Utf16BytesToAnsi(QByteArray& bytes);
// Appends one code point as UTF-8.
void AppendUtf8(QByteArray& out, uint32_t codePoint);
void Utf16BytesToUtf8(QByteArray& bytes);
void Utf8BytesToUtf16(QByteArray& bytes);

// Helpers between texts and UTF-16LE byte blocks.
QByteArray TextToUtf16Bytes(const QString& text);
// The text of UTF-16LE bytes, ending at the first zero unit (an odd last byte is ignored).
QString Utf16BytesToText(const QByteArray& bytes);
// The number of bytes a text takes in the system code page.
qsizetype AnsiByteCount(QStringView text);
