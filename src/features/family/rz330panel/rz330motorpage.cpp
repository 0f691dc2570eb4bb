// The motor-parameter page: the 31 parameters of an absolute-encoder motor,
// their transfers through the H0D-04 handshake on a worker, the motor files
// and the calibration dialogs.
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <thread>

#include "defstore/devicerecords.h"
#include "ioworker/readwritethread.h"
#include "ioworker/waitdlg.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "rz330panel/rz330pages.h"
#include "textbank/lanservices.h"
#include "utilbox/iutilbox.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/msgbox.h"
#include "zelkcontrols/editlistctrl.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr int kTextCaption = 42410;  // the page's box caption (846 is another page's)
constexpr int kTextNoService = 845;
constexpr int kTextMotorNumber = 844;
constexpr int kTextSendReadFailed = 847;
constexpr int kTextWaitFailed = 848;
constexpr int kTextReadNone = 849;
constexpr int kTextReadNoneTicked = 58120;  // Read with no row ticked: tick the codes
constexpr int kTextReadDone = 850;
constexpr int kTextWriteNone = 851;
constexpr int kTextWriteFailed = 852;
constexpr int kTextWriteDone = 853;
constexpr int kTextInitRefused = 854;
constexpr int kTextJogEntry = 855;
constexpr int kTextReadPartial = 42411;
constexpr int kTextWritePartial = 42412;
constexpr int kTextReadStopped = 42500;
constexpr int kTextWriteStopped = 42501;
constexpr int kTextOpenTitle = 42414;  // 430 is another page's title
constexpr int kTextSaveTitle = 253;
// This text is the body of both warnings in LoadFile. Only the caption tells a differing model
// from a differing version.
constexpr int kTextModelDiffers = 887;
constexpr int kTextVersionCaption = 888;

// Ids and texts run in parallel, in the order of the buttons from left to right.
const int kButtonIds[8] = {4019, 4020, 4021, 4022, 4023, 4028, 4024, 4025};
const int kButtonTexts[8] = {835, 836, 837, 838, 839, 840, 841, 842};
// The column arrays run in parallel too. Column 2 is the value, the one column that can be edited
// and the one ValueCell reads.
const int kColumnTexts[7] = {828, 829, 830, 831, 832, 833, 834};
const int kColumnWidths[7] = {70, 160, 180, 60, 100, 80, 100};
const int kColumnFormats[7] = {LVCFMT_CENTER, LVCFMT_LEFT,   LVCFMT_CENTER, LVCFMT_CENTER,
                               LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_CENTER};

}  // namespace

CRZMTDlg::CRZMTDlg(QWidget* parent, const RZ330Device& device, const RZ330_TIMINGS& timings)
    : QWidget(parent), device_(device), timings_(timings) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// The order matters. The worker uses this object's members, so it is told to stop and joined
// before they go. Then the wait dialog is hidden and the main window enabled again, which would
// otherwise stay locked after a page closed during a transfer. A calibration dialog is stopped
// before it is deleted.
CRZMTDlg::~CRZMTDlg() {
  stop_ = true;
  worker_.Join(60000);
  if (wait_) wait_->hide();
  if (disabled_) disabled_->setEnabled(true);
  if (calib_) {
    calib_->StopRun(true);
    delete calib_.data();
  }
}

