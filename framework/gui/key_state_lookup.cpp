/*
 * Tracks which keys are held down, by virtual-key code, for IsKeyDown. KeyWatcher sits as an
 * application-wide event filter and records presses and releases into a shared set under a lock;
 * KeyHeldDown answers modifiers and mouse buttons from Qt's live state and every other key from
 * that set. IsKeyDown is the entry point: a test query, when set, answers first, and until
 * InstallKeyStateLookup has run every key reads as up.
 */
#include "framework/gui/key_state_lookup.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <atomic>
#include <mutex>
#include <set>

#include "framework/gui/keys.h"

namespace {

std::mutex g_lock;
std::set<int> g_held; // keys pressed and not yet released, by virtual-key code
// Set only after the filter is in place, so IsKeyDown never reads a set nobody fills.
std::atomic<bool> g_installed{false};

std::mutex g_queryLock;
std::function<bool(int32_t)> g_query; // a test's answer in place of the desktop's

class KeyWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad modifier is passed on so keypad digits get their own codes rather than
            // the main row's.
            const int code = VirtualKeyFromQt(key->key(), key->modifiers() & Qt::KeypadModifier);
            // Auto-repeat events are skipped so that a key held through repeats is recorded once
            // and stays held until its real release; keys without a code are not tracked.
            if (code != 0 && !key->isAutoRepeat()) {
                std::lock_guard guard(g_lock);
                if (type == QEvent::KeyPress)
                    g_held.insert(code);
                else
                    g_held.erase(code);
            }
        } else if (type == QEvent::ApplicationDeactivate) {
            // Releases made in another program's window never reach us.
            std::lock_guard guard(g_lock);
            g_held.clear();
        }
        // The filter only observes; every event still goes on to its target.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

bool KeyHeldDown(int32_t virtualKey) {
    // Left and right variants (VK_LSHIFT...) read like the plain key.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    switch (virtualKey) {
    case vk::Shift:
    case vk::LShift:
    case vk::RShift:
        // Modifiers come from Qt's live query rather than the set, so a modifier pressed while
        // another program had focus still reads correctly.
        return modifiers & Qt::ShiftModifier;
    case vk::Control:
    case vk::LControl:
    case vk::RControl:
        return modifiers & Qt::ControlModifier;
    case vk::Menu:
    case vk::LMenu:
    case vk::RMenu:
        return modifiers & Qt::AltModifier;
    case vk::LWin:
    case vk::RWin:
        return modifiers & Qt::MetaModifier;
    case vk::LButton:
        return QGuiApplication::mouseButtons() & Qt::LeftButton;
    case vk::RButton:
        return QGuiApplication::mouseButtons() & Qt::RightButton;
    case vk::MButton:
        return QGuiApplication::mouseButtons() & Qt::MiddleButton;
    default:
        break;
    }
    std::lock_guard guard(g_lock);
    return g_held.count(virtualKey) != 0;
}

void InstallKeyStateLookup() {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    app->installEventFilter(new KeyWatcher(app));
    g_installed = true;
}

int32_t IsKeyDown(int32_t virtualKey) {
    std::function<bool(int32_t)> query;
    {
        std::lock_guard guard(g_queryLock);
        // The function is copied under the lock and called outside it, so a query may itself call
        // SetKeyStateQuery without deadlocking.
        query = g_query;
    }
    if (query) return query(virtualKey) ? 1 : 0;
    return g_installed && KeyHeldDown(virtualKey) ? 1 : 0;
}

void SetKeyStateQuery(std::function<bool(int32_t)> query) {
    std::lock_guard guard(g_queryLock);
    g_query = std::move(query);
}
