// The basic-information and fault-record pages, the device binding and the
// facades.
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "defstore/devicerecords.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/nodekinds.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "rz330panel/rz330pages.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkheaderctrl.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

constexpr int kTextRefresh = 812;
constexpr int kTextClear = 813;
constexpr int kTextReset = 814;
constexpr int kTextRecordsIncomplete = 42408;
constexpr int kTextNoHelp = 42409;

// Entry row - 1 belongs to row `row` of the basic-information page, so row 4 reads H00-05, the
// motor number. Row 0 is the model name, which Init takes from the binding and no code supplies.
// The order must match the label texts, which run from 804 upwards.
const char* const kInfoCodes[7] = {"H01-00", "H01-01", "H01-02", "H00-05", "H00-04", "H00-30", "H00-31"};
// The fields of one fault record, in column order. They hold whichever record H0B-33 selects, so
// CRZBaseErrorDlg::Refresh writes that selection before it reads them. Entry 0 is the fault code,
// which is turned into its hexadecimal name and also serves as the key for the help page.
const char* const kRecordCodes[8] = {"H0B-34", "H0B-35", "H0B-37", "H0B-38", "H0B-39", "H0B-40", "H0B-41", "H0B-42"};
// Runs parallel to kRecordCodes. FillList appends the unit on display and cells_ keeps the bare
// text, which the help lookup compares with its table.
const char* const kRecordUnits[8] = {"", "s", "rpm", "A", "A", "V", "", ""};

// The function-local static gives one opener to the whole process, built at the first call. It is
// returned by reference so that SetRZ330HelpOpener can replace it for pages that are already open
// as well.
RZ330HelpOpener& HelpOpener() {
  static RZ330HelpOpener opener = [](const QString& path) {
    const QFileInfo f(path);
    // Only a local regular file that does not run.
    if (!f.exists() || !f.isFile() || f.isExecutable()) return false;
    // fromLocalFile builds a proper file URL, so a drive letter is not taken for a scheme nor a
    // "#" in a folder name for a fragment. The result tells whether the desktop took the request,
    // not whether the page could be displayed.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(f.absoluteFilePath()));
  };
  return opener;
}

void StyleButton(CZelkButton* b) { b->SetBlueStyle(); }

}  // namespace

void SetRZ330HelpOpener(RZ330HelpOpener opener) { HelpOpener() = std::move(opener); }

// The text number goes to the message box service along with the finished text. `extra`, such as
// the file line that was refused, follows on a line of its own.
int RZ330Box(QWidget* owner, int text, const QString& caption, UINT type, const QString& extra) {
  QString t = LanText(text);
  if (!extra.isEmpty()) t += QStringLiteral("\n") + extra;
  return CMessageBoxService::Instance()->Show(owner, t, caption, type, text);
}

// ---- binding -------------------------------------------------------------------------

CDataSrvBase* RZ330Device::Service() {
  // The service is asked for again on each call and cached in dataSrv. ShowCode, WriteCode and
  // ReadCode use the cached pointer, so their callers go through Service() first. A binding
  // without `info` keeps the dataSrv it was given.
  if (info) dataSrv = info->GetDataSrv(name);
  return dataSrv;
}

// Fails when there is no device manager or no information object; the name is set even then. A
// device whose model cannot be read still binds, and the model, modelName and version fields stay
// as they were.
bool RZ330Device::Bind(const QString& device) {
  name = device;
  IDeviceManage* db = CLogicManage::Instance()->GetIDeviceInterface();
  if (!db) return false;
  info = db->CreateIGetDeviceInfo(device);
  if (!info) return false;
  funCodes = info->GetFunCodeInterface(device, 0);
  _DeviceModel m;
  if (info->GetDeviceModel(m, device, -1)) {
    // `model` joins equipment and model and is what a motor CSV file is compared with. `modelName`
    // is the model alone, for display.
    model = m.strEquipment + m.strModel;
    modelName = m.strModel;
    version = m.strVersion;
  }
  // FaultHelpFile later derives the folder of the fault topics from this path.
  helpFile = info->GetNodePath(kPathErrorHelp, device, -1);
  return true;
}