bool CRZMTDlg::Init() {
  for (int i = 0; i < 8; ++i) {
    auto* b = new CZelkButton(this, kButtonIds[i], LanText(kButtonTexts[i]));
    b->SetBlueStyle();
    buttons_.push_back(b);
  }
  all_ = new QCheckBox(LanText(843), this);
  SetDlgCtrlID(all_, IDC_ALL);
  // `clicked` is sent for the user's clicks and not for setChecked, so the setChecked inside
  // SelectAll does not come back here.
  QObject::connect(all_, &QCheckBox::clicked, this, [this](bool on) { SelectAll(on); });
  wait_ = std::make_unique<CWaitDlg>();
  wait_->SetCancelEvent(&go_);
  list_ = new CEditListCtrl(this, IDC_LIST);
  list_->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
  for (int c = 0; c < 7; ++c) list_->AddColumn(c, LanText(kColumnTexts[c]), kColumnFormats[c], kColumnWidths[c]);
  list_->SetEditColumn(2);
  tagEditListTexts texts;
  texts.range = LanText(874);  // with %1 and %2 for the range
  texts.empty = LanText(876);
  texts.notInteger = LanText(877);
  texts.caption = LanText(875);
  list_->SetTexts(texts);
  // Tells the list how a cell may be edited. During a transfer, or for a row out of range, it
  // returns the default cell. Otherwise a code with options gets a choice and any other a number
  // with its limits in raw units, together with the functions that turn text into raw values and
  // back.
  list_->CellInfo = [this](int row) {
    tagEditCell cell;
    if (row < 0 || row >= static_cast<int>(entries_.size()) || Transferring()) return cell;
    const CFunCode* code = entries_[row].code;
    if (rz330::HasOptions(*code)) {
      cell.kind = tagEditCell::kOptions;
      for (const tagParamOption& o : code->options) cell.options.emplace_back(o.value, o.text);
    } else {
      cell.kind = tagEditCell::kNumber;
      cell.minimum = code->minimum;
      cell.maximum = code->maximum;
      cell.read = [code](const QString& text, long long* raw) { return code->ParseShowText(text, raw); };
      cell.show = [code](long long raw) { return rz330::LimitText(*code, raw); };
    }
    return cell;
  };
  // An edit changes the amend value only; the current value follows when a write has succeeded.
  // The list row is used directly as the index into entries_, so the rows must keep the order in
  // which they were inserted.
  list_->OnValue = [this](int row, long long value, const QString&) {
    if (row >= 0 && row < static_cast<int>(entries_.size()))
      entries_[row].code->SetAmendValue(static_cast<unsigned>(value));
  };
  list_->OnOption = [this](int row, int value, const QString&) {
    if (row >= 0 && row < static_cast<int>(entries_.size()))
      entries_[row].code->SetAmendValue(static_cast<unsigned>(value));
  };
  if (device_.funCodes) {
    for (const rz330::tagMotorParam& p : rz330::MotorParams()) {
      // A code the device lacks gets no row. Rows are therefore positions in entries_, and RowOf
      // finds one by its tag.
      CFunCode* code = device_.funCodes->GetFunCodePtrByNum(QLatin1String(p.number));
      if (code) entries_.push_back({code, QLatin1String(p.tag)});
    }
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const CFunCode* code = entries_[i].code;
    const int r = list_->InsertItem(static_cast<int>(i), entries_[i].tag);
    list_->SetItemText(r, 1, code->name);
    // The first values are those the parameter set already holds; opening the page reads nothing
    // from the drive.
    list_->SetItemText(r, 2, rz330::ValueCellText(*code, code->GetCurValue()));
    list_->SetItemText(r, 3, code->GetDefaultValue());
    list_->SetItemText(r, 4, code->unit);
    list_->SetItemText(r, 5, rz330::LimitText(*code, code->minimum));
    list_->SetItemText(r, 6, rz330::LimitText(*code, code->maximum));
  }
  // Kept as a member because Jog posts its address, and the text must still exist when the message
  // is handled.
  jogText_ = LanText(kTextJogEntry);
  resizeEvent(nullptr);
  return device_.funCodes != nullptr;
}

