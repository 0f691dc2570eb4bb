// The workbench shell's window messages (WM_USER + offset). Pages and feature
// windows send them to the main window (CProjWnd keeps its handle) or receive
// them from the page frames.
#pragma once

#include "win/types.h"

constexpr UINT WM_ZELK_TUNING_NOTICE = WM_USER + 0x15;        // 0x415 accepted by the main frame, no effect
constexpr UINT WM_ZELK_MONITOR_REFRESH = WM_USER + 0x19;      // 0x419 re-register and refill the monitored codes
constexpr UINT WM_ZELK_USER_CHANGED = WM_USER + 0x1A;         // 0x41A a login: close the pages, rebuild the tree
constexpr UINT WM_ZELK_PAGE_ACTIVATE = WM_USER + 0x1E;        // 0x41E posted to a page's view when it becomes active
constexpr UINT WM_ZELK_PAGE_DEACTIVATE = WM_USER + 0x1F;      // 0x41F ... when it stops being active
constexpr UINT WM_ZELK_SERVO_OFF = WM_USER + 0x20;            // 0x420 to the jog page: lParam 1 servo written
constexpr UINT WM_ZELK_START_POLL = WM_USER + 0x34;           // 0x434 start the main frame's timers
constexpr UINT WM_ZELK_STOP_POLL = WM_USER + 0x35;            // 0x435 stop them (a tool takes the link)
constexpr UINT WM_ZELK_CLOSE_PROJECT_VIEWS = WM_USER + 0x36;  // 0x436 sent before another project loads
constexpr UINT WM_ZELK_CLOSE_PAGE = WM_USER + 0x38;           // 0x438 to a page's view: close the page
constexpr UINT WM_ZELK_OPEN_DEFAULT_PAGE = WM_USER + 0x39;    // 0x439 to a page's view: open the default entry
constexpr UINT WM_ZELK_LAYOUT_TOOLBARS = WM_USER + 0x3A;      // 0x43A re-lay the tool bars from the button table
constexpr UINT WM_ZELK_MONITOR_CHANGED = WM_USER + 0xD2;      // 0x4D2 to a page: its monitor selection changed
constexpr UINT WM_ZELK_OPEN_PAGE = WM_USER + 0x12C;           // 0x52C to a page's view: wParam = QString* name
constexpr UINT WM_ZELK_RELOAD_PROJECT = WM_USER + 0x1001;     // 0x1401 load the catalogues and the recent project again
// The control dialog rebuilt its menu table: the main frame refills its menu
// bar (a registered message on Windows; a fixed number here).
constexpr UINT WM_ZELK_MENUS_REBUILT = 0xC0DE;
