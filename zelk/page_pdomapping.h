// The fieldbus mapping page (page kind 130): hosts the PDO mapping page of
// the multi-drive device that was selected when the page opened.
#pragma once

#include <memory>

#include "formview.h"

class IMappingDesk;

class CPage_29 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 130;

  CPage_29();
  ~CPage_29() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  // The page stops (its read of all drives stopped and joined) when the
  // workbench closes it, not when the view is deleted later.
  void DestroyPageCtrls() override;
  IMappingDesk* Desk() const { return desk_.get(); }

 private:
  std::unique_ptr<IMappingDesk> desk_;
};
