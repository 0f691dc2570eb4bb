// CBlackBoxSetDlg: the fault recorder's settings (caption "设置"): the record
// frequency (H0A-36), the trigger (H0A-34) and, for the trigger on a
// particular alarm, the alarm code (H0A-35, one of the records' IDs read as
// a hexadecimal number). OK writes them, in that order, stopping at the
// first failure.
#pragma once

#include <vector>

#include "faultrecorder/blackboxdevice.h"
#include "faultrecorder/blackboxinfo.h"
#include "winui/dialog.h"

class QComboBox;
class QLabel;

class CBlackBoxSetDlg : public CDialog {
 public:
  enum : int { IDC_FREQUENCY = 5005, IDC_TRIGGER = 5006, IDC_ALARM = 5007 };
  enum : int { TRIGGER_OFF = 0, TRIGGER_NONE = 1, TRIGGER_ALARM = 2 };
  static constexpr unsigned kWriteTimeoutMs = 1000;

  CBlackBoxSetDlg(BlackBoxDevice* device, const std::vector<BlackBoxRecord>* records, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  void FillCombos();
  void UpdateAlarmCombo();
  void FillAlarmCodes();
  // 1 when every write succeeded.
  int WriteSettings();
  int WriteCode(const QString& number, int value);
  bool AlarmEnabled() const { return alarmEnabled_; }
  int DefaultAlarmIndex() const { return alarmIndex_; }

  QComboBox* frequency = nullptr;
  QComboBox* trigger = nullptr;
  QComboBox* alarm = nullptr;

 private:
  BlackBoxDevice* device_;
  const std::vector<BlackBoxRecord>* records_;
  bool alarmEnabled_ = false;
  int alarmIndex_ = 0;
};