// ---- basic information -----------------------------------------------------------------

CRZBaseParaDlg::CRZBaseParaDlg(QWidget* parent, const RZ330Device& device, const RZ330_TIMINGS& timings)
    : QWidget(parent), device_(device), timings_(timings) {
  // A plain child widget does not paint its palette's window colour by itself; without this call
  // the white set below would not show.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// Returns false only when the binding has neither an information object nor a parameter set. The
// labels and the button exist in either case, so the page can be shown without a device; the
// values then read text 58100.
bool CRZBaseParaDlg::Init() {
  const QFont font = win::MakeFont(15, 400, LanText(kTextFontFace));
  for (int i = 0; i < kRows; ++i) {
    labels_[i] = new QLabel(LanText(804 + i), this);
    SetDlgCtrlID(labels_[i], IDC_LABEL_FIRST + i);
    values_[i] = new QLabel(LanText(58100), this);
    SetDlgCtrlID(values_[i], IDC_VALUE_FIRST + i);
    labels_[i]->setFont(font);
    values_[i]->setFont(font);
  }
  refresh_ = new CZelkButton(this, IDC_REFRESH, LanText(kTextRefresh));
  StyleButton(refresh_);
  // Lays the controls out at once instead of waiting for a resize. The handler ignores its
  // argument, so null will do.
  resizeEvent(nullptr);
  if (!device_.info && !device_.funCodes) return false;
  if (!device_.funCodes) return true;
  // The model as the user knows it: the product line's catalogue folder name
  // is no part of it.
  values_[0]->setText(device_.modelName.isEmpty() ? device_.model : device_.modelName);
  // The page shows what the drive holds: it reads its codes as it opens (once
  // the open has returned), and shows "-" until it has; what the set held
  // from an earlier read may be old.
  for (int r = 1; r < kRows; ++r) values_[r]->setText(QStringLiteral("-"));
  // `this` is the timer's context object: if the page is destroyed before the event loop comes
  // round, Qt drops the call instead of running it on a dead page.
  if (device_.Service()) QTimer::singleShot(0, this, [this] { Refresh(); });
  return true;
}

// The places are fixed in dialog units and do not follow the page's size. Rows are 21 units apart,
// so row 4 sits at 30 + 84 = 114.
void CRZBaseParaDlg::resizeEvent(QResizeEvent*) {
  for (int i = 0; i < kRows; ++i) {
    // A resize can arrive before Init has made the controls, hence the null check.
    if (!labels_[i]) return;
    labels_[i]->setGeometry(win::MapDialogRect(39, 30 + 21 * i, 110, 14));
    values_[i]->setGeometry(win::MapDialogRect(159, 30 + 21 * i, 160, 14));
  }
  if (refresh_) refresh_->setGeometry(win::MapDialogRect(37, 236, 50, 14));
}

// An empty string stands for a row out of range and for a page whose controls are not made yet.
QString CRZBaseParaDlg::ValueText(int row) const {
  return row >= 0 && row < kRows && values_[row] ? values_[row]->text() : QString();
}

// `row` must be 1 or more, since the code is looked up at row - 1. With `read` the drive is asked
// first and a missing service shows "-"; without it the value the set already holds is shown.
void CRZBaseParaDlg::ShowCode(int row, bool read) {
  const QString number = QLatin1String(kInfoCodes[row - 1]);
  CFunCode* code = device_.funCodes ? device_.funCodes->GetFunCodePtrByNum(number) : nullptr;
  CDataSrvBase* srv = device_.dataSrv;
  if (!code || (read && !srv)) {
    values_[row]->setText(QStringLiteral("-"));
    return;
  }
  if (read && srv->ReadFunCode(code, timings_.requestMs, true) != 0) {
    values_[row]->setText(QStringLiteral("-"));  // not read: what the set holds may not be the drive's
    return;
  }
  // Each code in its own radix, as every page shows it; the motor number is a
  // decimal key of the motor table.
  if (number == QLatin1String("H00-05")) values_[row]->setText(rz330::MotorModelName(code->GetFunCodeValue(1)));
  else values_[row]->setText(code->GetFCodeShowValue(1));
}

// Reads the codes one after another over the service that Service() has just renewed. A row that
// fails shows "-" and the next one is still tried.
void CRZBaseParaDlg::Refresh() {
  if (!device_.Service()) return;
  refresh_->setEnabled(false);
  for (int r = 1; r < kRows; ++r) ShowCode(r, true);
  refresh_->setEnabled(true);
}

LRESULT CRZBaseParaDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_ZELK_BUTTON_UP && static_cast<int>(wParam) == IDC_REFRESH) Refresh();
  return 0;
}

