#pragma once
// The service's real reply bodies kept under tests/data/samples.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

inline QByteArray ReadSample(const QString& name) {
    QFile f(QStringLiteral(TARNWICK_SAMPLES_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testsupport
