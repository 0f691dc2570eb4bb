// The electronic-cam page (page kind 63): hosts the cam editor of the
// device that was selected when the page opened.
#pragma once

#include <memory>

#include "formview.h"

class CRZUniCamAPI;

class CPage_16 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 63;

  CPage_16();
  ~CPage_16() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  CRZUniCamAPI* Cam() const { return cam_.get(); }

 private:
  std::unique_ptr<CRZUniCamAPI> cam_;
};
