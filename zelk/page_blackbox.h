// The fault-recorder page (page kind 92): hosts the black-box window of the
// device selected when the page opened.
#pragma once

#include <memory>

#include "faultrecorder/blackboxdevice.h"
#include "formview.h"

class CBlackBoxAPI;

class CPage_15 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 92;
  // Room for the page-head band above the window.
  static constexpr int kHeadBand = 52;

  CPage_15();
  ~CPage_15() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  CBlackBoxAPI* Recorder() const { return recorder_.get(); }
  // The status timings of the windows made from now on (tests shorten them).
  static void SetTimings(const BLACKBOX_TIMINGS& timings);

 private:
  std::unique_ptr<CBlackBoxAPI> recorder_;
};
