// The two dialogs around a tuning run of the drive.
//
// CTuneDlg opens when a tuning command button is pressed: it reads the
// node's tuning settings (F1-01 to F1-05, F1-27 and F1-37), lets the engineer
// change them and, after a confirmation, writes them back in order; it ends
// with OK only when every write was done, and only then does the pane write
// the command that starts the run. The reads and writes run on the pane's
// command runner: the dialog stays responsive and shows the values when
// they are in.
//
// CTuneEndDlg lists the tuning result codes with the values read from the
// drive once the run has ended.
#pragma once

#include <QString>
#include <vector>

#include "paramcatalog/funcode.h"
#include "winui/dialog.h"

class CDataSrvBase;
class CFunCodeInterface;
class CMonitorCommandRunner;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
namespace monitor {
class IMonitorLink;
}

class CTuneDlg : public CDialog {
 public:
  static constexpr int kCodeCount = 7;
  static constexpr int kEditCount = 6;  // the last code has the combo box
  static const char* const kNumbers[kCodeCount];

  CTuneDlg(QWidget* parent, CMonitorCommandRunner* runner, monitor::IMonitorLink* link, CDataSrvBase* srv,
           int srvModule, CFunCodeInterface* set);

  BOOL OnInitDialog() override;
  void OnOK() override;

  QLineEdit* Edit(int i) const { return edits_[i]; }
  QComboBox* Combo() const { return combo_; }
  QLabel* Label(int i) const { return labels_[i]; }
  // A read or the writes are under way.
  bool Busy() const { return busy_; }

 private:
  CFunCode* Code(int i) const;
  void SetBusy(bool busy);
  void ShowValues();

  CMonitorCommandRunner* runner_;
  monitor::IMonitorLink* link_;
  CDataSrvBase* srv_;
  int srvModule_;
  CFunCodeInterface* set_;
  QLabel* labels_[kCodeCount] = {};
  QLineEdit* edits_[kEditCount] = {};
  QComboBox* combo_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool busy_ = false;
};

class CTuneEndDlg : public CDialog {
 public:
  // `codes` are copies of the result codes; readOk tells which were read.
  CTuneEndDlg(QWidget* parent, std::vector<CFunCode> codes, std::vector<bool> readOk);
  BOOL OnInitDialog() override;
  QTreeWidget* List() const { return list_; }

 private:
  std::vector<CFunCode> codes_;
  std::vector<bool> readOk_;
  QTreeWidget* list_ = nullptr;
};
