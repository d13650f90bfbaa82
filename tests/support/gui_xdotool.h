#pragma once
// Drives a real X display as a user would, with xdotool (tests that need it skip
// themselves elsewhere).
#include <QCursor>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>
#include <optional>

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

// Runs an X utility (xprop, xwininfo) and gives what it printed; empty when it failed.
inline QString XToolOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A window manager manages the display: it has named its check window on the root.
inline bool WindowManagerRunning() {
    return OnXDisplay() &&
           XToolOutput(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
               .contains(QLatin1String("window id"));
}

// Where the X server and the window manager have a top-level window on the screen: the
// client area, and the whole window with the frame extents the window manager set on it.
struct XPlacement {
    QRect client, frame;
};
// None while the window manager has not framed the window.
inline std::optional<XPlacement> XWindowPlacement(const QWidget* window) {
    const QString id = QString::number(window->winId());
    const QString info = XToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString extents = XToolOutput(
        QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const auto number = [&info](const char* label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QLatin1String(label) + QLatin1String(":\\s*(-?\\d+)")).match(info);
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    };
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QRegularExpressionMatch e =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"))
            .match(extents);
    const auto x = number("Absolute upper-left X"), y = number("Absolute upper-left Y"),
               w = number("Width"), h = number("Height");
    if (!e.hasMatch() || !x || !y || !w || !h) return std::nullopt;
    const QRect client(*x, *y, *w, *h);
    const QMargins frame(e.captured(1).toInt(), e.captured(3).toInt(), e.captured(2).toInt(),
                         e.captured(4).toInt());
    return XPlacement{client, client.marginsAdded(frame)};
}

// The work area of the X screen in its own (device) pixels, as the window manager sets it
// (_NET_WORKAREA of the current desktop), else the whole root window; invalid when neither
// can be read.
inline QRect XWorkArea() {
    const QString workArea = XToolOutput(
        QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    const QRegularExpressionMatch a =
        QRegularExpression(QStringLiteral("=\\s*(-?\\d+),\\s*(-?\\d+),\\s*(\\d+),\\s*(\\d+)"))
            .match(workArea);
    if (a.hasMatch())
        return QRect(a.captured(1).toInt(), a.captured(2).toInt(), a.captured(3).toInt(),
                     a.captured(4).toInt());
    const QString root = XToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRegularExpressionMatch w =
        QRegularExpression(QStringLiteral("Width:\\s*(\\d+)")).match(root);
    const QRegularExpressionMatch h =
        QRegularExpression(QStringLiteral("Height:\\s*(\\d+)")).match(root);
    if (!w.hasMatch() || !h.hasMatch()) return {};
    return QRect(0, 0, w.captured(1).toInt(), h.captured(1).toInt());
}

// A rectangle of a window's logical pixels as Qt shows it in device pixels at its own scale
// (QT_SCALE_FACTOR): each edge scaled and rounded.
inline QRect ShownInDevicePixels(const QRect& r, double f) {
    return QRect(QPoint(qRound(r.left() * f), qRound(r.top() * f)),
                 QPoint(qRound((r.right() + 1) * f) - 1, qRound((r.bottom() + 1) * f) - 1));
}

} // namespace testsupport