// ---- fault records ------------------------------------------------------------------------

CRZBaseErrorDlg::CRZBaseErrorDlg(QWidget* parent, const RZ330Device& device, const RZ330_TIMINGS& timings)
    : QWidget(parent), device_(device), timings_(timings) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// Builds the controls but reads nothing from the drive; the records come with Refresh. Returns
// false without a parameter set, though the page is complete and Refresh then simply returns.
bool CRZBaseErrorDlg::Init() {
  refresh_ = new CZelkButton(this, IDC_REFRESH, LanText(kTextRefresh));
  clear_ = new CZelkButton(this, IDC_CLEAR, LanText(kTextClear));
  reset_ = new CZelkButton(this, IDC_RESET, LanText(kTextReset));
  for (CZelkButton* b : {refresh_, clear_, reset_}) StyleButton(b);
  status_ = new QLabel(this);
  list_ = new CZelkListCtrl(this, IDC_LIST);
  list_->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  list_->AddColumn(0, QStringLiteral("ID"), LVCFMT_LEFT, 30);
  // A column is at least as wide as its title in the header's font ("Phase U
  // current" beside "Phase V current"); the list scrolls when they need more.
  const int widths[8] = {80, 80, 100, 80, 80, 80, 100, 100};
  // Space added to the measured title: a title 84 wide over a preset width of 80 gives a column of
  // max(80, 90) = 90.
  constexpr int kTitleGap = 6;
  for (int k = 0; k < 8; ++k) {
    // Column 0 holds the record's number, so field k of a record stands in column k + 1. FillList
    // uses the same offset.
    const QString title = LanText(154 + k);
    list_->AddColumn(k + 1, title, LVCFMT_LEFT,
                     std::max(widths[k], list_->GetHeaderCtrl()->TitleWidth(title) + kTitleGap));
  }
  // The number shown starts at 1 while cells_ and the H0B-33 selection start at 0: the row "1" is
  // record 0. The rows are made once here, and FillList only replaces their texts.
  for (int r = 0; r < kRecords; ++r) list_->InsertItem(r, QString::number(r + 1));
  FillList();
  resizeEvent(nullptr);
  return device_.funCodes != nullptr;
}

void CRZBaseErrorDlg::resizeEvent(QResizeEvent*) {
  // Init makes the list last, so once list_ is set the buttons and the status label used below
  // exist too.
  if (!list_) return;
  list_->setGeometry(win::MapDialogRect(17, 18, 507, 145));
  refresh_->setGeometry(win::MapDialogRect(39, 211, 64, 14));
  clear_->setGeometry(win::MapDialogRect(115, 211, 64, 14));
  reset_->setGeometry(win::MapDialogRect(187, 211, 64, 14));
  status_->setGeometry(win::MapDialogRect(17, 170, 507, 14));
}

