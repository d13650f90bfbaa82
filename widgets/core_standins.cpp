/*
 * Helpers for hashing bytes, reading text as a boolean, seeding the random generator and writing a
 * whole file in one step.
 */
#include "widgets/core_standins.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <functional>
#include <thread>

#include "framework/base/clock.h"
#include "framework/base/hash.h"
#include "framework/base/random.h"
#include "framework/base/text.h"

namespace wsvc_standin {

int64_t HashBytes64(const char* data, qsizetype size) {
    // A size of 0 or less returns 0 before ByteBufferHash runs.
    if (size <= 0) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    uint64_t h = 0;
    for (qsizetype i = 0; i < size; ++i)
        h = h * 31u + uint32_t(uint32_t(i + 1) * uint32_t(p[i]));
    const uint64_t g = ByteBufferHash(data, size);
    return int64_t(g + uint64_t(size) * h);
}

bool TextToBool(const QString& text) {
    const QString t = AsciiLower(FrameworkTrim(text));
    return t == QStringLiteral("1") || t == QStringLiteral("true") || t == QStringLiteral("真");
}

void SeedRandomFromClock() {
    uint64_t seed = uint64_t(QDateTime::currentSecsSinceEpoch()) +
                    std::hash<std::thread::id>{}(std::this_thread::get_id());
    // When the low 32 bits that unsigned(seed) keeps are zero, the tick count is used instead.
    if (uint32_t(seed) == 0) seed = GetTickCount64();
    RandomSeeded() = true;
    RandomSeed(unsigned(seed));
}

bool WriteBytesToFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // On a short write, cancelWriting leaves the existing file untouched. Otherwise commit puts
    // the written file in its place.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace wsvc_standin
