// The bit, DI and DO selection dialogs: one check box per bit of a bit
// channel (16), the DI terminals (10) or the DO terminals (8). The caller
// hands in the bits shown now and one name per box, and reads Selection()
// after OK. Fewer names than boxes leave the boxes unlabelled and unchecked.
#pragma once

#include <QStringList>
#include <vector>

#include "winui/dialog.h"

class QCheckBox;

class CBitSelectDlg : public CDialog {
 public:
  CBitSelectDlg(int boxes, int titleText, unsigned selection, const QStringList& names, QWidget* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  unsigned Selection() const { return selection_; }
  QCheckBox* Box(int i) const { return boxes_[static_cast<std::size_t>(i)]; }
  static constexpr int kFirstBoxId = 20021;

 private:
  const int titleText_;
  unsigned selection_;
  QStringList names_;
  std::vector<QCheckBox*> boxes_;
};

class CBitDlg : public CBitSelectDlg {
 public:
  CBitDlg(unsigned selection, const QStringList& names, QWidget* parent = nullptr)
      : CBitSelectDlg(16, 25003, selection, names, parent) {}
};
class CDIDlg : public CBitSelectDlg {
 public:
  CDIDlg(unsigned selection, const QStringList& names, QWidget* parent = nullptr)
      : CBitSelectDlg(10, 25004, selection, names, parent) {}
};
class CDODlg : public CBitSelectDlg {
 public:
  CDODlg(unsigned selection, const QStringList& names, QWidget* parent = nullptr)
      : CBitSelectDlg(8, 25005, selection, names, parent) {}
};
