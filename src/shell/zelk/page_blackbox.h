// The fault-recorder page (page kind 92): hosts the black-box window of the
// device selected when the page opened; the window takes the page's client
// area.
#pragma once

#include "faultrecorder/blackboxapi.h"
#include "faultrecorder/blackboxdevice.h"
#include "pagehost.h"

struct BlackBoxOps {
  using Facade = CBlackBoxAPI;
  static constexpr int kKind = 92;
  static constexpr unsigned kFlags = HostFlag::kFillsPage;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page);
  static bool IsCreated(const Facade& f) { return f.FaultRecorderCreate() != 0; }
  static void Show(Facade& f) { f.ShowBlackBoxWnd(1); }
  static void Move(Facade& f, const QRect& r) { f.UpdateBlackBoxWndSize(r); }
  static void Destroy(Facade& f) { f.DestroyBlackBoxWnd(); }
};

class CPage_15 : public CHostPage<BlackBoxOps> {
 public:
  // Room for the page-head band above the window.
  static constexpr int kHeadBand = 52;
  CBlackBoxAPI* Recorder() const { return Hosted(); }
  // The status timings of the windows made from now on (tests shorten them).
  static void SetTimings(const BLACKBOX_TIMINGS& timings);
  static const BLACKBOX_TIMINGS& Timings();
};
