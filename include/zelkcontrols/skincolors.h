// CSkinColors: the colour scheme of the main program's frames, panes and
// pages: 57 COLORREF entries in one process-wide object
// (CSkinColors::Instance(); CSkinColors::DeleteSingleton() at exit). The
// values never change at run time.
//
// The trial-run wizards draw with their own set (CSkinColors::TrialRun()):
// the workbench's but for entries 0 and 1, a pale blue-grey instead of white.
#pragma once

#include "win/singleton.h"
#include "win/types.h"

class CSkinColors : public CSingleton<CSkinColors> {
 public:
  static constexpr int kCount = 57;

  // Entries the program reads, by index.
  enum Entry {
    CaptionPanelFrom = 4,  // the two colours of the main frame's caption panel
    CaptionPanelTo = 5,
    ChildFrameTopLine = 16,  // 1-px line along the top edge of an MDI child frame
    ChildHeaderFrom = 17,    // the child frame's header band gradient
    ChildHeaderTo = 18,
    PageBackground = 21,
    PageTitleFrom = 23,  // page title band, horizontal gradient
    PageTitleTo = 24,
    PageTitleText = 25,
    PageSubtitleText = 26,
    GlobalBrush1 = 27,  // colours of the framework's global drawing data
    GlobalColour1 = 29,
    GlobalBrush2 = 31,
    GlobalColour2 = 33,
    TreeBackground = 37,
    TreeText = 39,
    TreeLines = 41,
    MonitorBackground = 45,
    MonitorText = 49,
  };

  // The palettes: the workbench's, and the trial-run wizards' variant of it.
  enum class Palette { Workbench, TrialRun };

  CSkinColors();
  explicit CSkinColors(Palette palette);
  // The trial-run wizards' set (one object for the process, never deleted).
  static const CSkinColors& TrialRun();
  // The entry at `index`; 0 outside 0..56 (entries 43 and 44 have no value: 0).
  COLORREF Get(int index) const;

 private:
  COLORREF m_clr[kCount];
};
