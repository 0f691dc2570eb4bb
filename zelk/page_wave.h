// The oscilloscope page (page kind 11): hosts the servo oscilloscope window
// of the device that was selected when the page opened.
#pragma once

#include <memory>

#include "formview.h"
#include "scopeaxis/scopedevice.h"
#include "scopeaxis/scopesampler.h"

class CScopeAxisAPI;

class CPage_1 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 11;

  CPage_1();
  ~CPage_1() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  void OnPageActivate() override;
  // The oscilloscope's facade (null once the page's controls are gone).
  CScopeAxisAPI* Scope() const { return scope_.get(); }
  // What the page handed the oscilloscope of its device.
  const SCOPE_DEVICE& ScopeDevice() const { return device_; }
  // The sampler timings of the windows made from now on (tests shorten them).
  static void SetSamplerTimings(const SamplerTimings& timings);

 private:
  // Fills device_ from the page's device binding.
  void FillScopeDevice();

  SCOPE_DEVICE device_;
  std::unique_ptr<CScopeAxisAPI> scope_;
};
