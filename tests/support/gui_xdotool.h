#pragma once
// Drives a real X display as a user would, with xdotool (tests that need it skip
// themselves elsewhere).
#include <QCursor>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "support/wait_until.h"

namespace testsupport {

// The program runs on an X server (QT_QPA_PLATFORM=xcb).
inline bool OnXDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

inline bool XdotoolFound() {
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Runs xdotool with these arguments; true when it ended well within five seconds.
inline bool Xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(5000) && p.exitCode() == 0;
}

// Moves the pointer to a point of the screen.
inline bool XdotoolMove(QPoint global) {
    return Xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

// Moves the pointer and waits until the program sees it there.
inline bool XdotoolMoveAndWait(QPoint global, int timeoutMs = 5000) {
    return XdotoolMove(global) && WaitUntil([&] { return QCursor::pos() == global; }, timeoutMs);
}

// Moves the pointer there, waits until the program sees it, then clicks the left button.
inline bool XdotoolClickAt(QPoint global, int timeoutMs = 5000) {
    return XdotoolMoveAndWait(global, timeoutMs) &&
           Xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace testsupport
