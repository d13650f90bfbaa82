/*
 * Standalone helpers over byte blocks: a 64-bit hash, a backward pattern search capped at a
 * position, a bounds-checked slice, and packing two 16-bit words into one value.
 */
#include "core/byte_blocks.h"

#include "framework/base/hash.h"

int64_t HashBytes64(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n == 0) return 0;
    uint64_t h = 0;
    for (qsizetype i = 1; i <= n; ++i) {
        // The product wraps at 32 bits and is then sign-extended, so a large position can add a
        // negative term; h wraps modulo 2^64.
        const int32_t product = int32_t(uint32_t(i) * uint32_t(b[i - 1])); // a 32-bit product
        h = h * 31u + uint64_t(int64_t(product));
    }
    // For "ab", h is 97 and then 97*31 + 2*98 = 3203, so the result is ByteBufferHash plus 6406.
    return int64_t(uint64_t(ByteBufferHash(bytes)) + uint64_t(n) * h);
}

int32_t FindLastBytes(const QByteArray& bytes, const QByteArray& pattern, int32_t position) {
    if (position < 0 || pattern.isEmpty()) return -1;
    // A match must lie wholly inside the first limit bytes.
    const qsizetype limit = qMin<qsizetype>(bytes.size(), position);
    return int32_t(QByteArrayView(bytes.constData(), limit).lastIndexOf(pattern));
}

QByteArray SubBytes(const QByteArray& bytes, qsizetype start, qsizetype count) {
    if (start < 0 || start >= bytes.size() || count < 0) return QByteArray();
    return bytes.mid(start, count);
}

int32_t MakeLongFromWords(int32_t low, int32_t high) {
    // For low 0x12345 and high 1, the result is 0x2345 | 0x10000 = 0x12345.
    return int32_t((uint32_t(low) & 0xFFFFu) | ((uint32_t(high) & 0xFFFFu) << 16));
}