CZelkButton* CRZBaseErrorDlg::Button(int id) const {
  return id == IDC_REFRESH ? refresh_ : id == IDC_CLEAR ? clear_ : id == IDC_RESET ? reset_ : nullptr;
}

// Writes one code by number. Callers must have called Service() beforehand, because the cached
// dataSrv is used. The current value is changed only after the write returned 0, so a failed write
// does not make the set claim a value the drive never took.
bool CRZBaseErrorDlg::WriteCode(const char* number, unsigned value) {
  CFunCode* code = device_.funCodes ? device_.funCodes->GetFunCodePtrByNum(QLatin1String(number)) : nullptr;
  if (!code || !device_.dataSrv) return false;
  code->SetAmendValue(value);
  if (device_.dataSrv->WriteFunCode(code, timings_.requestMs, true, true) != 0) return false;
  code->SetCurValue(value);
  return true;
}

bool CRZBaseErrorDlg::ReadCode(CFunCode* code) {
  return device_.dataSrv && device_.dataSrv->ReadFunCode(code, timings_.requestMs, true) == 0;
}

// Reads the records one by one: write the record's index to H0B-33, then read the fields, which
// now belong to that record. The result is true only if each selection and read succeeded and
// H0B-33 could be put back to 0.
bool CRZBaseErrorDlg::Refresh() {
  if (!device_.funCodes || !device_.Service()) return false;
  refresh_->setEnabled(false);
  bool complete = true;
  for (int r = 0; r < kRecords; ++r) {
    // A record whose selection or reads failed shows "-", never the
    // values of the record before it.
    bool ok = WriteCode("H0B-33", static_cast<unsigned>(r));
    // Once a selection or read has failed, `ok` stays false and the record's other fields are not
    // requested. The next record starts afresh.
    for (int k = 0; k < kColumns; ++k) {
      CFunCode* code = device_.funCodes->GetFunCodePtrByNum(QLatin1String(kRecordCodes[k]));
      if (!code) continue;  // a code the device lacks keeps its cell
      if (ok && !ReadCode(code)) ok = false;
      if (!ok) {
        cells_[r][k] = QStringLiteral("-");
        continue;
      }
      // The first field becomes a fault name, for example 272 gives "110"; the others keep the
      // text of their value.
      cells_[r][k] = k == 0 ? rz330::FaultCodeText(code->GetFunCodeValue(1)) : code->GetFunCodeValue(1);
    }
    if (!ok) {
      complete = false;
      // Fields read before the failure are overwritten too. If field 3 fails, fields 0 to 2 were
      // good, but a half-filled row would pass for a whole record.
      for (int k = 0; k < kColumns; ++k) cells_[r][k] = QStringLiteral("-");
    }
  }
  // Puts the selection back to record 0 so that it does not stay on the last one read. A failure
  // here marks the refresh incomplete even when the rows are all good.
  if (!WriteCode("H0B-33", 0)) complete = false;
  FillList();
  status_->setText(complete ? QString() : LanText(kTextRecordsIncomplete));
  refresh_->setEnabled(true);
  return complete;
}

// Copies cells_ to the list and adds the units: "3.2" in field 3 appears as "3.2A" in column 4.
void CRZBaseErrorDlg::FillList() {
  for (int r = 0; r < kRecords; ++r)
    for (int k = 0; k < kColumns; ++k) {
      const QString& cell = cells_[r][k];
      // Empty cells and "-" get no unit; otherwise a failed speed field would read "-rpm".
      const bool plain = cell.isEmpty() || cell == QLatin1String("-");
      list_->SetItemText(r, k + 1, plain ? cell : cell + QLatin1String(kRecordUnits[k]));
    }
}

// The list is not read again here, so the rows keep their texts until the next Refresh.
void CRZBaseErrorDlg::ClearRecords() {
  if (!device_.funCodes || !device_.Service()) return;
  clear_->setEnabled(false);
  reset_->setEnabled(false);
  WriteCode("H02-31", 2);
  clear_->setEnabled(true);
  reset_->setEnabled(true);
}

