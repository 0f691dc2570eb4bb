// The RZ330 pages: basic information (page kind 90), fault records (91) and
// motor parameters (54), each hosting its RZ330Panel window for the device
// that was selected when the page opened, filling the page below its band.
#pragma once

#include <memory>

#include "formview.h"
#include "rz330panel/rz330device.h"

class CRZDlgAPI;
class CRZMtDlgAPI;

// The periods the three pages' runs wait on (production values unless a test
// shortens them); taken when a page opens.
void SetRZ330PageTimings(const RZ330_TIMINGS& timings);

class CPage_11 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 90;
  CPage_11();
  ~CPage_11() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  CRZDlgAPI* Facade() const { return api_.get(); }

 private:
  std::unique_ptr<CRZDlgAPI> api_;
};

class CPage_12 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 91;
  CPage_12();
  ~CPage_12() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  CRZDlgAPI* Facade() const { return api_.get(); }

 private:
  std::unique_ptr<CRZDlgAPI> api_;
};

class CPage_14 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 54;
  CPage_14();
  ~CPage_14() override;
  void CreatePageCtrls() override;
  void ResizePageCtrls() override;
  // The page stops (a transfer joined, a calibration's shaft stopped) when
  // the workbench closes it, not when the view is deleted later.
  void DestroyPageCtrls() override;
  CRZMtDlgAPI* Facade() const { return api_.get(); }

 private:
  std::unique_ptr<CRZMtDlgAPI> api_;
};
