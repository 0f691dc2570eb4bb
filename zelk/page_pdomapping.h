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
  void DestroyPageCtrls() override {}  // the facade's destructor ends the page
  IMappingDesk* Desk() const { return desk_.get(); }

 private:
  std::unique_ptr<IMappingDesk> desk_;
};
