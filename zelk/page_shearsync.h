// The flying-shear page (kind 60) and the flying-saw page (kind 61): each
// hosts its page window of ShearSync for the device that was selected when
// the page opened. The window fills the page's client area and the page
// scrolls to the window's least size.
#pragma once

#include <memory>

#include "formview.h"

class CFlyingSawAPI;
class CFlyingShearAPI;

class CPage_17 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 60;

  CPage_17();
  ~CPage_17() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  CFlyingShearAPI* Shear() const { return shear_.get(); }

 private:
  std::unique_ptr<CFlyingShearAPI> shear_;
};

class CPage_18 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 61;

  CPage_18();
  ~CPage_18() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  CFlyingSawAPI* Saw() const { return saw_.get(); }

 private:
  std::unique_ptr<CFlyingSawAPI> saw_;
};
