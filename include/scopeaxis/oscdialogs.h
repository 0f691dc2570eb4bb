// The oscilloscope's small modal dialogs: the display options (COscStyleSet),
// the list of drive parameters that matter while sampling (CFunCodeRW) and
// the editor of one parameter's pending value (CSetValue).
#pragma once

#include <QRect>
#include <vector>

#include "winui/dialog.h"

class CDataSrvBase;
class CFunCode;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class COscStyleSet : public CDialog {
 public:
  // settings[0] auto range (1 yes), settings[1] discrete point (1 sample points).
  explicit COscStyleSet(int* settings, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  QRadioButton* radio[4] = {};  // 20048 yes, 20049 no, 20050 sample points, 20051 every point

 private:
  int* settings_;
};

// The pending value of one code, checked against the code's limits as it
// will be stored (the value the code keeps, not a truncated one).
class CSetValue : public CDialog {
 public:
  explicit CSetValue(CFunCode* code, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  QLineEdit* value = nullptr;

 private:
  CFunCode* code_;
  QLineEdit* number_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* range_ = nullptr;
};

class CFunCodeRW : public CDialog {
 public:
  CFunCodeRW(const std::vector<CFunCode*>& codes, bool sampling, CDataSrvBase* dataSrv, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void RefreshRows();
  // Reads (or writes) every checked row; the boxes it shows name each failure.
  void ReadWriteChecked(bool read);
  void EditRow(int row);
  // Where row `row` shows its check box (the list's viewport coordinates).
  QRect CheckBoxRect(int row) const;
  QTreeWidget* list = nullptr;
  QCheckBox* selectAll = nullptr;

 private:
  void RefreshRow(int row);
  std::vector<CFunCode*> codes_;
  const bool sampling_;
  CDataSrvBase* dataSrv_;
};
