// Window messages of the waveform graph (absolute message numbers; wParam
// and lParam 0 unless stated).
#pragma once

#include "win/msgids.h"
#include "win/types.h"

// WM_GRAPH_YVIEW_CHANGED: posted to the host window (CWaveViewAPI::SetWndHandle) after the mouse
// changed the shown Y range of one or more curves (a Y move, a drag zoom).
// WM_GRAPH_CURSOR_CLOSED: posted to the host window when the user closed the cursor read-out (the
// cursors are hidden then).
// WM_CURSORDLG_NOTIFY: from the cursor read-out to the graph; lParam 1 closed, 2 vertical cursors
// chosen, 3 horizontal cursors chosen, 4 A-B distance locked, 5 unlocked.
// WM_GRAPH_SCROLL_UPDATE: posted by the graph to itself: bring the scroll bar up to date.

// Child ids of the graph window and its scroll bar.
constexpr int kGraphWindowId = 21000;
constexpr int kGraphScrollBarId = 21001;
