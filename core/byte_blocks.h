#pragma once
// Byte blocks and 16-bit words: a 64-bit content hash, a backward search, a safe slice.
#include <QByteArray>
#include <cstdint>

// A 64-bit hash of the bytes (0 for none): the framework's 31-bit change test plus the size
// times a position-weighted polynomial of the bytes.
int64_t HashBytes64(const QByteArray& bytes);
// The offset of the last occurrence of pattern within the first min(size, position)
// bytes, or -1.
int32_t FindLastBytes(const QByteArray& bytes, const QByteArray& pattern, int32_t position);
// At most count bytes from start; empty for a negative start or count, or a start at or
// past the end.
QByteArray SubBytes(const QByteArray& bytes, qsizetype start, qsizetype count);
// The low 16 bits of low and of high as one 32-bit value, high in the upper half.
int32_t MakeLongFromWords(int32_t low, int32_t high);
