// The workbench shell's window messages (numbers in win/msgids.h). Pages and feature
// windows send them to the main window (CProjWnd keeps its handle) or receive
// them from the page frames.
#pragma once

#include "win/msgids.h"
#include "win/types.h"

// WM_ZELK_MENUS_REBUILT: the control dialog rebuilt its menu table: the main frame refills its menu
// bar (a registered message on Windows; a fixed number here).