void CRZBaseErrorDlg::ResetFault() {
  if (!device_.funCodes || !device_.Service()) return;
  clear_->setEnabled(false);
  reset_->setEnabled(false);
  // The records are read again only when the write went through. Refresh handles its own button,
  // while the other two stay disabled until it returns.
  if (WriteCode("H0D-01", 1)) Refresh();
  clear_->setEnabled(true);
  reset_->setEnabled(true);
}

// Opens the help topic for the fault code of a record. An empty cell, a "-" or a code without a
// topic ends quietly with false; the message box appears only when there is a path and the opener
// refused it.
bool CRZBaseErrorDlg::OpenHelp(int row) {
  if (row < 0 || row >= kRecords) return false;
  const QString code = cells_[row][0];
  const QString path = rz330::FaultHelpFile(device_.helpFile, code);
  if (path.isEmpty()) return false;
  if (!HelpOpener()(path)) {
    CMessageBoxService::Instance()->Show(this, LanText(kTextNoHelp).arg(rz330::FaultHelpTopic(code)), QString(),
                                         MB_OK | MB_ICONINFORMATION, kTextNoHelp);
    return false;
  }
  return true;
}

// The wParam of a button message is the control's id. For WM_NOTIFY the lParam points to the
// header, so it is tested for null before use, and idFrom makes sure that the double click came
// from the record list.
LRESULT CRZBaseErrorDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_BUTTON_UP) {
    switch (static_cast<int>(wParam)) {
      case IDC_REFRESH: Refresh(); break;
      case IDC_CLEAR: ClearRecords(); break;
      case IDC_RESET: ResetFault(); break;
      default: break;
    }
  } else if (msg == WM_NOTIFY && lParam) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr->code == NM_DBLCLK && static_cast<int>(hdr->idFrom) == IDC_LIST) {
      const std::vector<int> rows = list_->GetSelectedItems();
      // A double click on empty space can leave no row selected, in which case nothing opens.
      if (!rows.empty()) OpenHelp(rows.front());
    }
  }
  return 0;
}

// ---- facades ------------------------------------------------------------------------------

namespace {

// Makes a page as a child of `parent`, which therefore deletes it if nobody does so earlier. The
// result of Init is not looked at: a page without a device is shown too. Init comes before
// setGeometry so that the resize finds the controls in place.
template <class Page>
Page* MakePage(const QRect& rect, QWidget* parent, const RZ330Device& binding, const RZ330_TIMINGS& timings) {
  if (!parent) return nullptr;
  auto* page = new Page(parent, binding, timings);
  page->Init();
  page->setGeometry(rect);
  page->show();
  return page;
}

// A failed Bind still yields a binding with its name set, and the page then opens with whatever
// the binding holds.
RZ330Device BindingOf(const QString& device) {
  RZ330Device d;
  d.Bind(device);
  return d;
}

// The rectangle is in the page's own coordinates, starting at 0,0; without a page it is empty.
void ClientRect(const QWidget* w, QRect& rect) { rect = w ? w->rect() : QRect(); }

}  // namespace

CRZDlgAPI::CRZDlgAPI() = default;

CRZDlgAPI::~CRZDlgAPI() {
  DestroyParaWnd();
  DestroyErrorWnd();
}

int CRZDlgAPI::CreateParaWnd(const QRect& rect, QWidget* parent, const QString& device, const RZ330_TIMINGS& t) {
  return CreateParaWnd(rect, parent, BindingOf(device), t);
}

// Returns 1 when the page was made, and 0 when one is already open or `parent` is null. The
// overload that takes a device name binds first and then ends up here.
int CRZDlgAPI::CreateParaWnd(const QRect& rect, QWidget* parent, const RZ330Device& binding, const RZ330_TIMINGS& t) {
  if (para_) return 0;
  para_ = MakePage<CRZBaseParaDlg>(rect, parent, binding, t);
  if (!para_) return 0;
  paraCreated_ = 1;
  return 1;
}

