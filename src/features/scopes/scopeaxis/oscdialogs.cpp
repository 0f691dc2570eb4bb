/*
 * Builds three modal dialogs for an oscilloscope window: a choice of two display options, an
 * editor for one parameter value, and a list that reads and writes checked parameters.
 * Constructors create the widgets, OnInitDialog fills them, and OnOK of the first two hands the
 * result back through the pointer the caller gave. The list opens the value editor on a double
 * click and refreshes that row after OK. An edit goes into the parameter object; the data server
 * gets it when the row is checked and written. A row number in the list is also the index into
 * codes_, and the code relies on that throughout.
 */
#include "scopeaxis/oscdialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcode.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {
// Passed with each single parameter read or write, so a batch of checked rows can take this long
// several times over.
constexpr unsigned kRequestMs = 1000;
constexpr int kListColumns = 6;
constexpr int kListWidth = 556;
constexpr int kListHeight = 228;

// The name column reads from the left, the others are centred.
Qt::Alignment ColumnAlignment(int column) {
  return (column == 1 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
}

// Where a list draws a row's check box, as its delegate places it.
class CCheckBoxProbe : public QStyledItemDelegate {
 public:
  // initStyleOption is protected in QStyledItemDelegate, which is why a subclass asks for the
  // geometry. The result is in viewport coordinates, and it is an empty rectangle for an item
  // without a check box, so a contains() test on it fails.
  QRect Rect(const QTreeWidget* list, const QModelIndex& index) const {
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualRect(index);
    initStyleOption(&option, index);
    if (!(option.features & QStyleOptionViewItem::HasCheckIndicator)) return {};
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
  }
};

// A double click on a row's check box is two clicks of the box: the view
// toggles it, and no value editor opens.
class CCheckBoxDoubleClick : public QObject {
 public:
  explicit CCheckBoxDoubleClick(CFunCodeRW* dlg) : QObject(dlg), dlg_(dlg) {}
  // Returning true consumes the event before the view sees it, so itemDoubleClicked is not emitted
  // and EditRow does not run. Double clicks elsewhere pass through and open the editor.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = dlg_->list->indexAt(at);
    return index.isValid() && dlg_->CheckBoxRect(index.row()).contains(at);
  }

 private:
  CFunCodeRW* dlg_;
};

// The button box closes nothing by itself: it passes the click to the dialog's OnOK or OnCancel.
// That lets CSetValue::OnOK refuse a value and stay open.
QDialogButtonBox* OkCancel(CDialog* dlg) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
  buttons->button(QDialogButtonBox::Ok)->setText(LanText(25001));
  buttons->button(QDialogButtonBox::Cancel)->setText(LanText(25002));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, [dlg] { dlg->OnOK(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, [dlg] { dlg->OnCancel(); });
  return buttons;
}
}  // namespace

// ---- display options ----------------------------------------------------------------------

COscStyleSet::COscStyleSet(int* settings, QWidget* parent) : CDialog(parent), settings_(settings) {
  auto* layout = new QVBoxLayout(this);
  const int labels[2] = {25031, 25034};
  for (int g = 0; g < 2; ++g) {
    // Radio buttons exclude each other within one parent, so each pair needs a group box of its
    // own. With a common parent only one of the four could be on.
    auto* box = new QGroupBox(this);
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel(LanText(labels[g]), box));
    for (int i = 0; i < 2; ++i) {
      QRadioButton*& r = radio[2 * g + i];
      // The second group skips one text number, because 25034 is its label: group 0 uses 25032 and
      // 25033, group 1 uses 25035 and 25036.
      r = new QRadioButton(LanText(25032 + 2 * g + i + (g == 1 ? 1 : 0)), box);
      SetDlgCtrlID(r, 20048 + 2 * g + i);
      row->addWidget(r);
    }
    layout->addWidget(box);
  }
  layout->addWidget(OkCancel(this));
}

BOOL COscStyleSet::OnInitDialog() {
  CDialog::OnInitDialog();
  ApplyOscDialogFont(this);
  // In each pair the first button stands for a nonzero setting and the second for zero. OnOK reads
  // back just the first button, so any nonzero input returns as 1.
  radio[settings_[0] != 0 ? 0 : 1]->setChecked(true);
  radio[settings_[1] != 0 ? 2 : 3]->setChecked(true);
  setWindowTitle(LanText(25030));
  return TRUE;
}

