// The window messages of the tuning pages (values as the pages exchange them).
#pragma once

#include "win/types.h"

constexpr UINT WM_GOTO_STEP = 0x907;
constexpr UINT WM_STOP_SELFADAPT_STATE = 0x908;  // CWaitingDlg -> its owner's parent (sent), wParam 1: stop
constexpr UINT WM_SHOW_ADJUST_DLG = 0x24AA;
constexpr UINT WM_STOP_2F28_TIMER = 0x24AB;
constexpr UINT WM_RECEIVE_JOG_DATA = 0x1BEB;
constexpr UINT WM_STOP_RECV_WRITE = 0x1BEC;
constexpr UINT WM_SHOW_FOUR_DATA = 0xD34;
constexpr UINT WM_SET_PROGRESS_POS = 0x46F;  // CEditAdjust of control 1590 -> its parent (posted)
constexpr UINT WM_DELAY_READ = 0x1225;       // CDelayButton -> its parent (sent), 600 ms after a click
constexpr UINT WM_JOG_EDIT_ENTER = 0xE71;    // CEditUsability -> the list (sent), wParam: the accepted text
constexpr UINT WM_JOG_EDIT_WRITTEN = 0x469;  // CEditUsability -> the list (posted): written

// The control of the rigidity level, whose edits tell their parent to redraw its level bar.
constexpr int kRigidityEditId = 1590;

// The jog page's run tracker -> the page (posted): wParam kTrackBackAtStart (a
// single run is back at its start) or kTrackLost (the eighth failed read).
constexpr UINT WM_JOG_TRACK_EVENT = 0x1BED;
constexpr WPARAM kTrackBackAtStart = 1;
constexpr WPARAM kTrackLost = 2;

// The motion monitor's thread -> the gain page (posted): the run stopped, end
// the monitor.
constexpr UINT WM_MONITOR_STOP = 0x1BEE;
