/*
 * Lists a fixed set of drive parameters in an editable table and reads or writes the ticked ones.
 * Opening the dialog looks the numbers up in the device's catalogue and fills one row for each
 * that is found. An edit only sets the parameter's amend value; the drive changes when Write sends
 * that value for the ticked rows. Read goes the other way, storing the drive's value as the
 * current one and refreshing the cell.
 */
#include "kinemap/ecamfuncsetdlg.h"

#include "kinemaptexts.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <limits>

#include "motionkit/deviceparamaccess.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/msgbox.h"
#include "zelkcontrols/editlistctrl.h"
#include "zelkcontrols/zelkbutton.h"

namespace kinemap {
namespace {

constexpr int kOptionDisplay = 1;
constexpr int kWidth = 600, kHeight = 380;  // px of the dialog's client area
constexpr int kPad = 10, kButtonW = 90, kButtonH = 26;

void Tell(QWidget* owner, const QString& text) { MessageBox(owner, text, QString(), MB_OK); }

}  // namespace

CECamFuncSetDlg::CECamFuncSetDlg(CDeviceParamAccess* access, QWidget* parent) : CDialog(parent), access_(access) {
  setWindowTitle(LanText(53007));
  resize(kWidth, kHeight);
}

CECamFuncSetDlg::~CECamFuncSetDlg() = default;

const std::vector<QString>& CECamFuncSetDlg::Numbers() {
  static const std::vector<QString> numbers{"H05-00", "H1B-06", "H1B-07", "H1B-08", "H1B-09",
                                            "H1B-10", "H1B-11", "H1B-12", "H1B-16", "H1B-17"};
  return numbers;
}

// An option parameter is shown as value and text, such as "2-Name" for value 2, and as empty text
// when no option has that value. An option parameter without a list falls back to plain number
// format.
QString CECamFuncSetDlg::ValueText(const CFunCode* code, int value) {
  if (code->displayType == kOptionDisplay && !code->options.empty()) {
    for (const tagParamOption& o : code->options) {
      if (o.value == value) return QString("%1-%2").arg(value).arg(o.text);
    }
    return QString();
  }
  return FormatFunCodeValue(value, *code);
}

QString CECamFuncSetDlg::LimitText(const CFunCode* code, long long raw) {
  // The formatter takes an int, so a limit beyond that range is printed as plain digits. Without
  // this, 4294967295 would be narrowed to -1 before formatting.
  if (raw < std::numeric_limits<int>::min() || raw > std::numeric_limits<int>::max()) return QString::number(raw);
  return FormatFunCodeValue(static_cast<int>(raw), *code);
}

BOOL CECamFuncSetDlg::OnInitDialog() {
  list_ = new CEditListCtrl(this, kListId);
  list_->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
  const struct {
    int title;  // text number
    int format, width;
  } columns[] = {{53055, LVCFMT_CENTER, 70}, {53056, LVCFMT_LEFT, 140},  {53057, LVCFMT_CENTER, 90},
                 {53058, LVCFMT_CENTER, 60}, {53012, LVCFMT_CENTER, 70}, {53059, LVCFMT_CENTER, 62},
                 {53060, LVCFMT_CENTER, 65}};
  int i = 0;
  for (const auto& c : columns) list_->AddColumn(i++, LanText(c.title), c.format, c.width);
  list_->SetEditColumn(kValueColumn);
  all_ = new QCheckBox(LanText(53061), this);
  SetDlgCtrlID(all_, kAllId);
  read_ = new CZelkButton(this, kReadId, LanText(53062));
  write_ = new CZelkButton(this, kWriteId, LanText(53063));
  // The dialog closes by its own button too: a window without a frame (no
  // window manager) has no other way out.
  auto* close = new CZelkButton(this, IDCANCEL, LanText(kTextClose));
  for (CZelkButton* b : {read_, write_, close}) b->SetBlueStyle();
  list_->setGeometry(kPad, kPad, kWidth - 2 * kPad, kHeight - 3 * kPad - kButtonH);
  const int y = kHeight - kPad - kButtonH;
  all_->setGeometry(kPad, y, kButtonW, kButtonH);
  // The buttons stand in slots of 100 px counted from the right edge: read at 300, write at 400
  // and close at 500.
  read_->setGeometry(kWidth - 3 * (kButtonW + kPad), y, kButtonW, kButtonH);
  write_->setGeometry(kWidth - 2 * (kButtonW + kPad), y, kButtonW, kButtonH);
  close->setGeometry(kWidth - (kButtonW + kPad), y, kButtonW, kButtonH);
  QObject::connect(close, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
  QObject::connect(read_, &QPushButton::clicked, this, [this] { OnRead(); });
  QObject::connect(write_, &QPushButton::clicked, this, [this] { OnWrite(); });
  QObject::connect(all_, &QCheckBox::toggled, this, [this](bool on) { OnSelectAll(on); });

  // The parameters the device has, one row each.
  codes_.clear();
  if (access_ && access_->m_pFunCodes) {
    for (const QString& n : Numbers()) {
      // A number that the device does not know is skipped, so the table may have fewer rows than
      // the list of numbers.
      if (CFunCode* c = access_->m_pFunCodes->GetFunCodePtrByNum(n)) codes_.push_back(c);
    }
  }
  for (std::size_t r = 0; r < codes_.size(); ++r) {
    const CFunCode* c = codes_[r];
    const int row = list_->InsertItem(static_cast<int>(r), c->number);
    list_->SetItemText(row, 1, c->name);
    list_->SetItemText(row, 2, ValueText(c, c->GetCurrentValue()));
    list_->SetItemText(row, 3, c->GetDefaultValue());
    list_->SetItemText(row, 4, c->unit);
    list_->SetItemText(row, 5, LimitText(c, c->minimum));
    list_->SetItemText(row, 6, LimitText(c, c->maximum));
  }
  // The table asks for this when it needs to know how a cell can be edited. Display type 0 gives a
  // number editor with the parameter's own parsing and format, the option type gives a choice
  // list, and other types keep the cell's default kind. The inner functions hold the parameter
  // pointer, so the catalogue must outlive their use.
  list_->CellInfo = [this](int row) {
    tagEditCell cell;
    const CFunCode* c = CodeOfRow(row);
    if (!c) return cell;
    cell.minimum = c->minimum;
    cell.maximum = c->maximum;
    if (c->displayType == 0) {
      cell.kind = tagEditCell::kNumber;
      cell.read = [c](const QString& text, long long* raw) { return c->ParseShowText(text, raw); };
      cell.show = [c](long long raw) { return LimitText(c, raw); };
    } else if (c->displayType == kOptionDisplay) {
      cell.kind = tagEditCell::kOptions;
      for (const tagParamOption& o : c->options) cell.options.emplace_back(o.value, o.text);
    }
    return cell;
  };
  list_->OnValue = [this](int row, long long value, const QString&) {
    // The edited number may be negative, so it is converted to the parameter's unsigned form
    // first; option values are stored directly.
    if (CFunCode* c = CodeOfRow(row)) c->SetAmendValue(c->SignToUnsign(static_cast<int>(value)));
  };
  list_->OnOption = [this](int row, int value, const QString&) {
    if (CFunCode* c = CodeOfRow(row)) c->SetAmendValue(static_cast<unsigned>(value));
  };
  return TRUE;
}

// Finds the parameter by the number in the row's first column and not by position, so that text
// must stay unchanged. Gives null when nothing matches, and callers test for it.
CFunCode* CECamFuncSetDlg::CodeOfRow(int row) const {
  const QString number = list_->GetItemText(row, 0);
  for (CFunCode* c : codes_) {
    if (c->number == number) return c;
  }
  return nullptr;
}

void CECamFuncSetDlg::OnSelectAll(bool on) {
  for (int r = 0; r < list_->GetItemCount(); ++r) list_->SetCheck(r, on ? TRUE : FALSE);
}

void CECamFuncSetDlg::OnRead() {
  // Tested once before the loop, so a missing connection gives one message and no row is touched.
  if (!access_ || !access_->EnsureDataSrv()) return Tell(this, LanText(53031));
  int done = 0;
  for (int r = 0; r < list_->GetItemCount(); ++r) {
    if (!list_->GetCheck(r)) continue;
    CFunCode* c = CodeOfRow(r);
    unsigned v = 0;
    // The first failure ends the run; rows read before it keep their new values, and the final
    // message is not shown.
    if (!c || !access_->ReadFunCodeByNum(c->number, v)) return Tell(this, LanText(53043));
    c->SetCurValue(v);
    list_->SetItemText(r, kValueColumn, ValueText(c, c->GetCurrentValue()));
    ++done;
  }
  // The count separates a finished read from a click with no row ticked, which gets its own text.
  Tell(this, done > 0 ? LanText(53064) : LanText(53065));
}

void CECamFuncSetDlg::OnWrite() {
  if (!access_ || !access_->EnsureDataSrv()) return Tell(this, LanText(53031));
  int done = 0;
  for (int r = 0; r < list_->GetItemCount(); ++r) {
    if (!list_->GetCheck(r)) continue;
    CFunCode* c = CodeOfRow(r);
    // What is sent is the stored amend value, not the text in the cell. A failure stops here, with
    // the earlier rows already written to the drive.
    if (!c || !access_->WriteFunCodeByNum(c->number, c->GetAmendValue())) return Tell(this, LanText(53038));
    ++done;
  }
  Tell(this, done > 0 ? LanText(53066) : LanText(53067));
}

void CECamFuncSetDlg::closeEvent(QCloseEvent* e) {
  // Closing the window has to end the dialog with a result as the close button does, so it is
  // treated as a cancel.
  EndDialog(IDCANCEL);
  e->accept();
}

}  // namespace kinemap