// This is the one place that writes to the caller's array, so Cancel leaves both settings as they
// were.
void COscStyleSet::OnOK() {
  settings_[0] = radio[0]->isChecked() ? 1 : 0;
  settings_[1] = radio[2]->isChecked() ? 1 : 0;
  EndDialog(IDOK);
}

// ---- one value -------------------------------------------------------------------------------------

CSetValue::CSetValue(CFunCode* code, QWidget* parent) : CDialog(parent), code_(code) {
  auto* form = new QFormLayout(this);
  number_ = new QLineEdit(this);
  name_ = new QLineEdit(this);
  range_ = new QLineEdit(this);
  value = new QLineEdit(this);
  for (QLineEdit* e : {number_, name_, range_}) e->setReadOnly(true);
  SetDlgCtrlID(value, 20041);
  form->addRow(LanText(25011), number_);
  form->addRow(LanText(25012), name_);
  form->addRow(LanText(169), range_);
  form->addRow(LanText(25014), value);
  form->addRow(OkCancel(this));
}

BOOL CSetValue::OnInitDialog() {
  CDialog::OnInitDialog();
  ApplyOscDialogFont(this);
  setWindowTitle(LanText(25010));
  number_->setText(code_->number);
  name_->setText(code_->name);
  range_->setText(code_->GetFunCodeArea());
  value->setText(code_->GetFunCodeValue(0));
  return TRUE;
}

void CSetValue::OnOK() {
  // The check looks at the raw value the code will store.
  if (!code_->CheckValueArea(value->text())) {
    MessageBox(this, LanText(499) + "\r\n", QString(), MB_OK);
    return;
  }
  code_->SetAmendValueByShow(value->text());
  EndDialog(IDOK);
}

// ---- the parameter list -------------------------------------------------------------------------

CFunCodeRW::CFunCodeRW(const std::vector<CFunCode*>& codes, bool sampling, CDataSrvBase* dataSrv, QWidget* parent)
    : CDialog(parent), codes_(codes), sampling_(sampling), dataSrv_(dataSrv) {
  auto* layout = new QVBoxLayout(this);
  list = new QTreeWidget(this);
  SetDlgCtrlID(list, 20037);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({LanText(455), LanText(456), LanText(457), LanText(168), LanText(353), LanText(169)});
  const int widths[kListColumns] = {70, 160, 60, 60, 70, 130};
  for (int c = 0; c < kListColumns; ++c) {
    list->setColumnWidth(c, widths[c]);
    list->headerItem()->setTextAlignment(c, ColumnAlignment(c));
  }
  // A grid, full-row selection and 16-pixel rows, as a report list shows them.
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setUniformRowHeights(true);
  list->setStyleSheet(
      QStringLiteral("QTreeWidget::item { height: 16px; border-right: 1px solid #d4d4d4;"
                     " border-bottom: 1px solid #d4d4d4; }"));
  list->setFixedSize(kListWidth, kListHeight);
  layout->addWidget(list, 0, Qt::AlignHCenter);
  auto* row = new QHBoxLayout;
  selectAll = new QCheckBox(LanText(25007), this);
  SetDlgCtrlID(selectAll, 20036);
  auto* read = new QPushButton(LanText(25008), this);
  SetDlgCtrlID(read, 17008);
  auto* write = new QPushButton(LanText(25009), this);
  SetDlgCtrlID(write, 17009);
  row->addWidget(selectAll);
  row->addStretch();
  row->addWidget(read);
  row->addWidget(write);
  layout->addLayout(row);
  // Sampling blocks only the transfers. Rows can still be checked and edited meanwhile, since
  // EditRow does not look at sampling_.
  read->setEnabled(!sampling_);
  write->setEnabled(!sampling_);
  connect(read, &QPushButton::clicked, this, [this] { ReadWriteChecked(true); });
  connect(write, &QPushButton::clicked, this, [this] { ReadWriteChecked(false); });
  // Uses clicked, which a user action emits and setChecked does not. The itemChanged handler below
  // can therefore update this box without starting the loop again.
  connect(selectAll, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      list->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  });
  // Runs after each row change, also in the middle of the select-all loop: with three unchecked
  // rows the box goes off after the first and second and on after the third. The loop is
  // unaffected, as it works from its own copy of the state. An empty list counts as not all
  // checked.
  connect(list, &QTreeWidget::itemChanged, this, [this] {
    bool all = list->topLevelItemCount() > 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      all = all && list->topLevelItem(i)->checkState(0) == Qt::Checked;
    selectAll->setChecked(all);
  });
  connect(list, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { EditRow(list->indexOfTopLevelItem(item)); });
  // Mouse events of an item view arrive at its viewport, so a filter on the list itself would miss
  // them.
  list->viewport()->installEventFilter(new CCheckBoxDoubleClick(this));
}

