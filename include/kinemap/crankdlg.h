// CSpceQuZhouDlg: the crank cam calculator ("曲轴连杆模型"). Rod and crank
// lengths, centre height, speed ratio, the four zones in degrees and the
// length-measuring wheel; "计算" checks them and computes the lists of
// masters and slaves (crankmodel.h), ending the dialog with OK. The zone
// and wheel values are kept for the life of the program and shown again
// the next time, also after a failed check.
#pragma once

#include <QLabel>
#include <vector>

#include "kinemap/crankmodel.h"
#include "winui/dialog.h"

class CZelkEdit;
class CZelkButton;

namespace kinemap {

class CSpceQuZhouDlg : public CDialog {
 public:
  static constexpr int kTemplate = 6005;
  static constexpr int kRodId = 6038, kCrankId = 6039, kCentreId = 6040, kRatioId = 6041;
  static constexpr int kAccId = 6046, kConstId = 6047, kFastId = 6048, kDecId = 6049;
  static constexpr int kCircumferenceId = 6050, kResolutionId = 6051;
  static constexpr int kComputeId = 6042, kPictureId = 6044;

  explicit CSpceQuZhouDlg(QWidget* parent = nullptr);
  ~CSpceQuZhouDlg() override;

  BOOL OnInitDialog() override;
  // "计算": checks, computes and ends with OK; false (message shown) when refused.
  bool OnCompute();

  CZelkEdit* Field(int id) const;
  void SetField(int id, const QString& text);
  const tagCrankResult& Result() const { return result_; }
  const std::vector<double>& Masters() const { return result_.M; }
  const std::vector<double>& Slaves() const { return result_.S; }

  // The module's zone and wheel values (what the next dialog shows).
  static tagCrankInputs& ModuleValues();

 private:
  std::vector<CZelkEdit*> fields_;
  tagCrankResult result_;
  QLabel* picture_ = nullptr;
};

}  // namespace kinemap
