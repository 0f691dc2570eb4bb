// The parameter-list page (page kind 13): hosts the parameter list of the
// device that was selected when the page opened, and passes the list's
// monitor changes on to the main frame.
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
  // The list tells its page that the monitor selection changed; the page asks
  // the main frame to list and register the monitored codes again.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  IFuncCodeList* List() const { return list_.get(); }

 private:
  std::unique_ptr<IFuncCodeList> list_;
};
