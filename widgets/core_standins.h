#pragma once
// STAND-IN: private copies of four core helpers (64-bit byte hash, text-to-boolean,
// clock seeding, atomic byte writes) that the widgets need before the core library
// provides them. Replace each call with the core function once it lands, then delete
// this file and core_standins.cpp.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace wsvc_standin {

// h = h * 31 + i * b[i] over the bytes (i from 1), then the 31-bit buffer hash g plus
// n * h; empty bytes give 0.
int64_t HashBytes64(const char* data, qsizetype size);
inline int64_t HashBytes64(const QString& text) {
    return HashBytes64(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
// True for "1", "true" or "真" after the framework's trim, ASCII case ignored.
bool TextToBool(const QString& text);
// Seeds this thread's C-style generator from the clock and the thread id.
void SeedRandomFromClock();
// Replaces the file atomically (temporary file in the same folder, then rename).
bool WriteBytesToFile(const QString& path, const QByteArray& bytes);

} // namespace wsvc_standin