void CRZDlgAPI::ShowParaWnd(int show) {
  // paraCreated_ is not set back when the page goes, so the test of para_ is the one that tells
  // whether a page exists.
  if (paraCreated_ && para_) para_->setVisible(show != 0);
}
void CRZDlgAPI::UpdateParaWnd() {
  if (paraCreated_ && para_) para_->update();
}
void CRZDlgAPI::UpdateParaWndSize(const QRect& rect) {
  if (paraCreated_ && para_) para_->setGeometry(rect);
}
void CRZDlgAPI::GetClientParaWndRect(QRect& rect) const { ClientRect(para_, rect); }
// Nothing resets para_ here. Both a second call and a later CreateParaWnd rely on the pointer
// clearing itself when the page is deleted, as a QPointer does, including when the parent deletes
// it.
void CRZDlgAPI::DestroyParaWnd() { delete para_.data(); }

int CRZDlgAPI::CreateErrorWnd(const QRect& rect, QWidget* parent, const QString& device, const RZ330_TIMINGS& t) {
  return CreateErrorWnd(rect, parent, BindingOf(device), t);
}

// Follows the same contract as CreateParaWnd: one page at a time, 1 for made and 0 for not made.
int CRZDlgAPI::CreateErrorWnd(const QRect& rect, QWidget* parent, const RZ330Device& binding, const RZ330_TIMINGS& t) {
  if (error_) return 0;
  error_ = MakePage<CRZBaseErrorDlg>(rect, parent, binding, t);
  if (!error_) return 0;
  errorCreated_ = 1;
  return 1;
}

void CRZDlgAPI::ShowErrorWnd(int show) {
  if (errorCreated_ && error_) error_->setVisible(show != 0);
}
void CRZDlgAPI::UpdateErrorWnd() {
  if (errorCreated_ && error_) error_->update();
}
void CRZDlgAPI::UpdateErrorWndSize(const QRect& rect) {
  if (errorCreated_ && error_) error_->setGeometry(rect);
}
void CRZDlgAPI::GetClientErrorWndRect(QRect& rect) const { ClientRect(error_, rect); }
void CRZDlgAPI::DestroyErrorWnd() { delete error_.data(); }

CRZMtDlgAPI::CRZMtDlgAPI() = default;
CRZMtDlgAPI::~CRZMtDlgAPI() { DestroyMtWnd(); }

int CRZMtDlgAPI::CreateMtWnd(const QRect& rect, QWidget* parent, const QString& device, const RZ330_TIMINGS& t) {
  return CreateMtWnd(rect, parent, BindingOf(device), t);
}

// Follows the same contract as CreateParaWnd, for the motor-parameter page.
int CRZMtDlgAPI::CreateMtWnd(const QRect& rect, QWidget* parent, const RZ330Device& binding, const RZ330_TIMINGS& t) {
  if (page_) return 0;
  page_ = MakePage<CRZMTDlg>(rect, parent, binding, t);
  if (!page_) return 0;
  created_ = 1;
  return 1;
}

void CRZMtDlgAPI::ShowMtWnd(int show) {
  if (created_ && page_) page_->setVisible(show != 0);
}
void CRZMtDlgAPI::UpdateMtWnd() {
  if (created_ && page_) page_->update();
}
void CRZMtDlgAPI::UpdateMtWndSize(const QRect& rect) {
  if (created_ && page_) page_->setGeometry(rect);
}
void CRZMtDlgAPI::GetClientMtWndRect(QRect& rect) const { ClientRect(page_, rect); }
// Deleting the page runs its destructor, which stops a running transfer and joins its worker, so
// this call can block for a while.
void CRZMtDlgAPI::DestroyMtWnd() { delete page_.data(); }
