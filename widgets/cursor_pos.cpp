/*
 * Returns the cursor position and the left button's state from Qt unless a test hook is set. Each
 * hook is a function-local static, so it exists on first use, and an empty function means no hook.
 */
#include "widgets/cursor_pos.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
std::function<QPoint()>& Hook() {
    static std::function<QPoint()> hook;
    return hook;
}
std::function<bool()>& ButtonHook() {
    static std::function<bool()> hook;
    return hook;
}
} // namespace

QPoint ScreenCursorPos() {
    return Hook() ? Hook()() : QCursor::pos();
}

void SetScreenCursorHookForTesting(std::function<QPoint()> hook) {
    Hook() = std::move(hook);
}

bool LeftButtonDown() {
    if (ButtonHook()) return ButtonHook()();
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

void SetLeftButtonHookForTesting(std::function<bool()> hook) {
    ButtonHook() = std::move(hook);
}