void CRZMTDlg::resizeEvent(QResizeEvent*) {
  if (!list_) return;
  // Eight buttons wide enough for the longest caption, over the list's width.
  for (int i = 0; i < 8; ++i) buttons_[i]->setGeometry(win::MapDialogRect(19 + 74 * i, 33, 70, 29));
  // The list as tall as the template makes it, shorter when the page is
  // lower: "Select all" stays below it inside the page.
  const QRect list = win::MapDialogRect(19, 83, 588, 267);
  const QRect all = win::MapDialogRect(19, 356, 58, 10);
  // The gap is taken from the template's two rectangles. QRect::bottom() is the last row inside
  // the rectangle, hence the extra 1.
  const int gap = all.top() - list.bottom() - 1;
  constexpr int kShortestList = 80, kBottomRoom = 4;
  int listHeight = list.height();
  // Gives the list the height left over by the tick box and margins. With a page height of 400, a
  // list top of 100, a gap of 10 and a box of 12 it gets 400 - 100 - 10 - 12 - 4 = 274, never less
  // than 80 nor more than the template's height.
  if (height() > 0)
    listHeight = std::clamp(height() - list.top() - gap - all.height() - kBottomRoom, kShortestList, list.height());
  list_->setGeometry(list.x(), list.y(), list.width(), listHeight);
  all_->setGeometry(all.x(), list.y() + listHeight + gap, all.width(), all.height());
}

CZelkButton* CRZMTDlg::Button(int id) const {
  for (CZelkButton* b : buttons_)
    if (GetDlgCtrlID(b) == id) return b;
  return nullptr;
}

QString CRZMTDlg::ValueCell(int row) const { return list_->GetItemText(row, 2); }

int CRZMTDlg::RowOf(const QString& tag) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].tag == tag) return static_cast<int>(i);
  return -1;
}

void CRZMTDlg::SetChecked(int row, bool on) { list_->SetCheck(row, on ? TRUE : FALSE); }

void CRZMTDlg::SelectAll(bool on) {
  // Keeps the box in step when the call comes from code and not from a click.
  all_->setChecked(on);
  for (int r = 0; r < list_->GetItemCount(); ++r) list_->SetCheck(r, on ? TRUE : FALSE);
}

// While a transfer runs the wait dialog is up and the main window disabled
// (the wait dialog enables it again when cancelled).
void CRZMTDlg::SetBusy(bool busy) {
  busy_ = busy;
  for (CZelkButton* b : buttons_) b->setEnabled(!busy);
  all_->setEnabled(!busy);
  if (busy) {
    // The wait dialog is created at the first transfer and then kept for later ones.
    if (!wait_->IsInitialised()) wait_->Create();
    // Remembers the very window that is being held, so that the release below and the destructor
    // act on the same one.
    disabled_ = window();
    wait_->SetMainWindow(disabled_.data());
    ioworker::HoldWindow(disabled_.data(), true);
    SendMessage(HWND(wait_.get()), WM_ZELK_WAIT_SHOW, 1, 1);
  } else {
    SendMessage(HWND(wait_.get()), WM_ZELK_WAIT_SHOW, 0, 0);
    if (disabled_) ioworker::HoldWindow(disabled_.data(), false);
    disabled_ = nullptr;
  }
}

// On the worker: the wait dialog's bar.
void CRZMTDlg::Progress(int done, int total) {
  // Runs on the worker, so the bar is moved by a posted message and not by a direct call. The
  // value is a whole percentage: step 3 of 7 gives 42.
  if (total > 0) PostMessage(HWND(wait_.get()), WM_ZELK_WAIT_PROGRESS, 1, done * 100 / total);
}

// The gate before transfers and calibrations: no transfer running, a connected service and a motor
// number in the 14000s. It shows its own message boxes, except while a transfer runs. It also
// renews device_.dataSrv through Service(), and its callers use that pointer afterwards.
bool CRZMTDlg::ServiceAndMotorCheck() {
  if (Transferring()) return false;
  CDataSrvBase* srv = device_.Service();
  if (!srv || !device_.funCodes) {
    RZ330Box(this, kTextNoService, LanText(kTextCaption), MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (!srv->GetConnectState()) {
    MessageBox(this, LanText(58103), QString(), MB_OK);
    return false;
  }
  CFunCode* motor = device_.funCodes->GetFunCodePtrByNum(QStringLiteral("H00-00"));
  bool read = false;
  // Tries until the first good read. A missing code or a limit of zero tries leaves `read` false
  // and ends in the message below.
  for (unsigned i = 0; motor && i < timings_.motorCheckTries && !read; ++i)
    read = srv->ReadFunCode(motor, timings_.requestMs, true) == 0;
  if (!read) {
    MessageBox(this, LanText(58103), QString(), MB_OK);
    return false;
  }
  if (!rz330::IsAbsoluteEncoderMotor(motor->GetCurValue())) {
    MessageBox(this, LanText(58104), QString(), MB_OK);
    return false;
  }
  return true;
}

// Returns true when the full time has passed and false when a stop came first. It sleeps at most
// 10 ms at a stretch so that a stop is noticed soon, and the steady clock is not affected by
// changes of the system time.
bool CRZMTDlg::SleepUnlessStopped(unsigned ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!Stopping()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(10)));
  }
  return false;
}

