// The sampling progress of the oscilloscope: CSampProgress, the skinned
// progress dialog (zelkcontrols/dialogprogress.h) whose button stops the
// capture by posting WM_OSC_STOP (lParam 1) to its oscilloscope.
#pragma once

#include "zelkcontrols/dialogprogress.h"

class CSampProgress : public CDialogProgress {
 public:
  // `scope` receives WM_OSC_STOP when the stop button is pressed.
  CSampProgress(QWidget* parent, HWND scope) : CDialogProgress(parent), scope_(scope) {}
  void InitControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND scope_;
};
