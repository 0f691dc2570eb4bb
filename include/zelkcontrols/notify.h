// The notifications that the skinned controls post to their parent (wParam =
// the control id, lParam = 0 unless told) and the control-id ranges that
// choose them. Every window of the workbench keeps to these numbers.
#pragma once

#include "win/types.h"

constexpr UINT WM_ZELK_NOTIFY = WM_USER + 1;             // 0x401 button up, ids of pages and menu commands
constexpr UINT WM_ZELK_BUTTON_UP = WM_USER + 2;          // 0x402 every button up
constexpr UINT WM_ZELK_LINK_CLICK = WM_USER + 10;        // 0x40A link control clicked
constexpr UINT WM_ZELK_COMBO_SELCHANGE = WM_USER + 18;   // 0x412 the user picked a combo item
constexpr UINT WM_ZELK_COMBO_CLICK = WM_USER + 20;       // 0x414 every button down on a combo box
constexpr UINT WM_ZELK_SKINBTN_PRESSED = WM_USER + 103;  // 0x467 sent; wParam, lParam = cursor x, y (screen)
constexpr UINT WM_ZELK_CAPTION_BUTTON = WM_USER + 200;   // 0x4C8 button up, caption button ids

// Control-id ranges (first and last id).
constexpr int ID_ZELK_CLOSE_BUTTON = 0x2000;  // .. 0x2003: WM_CLOSE to the parent
constexpr int ID_ZELK_CLOSE_BUTTON_LAST = 0x2003;
constexpr int ID_ZELK_CAPTION_BUTTON = 0x2010;  // .. 0x2013
constexpr int ID_ZELK_CAPTION_BUTTON_LAST = 0x2013;
constexpr int ID_ZELK_PAGE_BUTTON = 0x2100;  // .. 0x23FF
constexpr int ID_ZELK_PAGE_BUTTON_LAST = 0x23FF;
constexpr int ID_ZELK_MENU_COMMAND = 0x3C00;  // .. 0x3EFF; command n has id 0x3C00 + n
constexpr int ID_ZELK_MENU_COMMAND_LAST = 0x3EFF;