// On the worker: H0D-04 := command, then its wait until the drive clears it.
bool CRZMTDlg::RunCommand(unsigned command, unsigned settleMs) {
  // False means a missing code, a failed write or a stop during the settling time; the caller
  // tells a stop apart with Stopping(). Only the fixed settling time is spent here, and the
  // polling for 0 is done in TransferBody.
  CFunCode* h0d04 = device_.funCodes->GetFunCodePtrByNum(QStringLiteral("H0D-04"));
  if (!h0d04) return false;
  h0d04->SetAmendValue(command);
  if (transferSrv_->WriteFunCode(h0d04, timings_.requestMs, true, true) != 0) return false;
  // The poll in TransferBody looks at the current value alone. Setting it to the command, which is
  // not 0, keeps a 0 left from before from passing for the drive's answer when a poll's read
  // fails.
  h0d04->SetCurValue(command);
  return SleepUnlessStopped(settleMs);
}

void CRZMTDlg::ReadParams() { StartTransfer(false); }
void CRZMTDlg::WriteParams() { StartTransfer(true); }

// Runs on the page's thread: checks the device, collects the ticked rows, resets the shared state,
// holds the window and starts the worker. The outcome comes back through result_ and the
// WM_RZ330_TRANSFER_DONE message to OnTransferDone.
void CRZMTDlg::StartTransfer(bool write) {
  if (!ServiceAndMotorCheck()) return;
  // The rows ticked, with the numbers their cells stand for (taken on the
  // page's thread: the worker touches no widget).
  std::vector<std::pair<int, long long>> rows;
  for (int r = 0; r < static_cast<int>(entries_.size()); ++r)
    if (list_->GetCheck(r)) rows.emplace_back(r, rz330::CellNumber(*entries_[r].code, ValueCell(r)));
  // Nothing ticked: said at once. A read sends no command for nothing and
  // holds no window while the drive would answer it.
  if (rows.empty()) {
    RZ330Box(this, write ? kTextWriteNone : kTextReadNoneTicked, LanText(kTextCaption), MB_OK);
    return;
  }
  // The worker keeps to this pointer for the whole run, because device_.dataSrv can be replaced by
  // a later Service() call.
  transferSrv_ = device_.dataSrv;
  // Both flags must be reset before the worker starts, or the stop of an earlier run would end
  // this one at once.
  stop_ = false;
  go_ = true;
  wait_->SetWaitText(device_.name, write);
  {
    std::lock_guard<std::mutex> lock(resultMutex_);
    // Clears the former outcome so that its text cannot be reported for this run.
    result_ = tagTransferResult();
  }
  SetBusy(true);
  if (!worker_.Start([this, write, rows = std::move(rows)]() mutable {
        TransferBody(write, std::move(rows));
        PostMessage(HWND(this), WM_RZ330_TRANSFER_DONE, 0, 0);
      }))
    SetBusy(false);
}

