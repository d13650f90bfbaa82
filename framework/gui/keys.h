#pragma once
#include <Qt>
#include <cstdint>

// The modifier word of mouse and key events.
namespace modkey {
constexpr int Ctrl = 0x2000, Alt = 0x4000, Shift = 0x8000;
}

// Windows virtual-key codes, the key codes the program's handlers compare against.
namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
              Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22,
              End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28,
              Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E, LWin = 0x5B, Apps = 0x5D,
              Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E,
              Divide = 0x6F, F1 = 0x70, NumLock = 0x90, Scroll = 0x91;
}

// The modifier word of a set of Qt modifiers.
int ModifierWord(Qt::KeyboardModifiers modifiers);
// The virtual-key code of a Qt key (0 when the key has none). keypad: the key came from the
// numeric keypad, whose digits have codes of their own.
int VirtualKeyFromQt(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code (Qt::Key_unknown when there is none).
int QtKeyFromVirtualKey(int virtualKey);