QRect CFunCodeRW::CheckBoxRect(int row) const {
  QTreeWidgetItem* item = list->topLevelItem(row);
  if (!item) return {};
  const CCheckBoxProbe probe;
  return probe.Rect(list, list->model()->index(row, 0));
}

// A null code gets a row too, left blank by RefreshRow. Skipping it would shift the later rows
// against codes_.
BOOL CFunCodeRW::OnInitDialog() {
  CDialog::OnInitDialog();
  ApplyOscDialogFont(this);
  setWindowTitle(LanText(25006));
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    auto* item = new QTreeWidgetItem(list);
    item->setCheckState(0, Qt::Unchecked);
    RefreshRow(static_cast<int>(i));
  }
  return TRUE;
}

// The row must be a valid index into codes_, because the element is fetched before the null tests.
void CFunCodeRW::RefreshRow(int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  const CFunCode* c = codes_[static_cast<std::size_t>(row)];
  if (!item || !c) return;
  const QString texts[6] = {c->number,          c->name, c->GetFunCodeValue(0), c->GetDefaultValue(), c->unit,
                            c->GetFunCodeArea()};
  for (int col = 0; col < kListColumns; ++col) {
    item->setText(col, texts[col]);
    item->setTextAlignment(col, ColumnAlignment(col));
    if (col > 0) item->setToolTip(col, texts[col]);
  }
}

void CFunCodeRW::RefreshRows() {
  for (int i = 0; i < static_cast<int>(codes_.size()); ++i) RefreshRow(i);
}

// indexOfTopLevelItem returns -1 for an item it does not find, and the range test stops that here.
void CFunCodeRW::EditRow(int row) {
  if (row < 0 || row >= static_cast<int>(codes_.size()) || !codes_[static_cast<std::size_t>(row)]) return;
  CSetValue dlg(codes_[static_cast<std::size_t>(row)], this);
  if (dlg.DoModal() == IDOK) RefreshRow(row);
}

// Handles the checked rows one after the other, and a failure does not stop the rest. With three
// rows checked and the second failing, its message appears, the third is still transferred, and
// the closing success message is left out.
void CFunCodeRW::ReadWriteChecked(bool read) {
  if (!dataSrv_ || !dataSrv_->GetConnectState()) {
    ShowOscMessageLan(350, OSC_MSG_WARNING);
    return;
  }
  int checked = 0;
  bool failed = false;
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    if (list->topLevelItem(row)->checkState(0) != Qt::Checked) continue;
    ++checked;
    CFunCode* code = codes_[static_cast<std::size_t>(row)];
    if (!code) continue;
    // Zero means success for both calls.
    const int result =
        read ? dataSrv_->ReadFunCode(code, kRequestMs, true) : dataSrv_->WriteFunCode(code, kRequestMs, true, true);
    if (result != 0) {
      MessageBox(this, code->GetFunCodeName() + ": " + LanText(read ? 458 : 459) + "  \r\n", QString(), MB_OK);
      failed = true;
    } else if (read) {
      code->DiscardAmendValue();  // Read takes what the drive holds, an edit of the row too
    }
  }
  if (checked == 0) {
    MessageBox(this, LanText(460) + "  \r\n", QString(), MB_OK);
    return;
  }
  // Refreshes after a partial failure as well, so values that did arrive are shown.
  RefreshRows();
  if (!failed) MessageBox(this, LanText(read ? 461 : 462) + "   \r\n", QString(), MB_OK);
}
