// Keys and mouse-key flags: stands in for the Win32 virtual-key codes of
// WM_KEYDOWN and the MK_* flags of mouse messages.
#pragma once

#include <Qt>

#include "win/types.h"

class QMouseEvent;
class QKeyEvent;

constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F4 = 0x73;

constexpr UINT MK_LBUTTON = 0x1;
constexpr UINT MK_RBUTTON = 0x2;
constexpr UINT MK_SHIFT = 0x4;
constexpr UINT MK_CONTROL = 0x8;

namespace win {

// The virtual-key code of a Qt key (0 when it has none here). Letters and
// digits map to their upper-case character code, as on Windows.
UINT VirtualKey(int qtKey);
// The MK_* flags of a mouse event (buttons held and Shift / Ctrl).
UINT MouseKeyFlags(const QMouseEvent* e);

}  // namespace win
