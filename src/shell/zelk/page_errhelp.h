// The fault-help page class (page kind 16). The shell opens the device's
// help document for an entry of this kind instead of a page, so the class
// only stands in the page table: every page operation is empty.
#pragma once

#include "formview.h"

class CPage_6 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 16;
  void CreatePageCtrls() override {}
  void ResizePageCtrls() override {}
  void DestroyPageCtrls() override {}
};
