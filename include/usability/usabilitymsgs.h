// The window messages of the tuning pages (values as the pages exchange them).
#pragma once

#include "win/msgids.h"
#include "win/types.h"

// The control of the rigidity level, whose edits tell their parent to redraw its level bar.
constexpr int kRigidityEditId = 1590;

// WM_JOG_TRACK_EVENT, the jog page's run tracker -> the page (posted): wParam kTrackBackAtStart (a
// single run is back at its start) or kTrackLost (the eighth failed read).
constexpr WPARAM kTrackBackAtStart = 1;
constexpr WPARAM kTrackLost = 2;

// WM_MONITOR_STOP, the motion monitor's thread -> the gain page (posted): the
// run stopped, end the monitor.
