// CFamTrigSetDlg: the trigger settings of the triggered family and bus
// oscilloscopes (caption "触发设置"): trigger A and B (object, condition,
// level), how they combine, and the time unit of the trigger sampling
// multiple. OK checks both levels against their objects' ranges before it
// writes anything into the window's TRIG_SETTINGS, and remembers the choice
// (per oscilloscope library, in the FAM_TRIG_MEMORY it is given) for the
// next opening in any of its windows.
#pragma once

#include <QString>
#include <vector>

#include "scopebase/trigupload.h"
#include "winui/dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;

// One trigger object.
struct FAM_TRIG_VAR {
  QString name;
  int id = 0;       // written to the drive
  int enabled = 1;  // 1 a channel variable, 0 the no-trigger entry
  int minimum = 0;  // level range
  int maximum = 0;
  float scale = 0.f;
};

// The confirmed choice, as the combos' positions and the two levels.
struct FAM_TRIG_MEMORY {
  int objectA = 0;
  int conditionA = 0;
  int levelA = 0;
  int objectB = 0;
  int conditionB = 0;
  int levelB = 0;
  int combination = 0;
  int unit = 0;
};

// The time-base texts of the trigger sampling unit: "载频周期", "0.5ms", "2ms".
QString TimeBaseText(int unit);

class CFamTrigSetDlg : public CDialog {
 public:
  enum : int {
    IDC_OBJECT_A = 1036,
    IDC_CONDITION_A = 1037,
    IDC_LEVEL_A = 1038,
    IDC_RANGE_A = 1039,
    IDC_OBJECT_B = 1040,
    IDC_CONDITION_B = 1041,
    IDC_LEVEL_B = 1042,
    IDC_RANGE_B = 1043,
    IDC_COMBINATION = 1045,
    IDC_UNIT = 1046,
  };
  static constexpr int kTextNoObjects = 503;
  static constexpr int kTextLevelA = 509;
  static constexpr int kTextLevelB = 510;

  CFamTrigSetDlg(const std::vector<FAM_TRIG_VAR>& objects, TRIG_SETTINGS* block, FAM_TRIG_MEMORY* memory,
                 QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  // The object handling of a choice in combo A or B.
  void OnObjectA();
  void OnObjectB();

  QComboBox* objectA = nullptr;
  QComboBox* conditionA = nullptr;
  QLineEdit* levelA = nullptr;
  QLabel* rangeA = nullptr;
  QComboBox* objectB = nullptr;
  QComboBox* conditionB = nullptr;
  QLineEdit* levelB = nullptr;
  QLabel* rangeB = nullptr;
  QComboBox* combination = nullptr;
  QComboBox* unit = nullptr;

 private:
  void OnObject(QComboBox* object, QComboBox* condition, QLineEdit* level, QLabel* range);
  const FAM_TRIG_VAR* Object(const QComboBox* combo) const;
  void Select(QComboBox* combo, int index);

  std::vector<FAM_TRIG_VAR> objects_;
  TRIG_SETTINGS* block_;
  FAM_TRIG_MEMORY* memory_;
};
