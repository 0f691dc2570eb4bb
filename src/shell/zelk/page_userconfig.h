// CPage_4: the user management page (page kind 14). It hosts the user
// management window on the page and hands it the page operations.
#pragma once

#include "formview.h"

class CUserConfigWnd;

class CPage_4 : public CZelkFormView {
 public:
  void CreatePageCtrls() override;
  void InitPageData() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  CUserConfigWnd* Window() const { return window_; }

 private:
  CUserConfigWnd* window_ = nullptr;
};