// The worker's part, with opposite orders for the two directions. A read sends command 2, waits
// for H0D-04 to return to 0 and then reads the rows. A write sends the rows first, then command 1,
// and waits. It touches no widget: progress is posted and the outcome goes to result_ under the
// lock.
void CRZMTDlg::TransferBody(bool write, std::vector<std::pair<int, long long>> rows) {
  tagTransferResult res;
  const int total = static_cast<int>(rows.size()) + 2;  // the command, its wait and the rows
  int done = 0;
  CFunCode* h0d04 = device_.funCodes->GetFunCodePtrByNum(QStringLiteral("H0D-04"));
  // Polls H0D-04 until it reads 0, at most commandPolls times and without a pause after the last
  // try. False covers both running out of tries and a stop, so the callers ask Stopping() where
  // the message differs.
  auto wait = [&]() {
    for (unsigned i = 0; i < timings_.commandPolls && !Stopping(); ++i) {
      transferSrv_->ReadFunCode(h0d04, timings_.requestMs, true);
      if (h0d04->GetCurValue() == 0) return true;
      if (i + 1 < timings_.commandPolls && !SleepUnlessStopped(timings_.commandPollMs)) return false;
    }
    return false;
  };
  // The command was sent: a step of the bar, then its wait.
  auto sentThenWait = [&]() {
    Progress(++done, total);
    return wait();
  };
  if (!write) {
    if (!h0d04 || !RunCommand(2, timings_.commandSettleReadMs)) {
      res.text = Stopping() ? kTextReadStopped : kTextSendReadFailed;
    } else if (!sentThenWait()) {
      res.text = Stopping() ? kTextReadStopped : kTextWaitFailed;
    } else {
      Progress(++done, total);
      bool failed = false;
      for (const auto& [row, number] : rows) {
        (void)number;
        if (Stopping()) break;
        CFunCode* code = entries_[row].code;
        // A failed read ends the loop, but the rows read before it stay in readValues and are
        // still shown.
        if (transferSrv_->ReadFunCode(code, timings_.requestMs, true) != 0) {
          failed = true;
          break;
        }
        res.readValues.emplace_back(row, code->GetCurValue());
        Progress(++done, total);
      }
      // "Read" only when every ticked row was read.
      if (!rows.empty() && !failed && res.readValues.size() == rows.size()) {
        res.text = kTextReadDone;
        res.information = true;
      } else if (!failed && Stopping()) {
        res.text = kTextReadStopped;
      } else {
        // Separates nothing read from partly read. A stop has its own text above, unless the last
        // row had already been read by then, which counts as done.
        res.text = rows.empty() ? kTextReadNoneTicked : res.readValues.empty() ? kTextReadNone : kTextReadPartial;
      }
    }
  } else {
    bool failed = false;
    for (const auto& [row, number] : rows) {
      if (Stopping()) {
        // A stop counts as a failure here, which keeps the command that takes the set over from
        // being sent.
        failed = true;
        break;
      }
      CFunCode* code = entries_[row].code;
      // The cell's number is signed and the drive's value is not: -5 goes out as 0xFFFFFFFB.
      const unsigned raw = static_cast<unsigned>(number & 0xFFFFFFFFLL);
      code->SetAmendValue(raw);
      if (transferSrv_->WriteFunCode(code, timings_.requestMs, true, true) != 0) {
        failed = true;
        break;
      }
      code->SetCurValue(raw);
      // After a failure this list decides the text: empty means that nothing was written,
      // otherwise the set was written in part.
      res.written.emplace_back(row, raw);
      Progress(++done, total);
    }
    // A partial set is never committed: H0D-04 := 1 only after every row.
    if (failed && Stopping()) {
      res.text = kTextWriteStopped;
    } else if (failed) {
      res.text = res.written.empty() ? kTextWriteFailed : kTextWritePartial;
    } else if (!h0d04 || !RunCommand(1, timings_.commandSettleWriteMs) || !sentThenWait()) {
      // Stopped after the command was sent: whether the drive took the set
      // over is not known.
      res.text = kTextWriteFailed;
    } else {
      res.text = kTextWriteDone;
      res.information = true;
    }
  }
  // Fills the bar whatever the outcome, since a failed or stopped run has skipped steps.
  Progress(total, total);
  std::lock_guard<std::mutex> lock(resultMutex_);
  result_ = std::move(res);
}

