// The notifications that the skinned controls post to their parent (wParam =
// the control id, lParam = 0 unless told) and the control-id ranges that
// choose them. Every window of the workbench keeps to these numbers.
#pragma once

#include "win/msgids.h"
#include "win/types.h"

// Control-id ranges (first and last id).
constexpr int ID_ZELK_CLOSE_BUTTON = 0x2000;  // .. 0x2003: WM_CLOSE to the parent
constexpr int ID_ZELK_CLOSE_BUTTON_LAST = 0x2003;
constexpr int ID_ZELK_CAPTION_BUTTON = 0x2010;  // .. 0x2013
constexpr int ID_ZELK_CAPTION_BUTTON_LAST = 0x2013;
constexpr int ID_ZELK_PAGE_BUTTON = 0x2100;  // .. 0x23FF
constexpr int ID_ZELK_PAGE_BUTTON_LAST = 0x23FF;
constexpr int ID_ZELK_MENU_COMMAND = 0x3C00;  // .. 0x3EFF; command n has id 0x3C00 + n
constexpr int ID_ZELK_MENU_COMMAND_LAST = 0x3EFF;
