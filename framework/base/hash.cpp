/*
 * Hashes a byte block into 31 bits; the QByteArray form passes its data and size through.
 */
#include "framework/base/hash.h"

uint32_t ByteBufferHash(const char* data, qsizetype size) {
    if (size <= 0) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    uint32_t h = static_cast<uint32_t>(size);
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        uint32_t w = uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 |
                     uint32_t(p[i + 3]) << 24;
        h = h * 5 + w;
    }
    // For "ab" (size 2, no full word) h goes 2, 2*5+97 = 107, 107*5+98 = 633; products wrap modulo
    // 2^32.
    for (; i < size; ++i)
        h = h * 5 + p[i];
    return h & 0x7FFFFFFFu;
}

uint32_t ByteBufferHash(const QByteArray& bytes) {
    return ByteBufferHash(bytes.constData(), bytes.size());
}
