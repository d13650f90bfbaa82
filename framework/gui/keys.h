#pragma once
#include <Qt>
#include <cstdint>

// The modifier word of mouse and key events.
namespace modkey {
constexpr int Ctrl = 0x2000, Alt = 0x4000, Shift = 0x8000;
}

// Windows virtual-key codes, the key codes the program's handlers compare against. Letters
// and digits have their ASCII codes ('A'..'Z', '0'..'9'); the OEM keys are named after
// the US-layout key they sit on.
namespace vk {
constexpr int LButton = 0x01, RButton = 0x02, Cancel = 0x03, MButton = 0x04, Back = 0x08,
              Tab = 0x09, Clear = 0x0C, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
              Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22,
              End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28,
              Select = 0x29, Execute = 0x2B, Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E,
              Help = 0x2F, LWin = 0x5B, RWin = 0x5C, Apps = 0x5D, Sleep = 0x5F, Numpad0 = 0x60,
              Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F,
              F1 = 0x70, F2 = 0x71, F5 = 0x74, NumLock = 0x90, Scroll = 0x91, LShift = 0xA0,
              RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4, RMenu = 0xA5,
              OemSemicolon = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD,
              OemPeriod = 0xBE, OemSlash = 0xBF, OemTilde = 0xC0, OemOpenBracket = 0xDB,
              OemBackslash = 0xDC, OemCloseBracket = 0xDD, OemQuote = 0xDE;
}

// The modifier word of a set of Qt modifiers.
int ModifierWord(Qt::KeyboardModifiers modifiers);
// The virtual-key code of a Qt key (0 when the key has none). keypad: the key came from the
// numeric keypad, whose digits have codes of their own.
int VirtualKeyFromQt(int qtKey, bool keypad = false);
