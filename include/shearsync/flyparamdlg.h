// CFlyParamDlg: the application settings dialogs of the flying-saw and
// flying-shear pages, one table-driven dialog: the orders, the measuring
// wheel, the colour mark, the rotary cutter and the saw's machine table.
//
// Each row binds a drive parameter to an edit (raw integer) or a combo box
// (the parameter's options). "读 取" reads them all from the drive, "应 用"
// takes the controls into the parameters' amend values and tells the page
// (which redraws its curve), "写 入" applies and then writes: every value's
// range is checked before any is written, so a refused value writes none.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "winui/dialog.h"

class CDeviceParamAccess;
class CFunCode;
class QComboBox;
class QLineEdit;

namespace shearsync {

enum class EFlyDialog { Order, Wheel, Mark, Cutting, Machine };

struct tagFlyParamRow {
  const char* number;  // "H13-16"
  int control;         // the edit's or combo box's id
  int label;           // text number
  const char* unit;    // "" when none
  bool combo;
};

struct tagFlyParamTable {
  int resource;
  int title;  // text number, as the texts below
  std::vector<tagFlyParamRow> rows;
  UINT changeMessage;  // sent to the page after an apply; 0: none
  int missingText;     // "code %1 is not in the definitions" (the order dialog's own form)
  int writeFailed;     // "writing the parameters failed" / "writing the codes failed"
  int cancelText;      // "close" / "cancel"
};

const tagFlyParamTable& FlyParamTable(EFlyDialog which);

// An edit's text as a decimal integer: an optional sign and the digits it
// starts with ("12a" is 12); no digits give 0 ("abc" is 0).
long long LeadingInteger(const QString& text);

class CFlyParamDlg : public CDialog {
 public:
  static constexpr int kRead = 1308;
  static constexpr int kApply = 3;

  // `page`: the window that hears the change message (null: none).
  CFlyParamDlg(EFlyDialog which, CDeviceParamAccess& access, QWidget* page, QWidget* parent = nullptr);

  BOOL OnInitDialog() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override { Write(); }  // the dialog stays open after writing

  // The buttons (tests call them as the clicks do).
  bool Read(bool tell);
  void Apply();
  void Write();
  QLineEdit* Edit(int control) const;
  QComboBox* Combo(int control) const;
  const std::vector<CFunCode*>& Params() const { return params_; }
  EFlyDialog Which() const { return which_; }
  bool Refused() const { return refused_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Fill();
  void Tell(const QString& text, const QString& caption);
  void PlaceAtBottomLeft();
  // The caption of the dialog's messages: its own title.
  QString Caption() const;

  EFlyDialog which_;
  const tagFlyParamTable& table_;
  CDeviceParamAccess& access_;
  QWidget* page_;
  std::vector<CFunCode*> params_;
  std::vector<QWidget*> controls_;  // per row
  bool refused_ = false;            // a parameter was missing: the dialog closed at once
};

}  // namespace shearsync
