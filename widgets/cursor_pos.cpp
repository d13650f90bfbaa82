#include "widgets/cursor_pos.h"

#include <QCursor>

namespace {
std::function<QPoint()>& Hook() {
    static std::function<QPoint()> hook;
    return hook;
}
} // namespace

QPoint ScreenCursorPos() {
    return Hook() ? Hook()() : QCursor::pos();
}

void SetScreenCursorHookForTesting(std::function<QPoint()> hook) {
    Hook() = std::move(hook);
}
