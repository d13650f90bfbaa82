/*
 * Translates Qt key codes into the virtual-key codes the program's handlers compare against, and
 * Qt modifier flags into the modifier word of key and mouse events. VirtualKeyFromQt tries the
 * keypad cases first when the keypad flag is set, then the contiguous letter, digit and
 * function-key ranges, and only then the table, which it scans from the top. Several Qt keys share
 * one code in the table, so a code does not lead back to a single Qt key.
 */
#include "framework/gui/keys.h"

#include <array>
#include <utility>

namespace {
// One table for both directions: Qt key, virtual-key code. Letters, digits and F-keys
// follow by range below.
constexpr std::array<std::pair<int, int>, 68> kTable{{
    {Qt::Key_Backspace, vk::Back},
    {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},
    {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control},
    {Qt::Key_Alt, vk::Menu},
    {Qt::Key_Pause, vk::Pause},
    {Qt::Key_CapsLock, vk::Capital},
    {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::Prior},
    {Qt::Key_PageDown, vk::Next},
    {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},
    {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},
    {Qt::Key_Print, vk::Snapshot},
    {Qt::Key_Insert, vk::Insert},
    {Qt::Key_Delete, vk::Delete},
    {Qt::Key_Meta, vk::LWin},
    {Qt::Key_Menu, vk::Apps},
    {Qt::Key_NumLock, vk::NumLock},
    {Qt::Key_ScrollLock, vk::Scroll},
    {Qt::Key_Asterisk, vk::Multiply},
    {Qt::Key_Plus, vk::OemPlus},
    {Qt::Key_Semicolon, vk::OemSemicolon},
    {Qt::Key_Colon, vk::OemSemicolon},
    {Qt::Key_Equal, vk::OemPlus},
    {Qt::Key_Comma, vk::OemComma},
    {Qt::Key_Less, vk::OemComma},
    {Qt::Key_Minus, vk::OemMinus},
    {Qt::Key_Underscore, vk::OemMinus},
    {Qt::Key_Period, vk::OemPeriod},
    {Qt::Key_Greater, vk::OemPeriod},
    {Qt::Key_Slash, vk::OemSlash},
    {Qt::Key_Question, vk::OemSlash},
    {Qt::Key_QuoteLeft, vk::OemTilde},
    {Qt::Key_AsciiTilde, vk::OemTilde},
    {Qt::Key_BracketLeft, vk::OemOpenBracket},
    {Qt::Key_BraceLeft, vk::OemOpenBracket},
    {Qt::Key_Backslash, vk::OemBackslash},
    {Qt::Key_Bar, vk::OemBackslash},
    {Qt::Key_BracketRight, vk::OemCloseBracket},
    {Qt::Key_BraceRight, vk::OemCloseBracket},
    {Qt::Key_Apostrophe, vk::OemQuote},
    {Qt::Key_QuoteDbl, vk::OemQuote},
    // Shifted digits on a US layout report their symbol; the key is still the digit.
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Super_L, vk::LWin},
    {Qt::Key_Super_R, vk::RWin},
    {Qt::Key_AltGr, vk::Menu},
    {Qt::Key_Clear, vk::Clear},
    {Qt::Key_Select, vk::Select},
    {Qt::Key_Execute, vk::Execute},
    {Qt::Key_Help, vk::Help},
    {Qt::Key_Sleep, vk::Sleep},
    {Qt::Key_Cancel, vk::Cancel},
}};
} // namespace

// Ctrl and Shift together give 0x2000 | 0x8000 = 0xA000; other Qt modifiers are dropped.
int ModifierWord(Qt::KeyboardModifiers m) {
    int word = 0;
    if (m & Qt::ControlModifier) word |= modkey::Ctrl;
    if (m & Qt::AltModifier) word |= modkey::Alt;
    if (m & Qt::ShiftModifier) word |= modkey::Shift;
    return word;
}

int VirtualKeyFromQt(int key, bool keypad) {
    if (keypad) {
        // Keypad 7 gives Numpad0 + 7 = 0x67.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return vk::Numpad0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk:
            return vk::Multiply;
        case Qt::Key_Plus:
            return vk::Add;
        case Qt::Key_Minus:
            return vk::Subtract;
        case Qt::Key_Period:
        // A keypad comma also counts as the decimal key.
        case Qt::Key_Comma:
            return vk::Decimal;
        case Qt::Key_Slash:
            return vk::Divide;
        // Any other keypad key falls through to the ordinary mapping below.
        default:
            break;
        }
    }
    // Relies on Qt's letter, digit and function-key codes being contiguous, so the offset from the
    // first key of the range gives the code.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    // F5 gives F1 + 4 = 0x74, the same value as vk::F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return vk::F1 + (key - Qt::Key_F1);
    // Linear scan; the first entry whose Qt key matches wins.
    for (const auto& [qt, code] : kTable)
        if (qt == key) return code;
    // 0 tells callers the key has no code, and KeyWatcher then leaves the key untracked.
    return 0;
}
