// The fault-log page (page kind 121): hosts the Kelq fault-log page of the
// device that was selected when the page opened, filling the whole page.
#pragma once

#include <QPointer>

#include "formview.h"
#include "kelqjournal/faultlog.h"

class CExpLogDlg;

class CPage_20 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 121;
  CPage_20();
  ~CPage_20() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  // The page's reader is stopped and joined when the workbench closes it.
  void DestroyPageCtrls() override;
  CExpLogDlg* Dialog() const;
  // The reader's periods of the pages opened after (tests shorten them).
  static void SetTimings(const kelqlog::tagReadTimings& timings);

 private:
  QPointer<CExpLogDlg> dlg_;
};
