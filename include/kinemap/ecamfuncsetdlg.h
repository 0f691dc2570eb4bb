// CECamFuncSetDlg: the cam function-code dialog ("功能码设置"): ten fixed
// cam parameters of the drive in a list whose value column is edited in
// place (a number edit, or the option drop-down), read from and written to
// the drive row by checked row through the page's drive access.
#pragma once

#include <QCheckBox>
#include <vector>

#include "winui/dialog.h"

class CDeviceParamAccess;
class CFunCode;
class CEditListCtrl;
class CZelkButton;

namespace kinemap {

class CECamFuncSetDlg : public CDialog {
 public:
  static constexpr int kTemplate = 6003;
  static constexpr int kListId = 6023;
  static constexpr int kAllId = 6022;
  static constexpr int kReadId = 6019;
  static constexpr int kWriteId = 6020;
  static constexpr int kValueColumn = 2;

  explicit CECamFuncSetDlg(CDeviceParamAccess* access, QWidget* parent = nullptr);
  ~CECamFuncSetDlg() override;

  // The listed parameter numbers, in order (numbers the device lacks are left out).
  static const std::vector<QString>& Numbers();
  // "%d-<option>" for an option parameter (empty when no option has the value),
  // else the parameter's value text (FormatFunCodeValue: "10.0" for the raw 100
  // of a one-decimal parameter).
  static QString ValueText(const CFunCode* code, int value);
  // A raw limit as the parameter shows its values.
  static QString LimitText(const CFunCode* code, long long raw);

  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter does not close the dialog; Escape and the close box end it with Cancel

  void OnRead();
  void OnWrite();
  void OnSelectAll(bool on);

  CEditListCtrl* List() const { return list_; }
  QCheckBox* AllBox() const { return all_; }
  const std::vector<CFunCode*>& Codes() const { return codes_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  int RowOf(const QString& number) const;
  CFunCode* CodeOfRow(int row) const;

  CDeviceParamAccess* access_;
  std::vector<CFunCode*> codes_;
  CEditListCtrl* list_ = nullptr;
  QCheckBox* all_ = nullptr;
  CZelkButton* read_ = nullptr;
  CZelkButton* write_ = nullptr;
};

}  // namespace kinemap
