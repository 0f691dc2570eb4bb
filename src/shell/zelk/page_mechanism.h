// The mechanism analysis page (page kind 51): the frequency-response analysis
// of the device that was selected when the page opened: TQFeatures' inverter
// module page for a TQ470 ("Inv_ProductLine", model "TQ470"), Usability's
// servo page for every other device.
#pragma once

#include <memory>

#include "formview.h"

class CMechanismAnalysisDlg;
class CTQMechanismAnalysisDlg;

class CPage_8 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 51;
  static constexpr int kTextNoModel = 139;
  static constexpr int kDialogWidth = 1000;  // px
  static constexpr int kDialogHeight = 700;
  static constexpr int kDialogTop = 52;
  static constexpr int kLastLayoutWidth = 1024;  // a page once wider keeps its layout

  CPage_8();
  ~CPage_8() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;

  CMechanismAnalysisDlg* Servo() const { return servo_.get(); }
  CTQMechanismAnalysisDlg* Inverter() const { return inverter_.get(); }
  // The dialog the page shows (null when it made none).
  QWidget* Dialog() const;

 private:
  std::unique_ptr<CMechanismAnalysisDlg> servo_;
  std::unique_ptr<CTQMechanismAnalysisDlg> inverter_;
  bool servoMade_ = false;
  bool inverterMade_ = false;
  bool layoutDone_ = false;
};
