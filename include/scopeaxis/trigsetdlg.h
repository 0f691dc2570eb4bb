// CTrigSetDlg: the trigger settings of a triggered capture (trigger A and B,
// their combination and the pre-trigger percentage), shown modally on the
// window's trigger block. OK checks every field before it writes any (the
// rules are trigrule's) and remembers the choice for the next opening.
#pragma once

#include <vector>

#include "scopeaxis/triggerrules.h"
#include "winui/dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

class CTrigSetDlg : public CDialog {
 public:
  enum : int {
    IDC_OBJECT_A = 1036,
    IDC_CONDITION_A = 1037,
    IDC_LEVEL_A = 1038,
    IDC_OBJECT_B = 1040,
    IDC_CONDITION_B = 1041,
    IDC_LEVEL_B = 1042,
    IDC_PRETRIGGER = 1044,
    IDC_COMBINATION = 1045,
  };

  CTrigSetDlg(SERVO_OSC_TRIGGER* block, const std::vector<TRIG_VAR>& list, int depth, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  void OnSelChangeObjectA();
  void OnSelChangeObjectB();
  TRIG_CHOICE Choice() const;

  QComboBox* objectA = nullptr;
  QComboBox* conditionA = nullptr;
  QLineEdit* levelA = nullptr;
  QComboBox* objectB = nullptr;
  QComboBox* conditionB = nullptr;
  QLineEdit* levelB = nullptr;
  QComboBox* combination = nullptr;
  QLineEdit* preTrigger = nullptr;

 private:
  void ApplyMode(int mode, QComboBox* condition, QLineEdit* level, QLabel* factor, QLabel* range, int position);
  void UpdateCombination();

  SERVO_OSC_TRIGGER* block_;
  std::vector<TRIG_VAR> list_;
  const int depth_;
  int modeA_ = 0;
  int modeB_ = 0;
  QLabel* factorA_ = nullptr;
  QLabel* rangeA_ = nullptr;
  QLabel* factorB_ = nullptr;
  QLabel* rangeB_ = nullptr;
};