void CRZMTDlg::OnTransferDone() {
  // The message is the last thing the worker does, so the thread is ending already and the join is
  // short.
  worker_.Join(1000);
  tagTransferResult res;
  {
    std::lock_guard<std::mutex> lock(resultMutex_);
    res = result_;
  }
  for (const auto& [row, raw] : res.readValues)
    list_->SetItemText(row, 2, rz330::ValueCellText(*entries_[row].code, raw));
  // The window is released before the box opens, so that the box does not belong to a disabled
  // window.
  SetBusy(false);
  if (res.text) RZ330Box(this, res.text, LanText(kTextCaption), MB_OK | (res.information ? MB_ICONINFORMATION : 0));
}

// Shows the amend values, for use after a file has been loaded. An option code whose value is not
// in its list keeps its former cell text.
void CRZMTDlg::ShowValueCells() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const CFunCode* code = entries_[i].code;
    const unsigned raw = code->GetAmendValue();
    if (rz330::HasOptions(*code)) {
      bool found = false;
      for (const tagParamOption& o : code->options) found = found || static_cast<unsigned>(o.value) == raw;
      if (!found) continue;  // the cell stays
    }
    list_->SetItemText(static_cast<int>(i), 2, rz330::ValueCellText(*code, raw));
  }
}

// Loads a motor file into the page. The codes, the motor number and the cells change only after
// the whole file has been accepted; a refused file shows its reason and leaves them as they were.
bool CRZMTDlg::LoadFile(const QString& path) {
  if (Transferring()) return false;
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  // Lower-casing lets ".TXT" and ".CSV" pass. A name with no dot or with another extension is
  // refused without a message.
  const QString ext = dot < 0 ? QString() : path.mid(dot).toLower();
  if (ext != QLatin1String(".txt") && ext != QLatin1String(".csv")) return false;
  CIUtilBox* util = CSingleton<CIUtilBox>::Instance();
  rz330::tagMotorFileData data;
  // The size is checked before either reader opens the file, so an oversized one is not brought
  // into memory.
  if (QFileInfo(path).size() > rz330::kMaxMotorFileBytes) {
    data.errorText = rz330::kTextFileTooLarge;  // not read at all
  } else if (ext == QLatin1String(".txt")) {
    std::vector<tagTxtFileLine> lines;
    if (!util->AnalyzeAllString(path, lines)) data.errorText = rz330::kTextFileUnreadable;
    else data = rz330::ReadMotorTxt(lines, entries_);
  } else {
    QStringList lines;
    if (!util->OpenAndGetAllFileData(path, &lines)) data.errorText = rz330::kTextFileUnreadable;
    else data = rz330::ReadMotorCsv(lines, entries_, device_.model, device_.version);
  }
  if (!data.ok) {
    // Makes sure the box below has a text even when a reader failed without giving one.
    if (!data.errorText) data.errorText = rz330::kTextFileUnreadable;
    RZ330Box(this, data.errorText, LanText(kTextCaption), MB_OK | MB_ICONERROR, data.error);
    return false;
  }
  if (data.warnings.contains(QStringLiteral("model")))
    RZ330Box(this, kTextModelDiffers, LanText(kTextModelDiffers), MB_OK | MB_ICONINFORMATION);
  if (data.warnings.contains(QStringLiteral("version")))
    RZ330Box(this, kTextModelDiffers, LanText(kTextVersionCaption), MB_OK | MB_ICONINFORMATION);
  // Kept for SaveFile, which writes it on the motor line. A text file without a motor line leaves
  // the earlier number in place.
  if (data.hasMotorNumber) motorNumber_ = data.motorNumber;
  // Nothing is sent to the drive here. The values wait until WriteParams, which sends the ticked
  // rows alone.
  for (const auto& [row, raw] : data.values) entries_[row].code->SetAmendValue(raw);
  ShowValueCells();
  return true;
}

