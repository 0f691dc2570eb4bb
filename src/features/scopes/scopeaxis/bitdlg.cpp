/*
 * Lets the user tick which bits of a word to show. The constructor builds unnamed boxes,
 * OnInitDialog ticks and names them from the mask and the names it was given, and OnOK packs the
 * ticks into the mask before it closes the dialog.
 */
#include "scopeaxis/bitdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

CBitSelectDlg::CBitSelectDlg(int boxes, int titleText, unsigned selection, const QStringList& names, QWidget* parent)
    : CDialog(parent), titleText_(titleText), selection_(selection), names_(names) {
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < boxes; ++i) {
    auto* box = new QCheckBox(this);
    SetDlgCtrlID(box, kFirstBoxId + i);
    layout->addWidget(box);
    boxes_.push_back(box);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(LanText(25001));
  buttons->button(QDialogButtonBox::Cancel)->setText(LanText(25002));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  layout->addWidget(buttons);
}

BOOL CBitSelectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The loop below takes one name for each box, so a shorter list must not reach it.
  if (names_.size() < static_cast<qsizetype>(boxes_.size())) return TRUE;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i]->setChecked(((selection_ >> i) & 1u) != 0);
    boxes_[i]->setText(names_[static_cast<qsizetype>(i)]);
  }
  setWindowTitle(LanText(titleText_));
  ApplyOscDialogFont(this);
  return TRUE;
}

void CBitSelectDlg::OnOK() {
  unsigned selection = 0;
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    // Box i stands for bit i: ticks on boxes 0 and 2 give binary 101, which is 5.
    if (boxes_[i]->isChecked()) selection |= 1u << i;
  }
  selection_ = selection;
  EndDialog(IDOK);
}
