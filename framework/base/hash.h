#pragma once
#include <QByteArray>
#include <cstdint>

// The framework's cheap 31-bit change test over a byte block: h = size; h = h*5 + each
// little-endian 32-bit word; h = h*5 + each remaining byte; result h & 0x7FFFFFFF.
uint32_t ByteBufferHash(const QByteArray& bytes);
uint32_t ByteBufferHash(const char* data, qsizetype size);
