// The parameter-list page (page kind 13): hosts the parameter list of the
// device that was selected when the page opened.
#pragma once

#include <memory>

#include "formview.h"

class IFuncCodeList;

class CPage_3 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 13;

  CPage_3();
  ~CPage_3() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  IFuncCodeList* List() const { return list_.get(); }

 private:
  std::unique_ptr<IFuncCodeList> list_;
};
