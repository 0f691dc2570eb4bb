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

// The progress of a recorded capture's upload (caption "触发采样"): shown
// beside the oscilloscope without stopping it, closed by its window at the
// end of the upload; its button only hides it (the upload goes on). Its stop
// button stays hidden: the oscilloscope's own button stops a capture.
class CUploadProgress : public CDialogProgress {
 public:
  explicit CUploadProgress(QWidget* parent) : CDialogProgress(parent) {}
  void InitControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Shows "<percent>%" (or "100%") and the bar at that position.
  void SetPercent(int percent);
};
