// CScopeAxisAPI: how a page hosts the servo oscilloscope. The page fills a
// SCOPE_DEVICE for the selected device, creates the window in its rectangle
// and later sizes, shows and destroys it (with the facade).
//
//   CScopeAxisAPI scope;
//   if (scope.CreateOscWnd(rect, page, &device, device.name)) scope.ShowWnd(true);
//   ...
//   scope.UpdateWndSize(newRect);
//
// One oscilloscope window exists per process (GetScopeAxisWnd).
#pragma once

#include <QRect>
#include <QString>

#include "scopeaxis/scopesampler.h"
#include "scopebase/scopedevice.h"

class QWidget;
class CScopeAxisWnd;

class CScopeAxisAPI {
 public:
  CScopeAxisAPI() = default;
  ~CScopeAxisAPI();
  CScopeAxisAPI(const CScopeAxisAPI&) = delete;
  CScopeAxisAPI& operator=(const CScopeAxisAPI&) = delete;

  // Runs every window made from now on as a simulator of generated demo
  // curves, without a drive (for the rest of the process).
  void EnableSimulator();
  // 1 when the window was made; 0 after its message (404 without a parent, or
  // without a device unless simulating; 405 when the device lacks what the
  // oscilloscope needs).
  int CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                   const SamplerTimings& timings = SamplerTimings());
  int IsCreate() const { return created_; }
  void ShowWnd(bool show);
  void UpdateWnd();
  void UpdateWndSize(const QRect& rect);
  CScopeAxisWnd* Window() const { return wnd_; }

 private:
  int created_ = 0;
  CScopeAxisWnd* wnd_ = nullptr;
};

// The process's oscilloscope window, null when there is none.
CScopeAxisWnd* GetScopeAxisWnd();
// False once EnableSimulator was called: the windows run without a drive.
bool ScopeAxisDeviceMode();
