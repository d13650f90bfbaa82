#pragma once
// What an output file of the collector holds for a list of lines: UTF-8 with a byte-order
// mark, lines joined by CR LF, none at the end.
#include <QByteArray>
#include <QStringList>

namespace testsupport {

inline QByteArray OutputFileBytes(const QStringList& lines) {
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8();
}

} // namespace testsupport