bool CRZMTDlg::SaveFile(const QString& path) {
  // The worker changes the same codes during a transfer, so neither loading nor saving may run
  // beside it.
  if (Transferring()) return false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    CFunCode* code = entries_[i].code;
    code->SetAmendValue(static_cast<unsigned>(rz330::CellNumber(*code, ValueCell(static_cast<int>(i)))));
  }
  const QStringList lines =
      rz330::MotorCsvLines(device_.model, device_.version, LanText(kTextMotorNumber), motorNumber_, entries_);
  if (!CSingleton<CIUtilBox>::Instance()->SaveAllDataAndOutputFile(path, &lines)) {
    RZ330Box(this, rz330::kTextFileSaveFailed, LanText(kTextCaption), MB_OK | MB_ICONERROR, path);
    return false;
  }
  return true;
}

CMtCalibDlg* CRZMTDlg::OpenCalibration(CMtCalibDlg::Kind kind) {
  // One calibration dialog at a time. The dialog deletes itself on closing, and calib_ has to
  // clear itself then, as a QPointer does, before another can open.
  if (calib_) return nullptr;
  if (!ServiceAndMotorCheck()) return nullptr;
  CDataSrvBase* srv = device_.dataSrv;
  // The initial calibration alone asks for the present fault first, and it is refused when H0B-34
  // was read and is not 0.
  if (kind == CMtCalibDlg::Kind::Init) {
    CFunCode* fault = device_.funCodes->GetFunCodePtrByNum(QStringLiteral("H0B-34"));
    if (fault && srv->ReadFunCode(fault, timings_.requestMs, true) == 0 && fault->GetCurValue() != 0) {
      RZ330Box(this, kTextInitRefused, QString(), MB_OK);
      return nullptr;
    }
  }
  auto* dlg = new CMtCalibDlg(this, kind, srv, device_.funCodes, timings_);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // Blocks input to the window behind the dialog while show() still returns at once, so this
  // function does not wait for the calibration to end.
  dlg->setWindowModality(Qt::WindowModal);
  dlg->Create();
  dlg->show();
  calib_ = dlg;
  return dlg;
}

// The posted message carries the address of jogText_, not a copy, so the page has to outlive its
// handling.
void CRZMTDlg::Jog() { PostMessage(HWND(parentWidget()), WM_ZELK_OPEN_PAGE, reinterpret_cast<WPARAM>(&jogText_), 2); }

LRESULT CRZMTDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  // Has to stand before the Transferring() test: the page is still busy when this message arrives,
  // and only OnTransferDone ends that state. Behind the test it would be swallowed and the window
  // would stay held.
  if (msg == WM_RZ330_TRANSFER_DONE) {
    OnTransferDone();
    return 0;
  }
  if (msg != WM_ZELK_BUTTON_UP || Transferring()) return 0;
  switch (static_cast<int>(wParam)) {
    case IDC_OPEN: {
      // askOpenPath, when set, replaces the file dialog. An empty path means that the choice was
      // cancelled.
      const QString path = askOpenPath ? askOpenPath()
                                       : QFileDialog::getOpenFileName(this, LanText(kTextOpenTitle), QString(),
                                                                      QStringLiteral("TEXT(*.txt);;CSV Files(*.csv)"));
      if (!path.isEmpty()) LoadFile(path);
      break;
    }
    case IDC_SAVE: {
      QString path = askSavePath ? askSavePath()
                                 : QFileDialog::getSaveFileName(this, LanText(kTextSaveTitle), QString(),
                                                                QStringLiteral("CSV Files(*.csv)"));
      // The suffix is added only when the name has none: "motor" becomes "motor.csv", while
      // "motor.v2" stays as typed.
      if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
      if (!path.isEmpty()) SaveFile(path);
      break;
    }
    case IDC_READ: ReadParams(); break;
    case IDC_WRITE: WriteParams(); break;
    case IDC_INIT: OpenCalibration(CMtCalibDlg::Kind::Init); break;
    case IDC_CORRECT: OpenCalibration(CMtCalibDlg::Kind::Correct); break;
    case IDC_UV: OpenCalibration(CMtCalibDlg::Kind::UvBalance); break;
    case IDC_JOG: Jog(); break;
    default: break;
  }
  return 0;
}
