/*
 * Runs the flying saw and flying shear pages: a machine picture with hot spots, a feed field, the
 * curve window and a panel of DI and DO lamps. Function code values are loaded into the inputs,
 * checked, built into a curve and drawn; a changed feed or a settings notice repeats the later
 * steps. A worker thread polls the drive's I/O and leaves a snapshot under ioMutex_, then posts a
 * message so that the widgets are touched on the window's own thread. The worker reads
 * ioAddresses_ without a lock, so those lists must be complete before StartMonitor and stay
 * unchanged until StopMonitor.
 */
#include "shearsync/flypage.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <cmath>
#include <cstdio>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "win/cnumber.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace shearsync {
namespace {

// The captions are functions, so the text is looked up at each use and not during static
// initialisation.
QString kCamCaption() { return LanText(54223); }
QString kHint() { return LanText(54224); }
constexpr unsigned kDiRegister = 0x0B03;
constexpr unsigned kDoRegister = 0x0B05;
constexpr unsigned kFeedRegister = 0x1306;
constexpr unsigned kStateRegister = 0x3000;
constexpr unsigned kMaxRegister = 0xFFFF;

// The I/O code lists' numbers: DI functions H03-02, -04 ... -20 and their
// logic H03-03 ... -21; DO functions H04-00 ... -14 and logic H04-01 ... -15.
QStringList IoNumbers(int list) {
  // Lists 0 and 1 are DI and start at 2 and 3; lists 2 and 3 are DO and start at 0 and 1. Steps of
  // 2 keep functions and logic apart.
  QStringList out;
  const bool di = list < 2;
  const int first = di ? 2 + list : list - 2, count = di ? 10 : 8;
  for (int i = 0; i < count; ++i)
    out << QStringLiteral("H0%1-%2").arg(di ? 3 : 4).arg(first + 2 * i, 2, 10, QLatin1Char('0'));
  return out;
}

}  // namespace

CFlyPageBase::CFlyPageBase(EMachine machine, const QString& device, QWidget* parent, IDeviceManage* db)
    : CDialog(parent), machine_(machine), db_(db) {
  // Clears the dialog window type, so the page is embedded in its parent instead of opening as a
  // window of its own.
  setWindowFlags(Qt::Widget);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  access_.m_strDevName = device;
  lampImages_[0] = LampImage(false);
  lampImages_[1] = LampImage(true);
}

// The worker captures this page, so it has to be told to stop before the members go; this covers a
// page deleted without OnDestroy.
CFlyPageBase::~CFlyPageBase() { StopMonitor(); }

void CFlyPageBase::Tell(const QString& text, const QString& caption) {
  CMessageBoxService::Instance()->Show(this, text, caption, MB_OK);
}

// Fetches a code's amend value, sign-corrected and scaled: a raw 600 at a scale of 0.1 gives 60.
// If the code is missing it returns false and leaves out untouched, which the loaders rely on to
// keep an earlier value.
bool CFlyPageBase::Amend(const char* number, double& out, double scale) const {
  CFunCode* code = access_.m_pFunCodes ? access_.m_pFunCodes->GetFunCodePtrByNum(QString::fromLatin1(number)) : nullptr;
  if (!code) return false;
  out = static_cast<double>(code->UnsignToSign(code->GetAmendValue())) * scale;
  return true;
}

void CFlyPageBase::CreateControls() {
  picture_ = new CHotSpotImage(this, PictureId());
  picture_->setGeometry(0, 0, 601, 371);
  picture_->SetImage(MachinePicture(machine_));
  picture_->SetHighlight(82);
  for (const auto& [number, r] : MachineHotSpots(machine_)) picture_->AddHotSpot(number, r);
  edit_ = new CECamEdit(picture_, kEdit, this);
  edit_->setGeometry(machine_ == EMachine::Saw ? QRect(QPoint(433, 27), QPoint(511, 47))
                                               : QRect(QPoint(394, 46), QPoint(471, 68)));
  curve_ = new CCurveWnd(this, kCurve);
  curve_->setGeometry(QRect(QPoint(605, 0), QPoint(1064, 369)));
  refresh_ = new QPushButton(LanText(54225), this);
  SetDlgCtrlID(refresh_, RefreshId());
  refresh_->setAutoDefault(false);
  refresh_->setGeometry(605, 375, 90, 26);
  // Clicks come back as WM_COMMAND with RefreshId and are handled in OnMessage.
  win::RouteClicksAsCommands(refresh_);
  simBox_ = new CIconCheckBox(this, kSimBox, LanText(54226));
  simBox_->move(10, 410);
  simBox_->OnClicked = [this] { OnSimulationClick(); };
  monitorBox_ = new CIconCheckBox(this, kMonitorBox, LanText(54227));
  monitorBox_->move(10, 440);
  monitorBox_->OnClicked = [this] { OnMonitorClick(); };
  // One array holds both kinds, DI first and DO from index kDiCount on; the other lamp loops use
  // the same offset.
  for (int i = 0; i < kDiCount + kDoCount; ++i) {
    const bool di = i < kDiCount;
    lamps_[i] = new QLabel(this);
    SetDlgCtrlID(lamps_[i], di ? kDiLamp0 + i : kDoLamp0 + i - kDiCount);
    lamps_[i]->setAlignment(Qt::AlignCenter);
    labels_[i] = new QLabel(this);
    SetDlgCtrlID(labels_[i], di ? kDiLabel0 + i : kDoLabel0 + i - kDiCount);
    labels_[i]->setAlignment(Qt::AlignCenter);
    labels_[i]->setWordWrap(true);
  }
}

// Builds the page in a fixed order: controls, device access, code lists, lamps, inputs, curve,
// monitor. CurveNumbers and LoadInputs are implemented by the derived pages, so these steps could
// not run from the base constructor.
BOOL CFlyPageBase::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateControls();
  if (!access_.m_pFunCodes) {  // unless the host attached a set and service
    if (db_) access_.InitDevice(db_);
    else access_.InitDevice();
  }
  BuildCodeLists();
  ShowLampsAndLabels();
  for (int i = 0; i < kDiCount + kDoCount; ++i) ShowLamp(i, true);
  LayoutLamps();
  SetLabelsFromValues(nullptr);
  // The drive is read before LoadInputs takes the values out of the code set.
  ReadCurveParams();
  LoadInputs();
  char text[64];
  win::CSnprintf(text, sizeof text, "%.1f", feed_);
  edit_->setText(QString::fromLatin1(text));
  CheckAndDraw();
  // Comes after BuildCodeLists because the worker walks the address lists without a lock.
  StartMonitor();
  resize(LeastSize());
  return TRUE;
}

void CFlyPageBase::BuildCodeLists() {
  for (int list = 0; list < 4; ++list) {
    codes_[list].clear();
    ioAddresses_[list].clear();
    if (!access_.m_pFunCodes) continue;
    for (const QString& number : IoNumbers(list)) {
      // Numbers the set does not know are skipped, so an index counts the codes found and not the
      // positions in IoNumbers.
      if (CFunCode* code = access_.m_pFunCodes->GetFunCodePtrByNum(number)) {
        codes_[list].push_back(code);
        // Address and width are copied so that the worker does not have to touch the CFunCode
        // records used by the window's thread.
        ioAddresses_[list].push_back({code->regAddr, code->width});
      }
    }
  }
}

// isHidden reports the lamp's own setting; isVisible would also be false while the page itself is
// not yet shown.
bool CFlyPageBase::LampShown(int i) const { return !lamps_[i]->isHidden(); }
QString CFlyPageBase::LampLabel(int i) const { return labels_[i]->text(); }

void CFlyPageBase::ShowLampsAndLabels() {
  for (int i = 0; i < kDiCount; ++i) {
    const bool shown = static_cast<std::size_t>(i) < codes_[kDiFunctions].size();
    lamps_[i]->setVisible(shown);
    labels_[i]->setVisible(shown);
  }
  for (int i = 0; i < kDoCount; ++i) {
    const bool shown = static_cast<std::size_t>(i) < codes_[kDoFunctions].size();
    lamps_[kDiCount + i]->setVisible(shown);
    labels_[kDiCount + i]->setVisible(shown);
  }
}

void CFlyPageBase::LayoutLamps() {
  // A resize can arrive before CreateControls has run, when there is nothing to place.
  if (!monitorBox_ || !lamps_[0]) return;
  constexpr int kLampWidth = 80, kMostApart = 95, kLeastApart = kLampWidth + 2, kRightRoom = 4;
  const int a = 410, b = monitorBox_->width() + 70;
  // The pitch follows the page width between 82 and 95 pixels. At the lower limit lamps keep a gap
  // of 2 pixels, and on a narrow page the row runs past the right edge instead of overlapping.
  const int step = std::clamp((width() - b - kLampWidth - kRightRoom) / (kDiCount - 1), kLeastApart, kMostApart);
  for (int i = 0; i < kDiCount; ++i) {
    labels_[i]->setGeometry(b + step * i, a, kLampWidth, 38);
    lamps_[i]->setGeometry(b + step * i, a + 38, kLampWidth, 72);
  }
  for (int i = 0; i < kDoCount; ++i) {
    // DO uses the same step, so its lamps stand in columns under the DI lamps; the DI row ends at
    // 520 and this one starts at 525.
    labels_[kDiCount + i]->setGeometry(b + step * i, a + 115, kLampWidth, 38);
    lamps_[kDiCount + i]->setGeometry(b + step * i, a + 153, kLampWidth, 72);
  }
}

void CFlyPageBase::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  LayoutLamps();
}

// A label is the text of its function code's option whose value is the
// code's value: the set's amend value, or the value the monitor read.
void CFlyPageBase::SetLabelsFromValues(const std::vector<unsigned>* values) {
  const auto apply = [&](int list, int first) {
    for (std::size_t i = 0; i < codes_[list].size(); ++i) {
      const CFunCode* code = codes_[list][i];
      unsigned v = code->GetAmendValue();
      // A list shorter than the codes falls back to the amend value. If no option matches the
      // value, the label keeps its former text.
      if (values && i < values[list].size()) v = values[list][i];
      for (const tagParamOption& o : code->options) {
        if (o.value == static_cast<int>(v)) labels_[first + static_cast<int>(i)]->setText(o.text);
      }
    }
  };
  apply(kDiFunctions, 0);
  apply(kDoFunctions, kDiCount);
}

void CFlyPageBase::ShowLamp(int i, bool active) {
  lampActive_[i] = active;
  lamps_[i]->setPixmap(QPixmap::fromImage(lampImages_[active ? 1 : 0]));
}

void CFlyPageBase::ReadCurveParams() {
  if (!access_.m_pFunCodes || !access_.EnsureDataSrv()) return;
  for (const QString& number : CurveNumbers()) {
    CFunCode* code = access_.m_pFunCodes->GetFunCodePtrByNum(number);
    if (!code) continue;
    unsigned value = 0;
    // With an unreachable drive the page thus waits for one failed read and not for one per
    // number.
    if (!access_.ReadGivenFunCode(code, value)) return;  // the first failure ends the reading
  }
}

void CFlyPageBase::CheckAndDraw() {
  // Build divides by the inputs, so it runs only after the check has passed.
  const tagFlyCheck check = Check();
  if (!check.ok()) {
    Tell(ProblemText(check), kCamCaption());  // the curve stays as it was
    return;
  }
  const tagFlyCurve curve = Build();
  curve_->SetCurves(curve.position, curve.speed, curve.k);
}

void CFlyPageBase::Reload() {
  LoadInputs();
  CheckAndDraw();
}

// ---- the feed speed ---------------------------------------------------------------------------

int CFlyPageBase::CommitFeed() {
  // Returns 0 when a new feed was taken, and 1 when the text was empty, invalid or practically
  // unchanged.
  edit_->update();
  const QString text = edit_->text();
  if (text.isEmpty()) {
    Tell(LanText(54228), kHint());
    edit_->setFocus();
    return 1;
  }
  // One decimal number: digits with at most one point, whose tenths fit H13-06.
  bool valid = text.count('.') <= 1 && text != QStringLiteral(".");
  for (QChar c : text) valid = valid && ((c >= '0' && c <= '9') || c == '.');
  double x = 0;
  if (valid) {
    x = text.toDouble(&valid);
    // Without a code record for the register the limits are those of 16 bits, that is 0 to 6553.5
    // as a feed.
    long long lo = 0, hi = kMaxRegister;
    if (CFunCode* code = access_.m_pFunCodes ? access_.m_pFunCodes->GetFunCodePtrByAddr(kFeedRegister) : nullptr) {
      lo = code->minimum;
      hi = code->maximum;
    }
    // The register holds tenths, so 12.39 is tested as 123, the same truncation WriteFeed applies.
    const double tenths = std::trunc(x * 10);
    valid = valid && std::isfinite(tenths) && tenths >= static_cast<double>(lo) && tenths <= static_cast<double>(hi);
  }
  if (!valid) {
    Tell(LanText(54229), kHint());
    edit_->selectAll();
    edit_->setFocus();
    return 1;
  }
  if (std::fabs(feed_ - x) < 0.01) return 1;
  feed_ = x;
  WriteFeed();
  // Reload would not do here: LoadInputs would replace feed_ with the set's value of H13-06.
  CheckAndDraw();
  return 0;
}

void CFlyPageBase::WriteFeed() {
  if (!access_.EnsureDataSrv()) return;
  const auto v = static_cast<unsigned>(std::trunc(feed_ * 10));
  unsigned held = 0;
  if (!access_.ReadFunCodeByAddr(kFeedRegister, 16, held)) return;
  // Writes only a real difference. Going from 12.31 to 12.35 redraws the curve, yet both are 123
  // in the register and nothing is sent. A failed read also ends without a write.
  if (held == v) return;
  access_.WriteFunCodeByAddr(kFeedRegister, 16, v);
}

void CFlyPageBase::OnRefreshButton() {
  bool ok = false;
  const double x = edit_->text().toDouble(&ok);
  if (ok && std::isfinite(x)) feed_ = x;
  Reload();
}

// ---- the settings dialogs ---------------------------------------------------------------------

void CFlyPageBase::OnHotSpot(int number) {
  static const std::pair<int, EFlyDialog> kSaw[] = {
      {1, EFlyDialog::Order}, {2, EFlyDialog::Wheel}, {3, EFlyDialog::Mark}, {4, EFlyDialog::Machine}};
  static const std::pair<int, EFlyDialog> kShear[] = {
      {1, EFlyDialog::Order}, {3, EFlyDialog::Wheel}, {4, EFlyDialog::Mark}, {5, EFlyDialog::Cutting}};
  // The same spot number can mean different dialogs: 3 is Mark on the saw and Wheel on the shear.
  // A number missing from the table, such as 2 on the shear, opens nothing.
  const auto& table = machine_ == EMachine::Saw ? kSaw : kShear;
  for (const auto& [spot, which] : table) {
    if (spot != number) continue;
    // These dialogs get the page as a target, since their settings feed the curve; OnMessage
    // answers the change notices with Reload.
    const bool tellsPage = which == EFlyDialog::Order || which == EFlyDialog::Cutting || which == EFlyDialog::Machine;
    CFlyParamDlg dialog(which, access_, tellsPage ? this : nullptr, this);
    // A hook, when set, takes the place of the modal loop and gets the dialog ready built.
    if (modalHook_) modalHook_(dialog);
    else dialog.DoModal();
    break;
  }
  edit_->update();
}

// ---- the switches -----------------------------------------------------------------------------

bool CFlyPageBase::CheckServoState() {
  unsigned state = 0;
  if (!access_.ReadFunCodeByAddr(kStateRegister, 16, state)) {
    Tell(LanText(54230), kCamCaption());
    return false;
  }
  // Only bits 12 and 13 count: 0x1000 gives 1 and passes, 0x2000 gives 2 and is refused with its
  // own text.
  switch ((state >> 12) & 3) {
    case 1: return true;
    case 0: Tell(LanText(54231), kCamCaption()); return false;
    case 2: Tell(LanText(54232), kCamCaption()); return false;
    default: Tell(LanText(54233), kCamCaption()); return false;
  }
}

// A completed click: the switch is written, and the box shows what the drive holds.
void CFlyPageBase::OnSimulationClick() {
  const bool old = simBox_->Checked();
  if (!access_.EnsureDataSrv()) {
    Tell(LanText(54234), kCamCaption());
    return;
  }
  if (!CheckServoState()) return;
  const unsigned want = old ? 0 : 1;
  if (access_.WriteSimulationSwitch(want)) {
    simBox_->SetChecked(want != 0);
  } else {
    // After a failed write the register is read back. If that fails too, the box keeps its state.
    unsigned held = 0;
    if (access_.ReadFunCodeByAddr(CDeviceParamAccess::kSimulationSwitchAddress, 16, held))
      simBox_->SetChecked(held != 0);
  }
  edit_->update();
}

void CFlyPageBase::OnMonitorClick() {
  monitorBox_->SetChecked(!monitorBox_->Checked());
  // The worker looks at this flag at the start of a round, so a change takes effect with the next
  // one.
  monitoring_ = monitorBox_->Checked();
  ioWake_.notify_all();
  edit_->update();
}

void CFlyPageBase::ToggleReadOut() { curve_->SetReadOut(!curve_->ReadOut()); }

// ---- the I/O monitor ----------------------------------------------------------------------------

void CFlyPageBase::StartMonitor() {
  // Must be set before the thread starts, or the loop could find it false and end at once.
  run_ = true;
  access_.EnsureDataSrv();
  CDataSrvBase* srv = access_.DataSrv();
  if (!monitor_.Start([this, srv] { MonitorLoop(srv); })) {
    run_ = false;
    Tell(LanText(54235), QString());
  }
}

void CFlyPageBase::StopMonitor() {
  {
    // Changing run_ under the mutex closes the gap between a waiter's test and its sleep, in which
    // the notify below would be lost.
    std::lock_guard<std::mutex> lock(ioMutex_);
    run_ = false;
    monitoring_ = false;
  }
  ioWake_.notify_all();
  monitor_.Join(timings_.joinBoundMs);
}

// A pause between two of the monitor's requests: a request of the
// user-interface thread waiting for the link gets it first.
void CFlyPageBase::Gap() {
  // A gap of zero or less turns the pause off; otherwise the wait ends early when run_ drops, so
  // stopping is not held up.
  if (timings_.monitorGapMs <= 0) return;
  std::unique_lock<std::mutex> lock(ioMutex_);
  ioWake_.wait_for(lock, std::chrono::milliseconds(timings_.monitorGapMs), [this] { return !run_; });
}

void CFlyPageBase::MonitorLoop(CDataSrvBase* srv) {
  const auto read = [&](unsigned address, int width, unsigned& value, int tries) {
    // run_ is tested before each try, so a stop waits for at most the request under way.
    for (int i = 0; i < tries && run_; ++i) {
      CFunCode code;  // the worker's own record
      code.width = width;
      code.regAddr = address;
      if (srv->ReadFunCode(&code, timings_.requestMs, true) == kSrvOk) {
        value = code.GetCurValue();
        return true;
      }
    }
    return false;
  };
  while (run_) {
    if (monitoring_ && srv) {
      tagIoSnapshot s;
      {
        std::lock_guard<std::mutex> lock(ioMutex_);
        s = snapshot_;  // what a failed read does not refresh stays as last read
      }
      for (int list = 0; list < 4 && run_; ++list) {
        s.lists[list].resize(ioAddresses_[list].size());
        for (std::size_t i = 0; i < ioAddresses_[list].size() && run_; ++i) {
          Gap();
          unsigned v = 0;
          // The first failure leaves the rest of this list as last read and goes on to the next
          // list.
          if (!read(ioAddresses_[list][i].address, ioAddresses_[list][i].width, v, timings_.monitorTries)) break;
          s.lists[list][i] = v;
        }
      }
      unsigned di = 0, dout = 0;
      Gap();
      // The two state words get one try each, and DO is asked only if DI answered.
      if (run_ && read(kDiRegister, 16, di, 1)) {
        s.di = di;
        Gap();
        if (read(kDoRegister, 16, dout, 1)) s.dout = dout;
      }
      {
        // The finished round is published in one step, so OnIoRefresh cannot copy a half-written
        // snapshot.
        std::lock_guard<std::mutex> lock(ioMutex_);
        snapshot_ = s;
      }
      if (run_) PostMessage(HWND(this), IoRefreshMessage(), 0, 0);
    } else if (monitoring_) {
      PostMessage(HWND(this), IoRefreshMessage(), 0, 0);  // no data service: the last words again
    } else {
      PostMessage(HWND(this), IoIdleMessage(), 0, 0);
    }
    std::unique_lock<std::mutex> lock(ioMutex_);
    ioWake_.wait_for(lock, std::chrono::milliseconds(timings_.monitorPeriodMs), [this] { return !run_; });
  }
}

void CFlyPageBase::OnIoRefresh() {
  ++ioRefreshes_;
  if (!monitoring_) return;  // switched off meanwhile: the idle notice follows
  tagIoSnapshot s;
  {
    std::lock_guard<std::mutex> lock(ioMutex_);
    s = snapshot_;
  }
  // A lamp is active when its logic and its bit agree.
  const auto lamps = [&](int logicList, DWORD word, int count, int first) {
    for (int i = 0; i < count && static_cast<std::size_t>(i) < codes_[logicList].size(); ++i) {
      const auto idx = static_cast<std::size_t>(i);
      const unsigned logic =
          idx < s.lists[logicList].size() ? s.lists[logicList][idx] : codes_[logicList][idx]->GetAmendValue();
      const bool high = logic != 0;
      const bool on = ((word >> i) & 1U) != 0;
      // With the word 0x5 and logic 1, lamps 0 and 2 are active; with logic 0 it is lamp 1, whose
      // bit is clear.
      ShowLamp(first + i, high == on);
    }
  };
  lamps(kDiLogic, s.di & 0x3FF, kDiCount, 0);
  lamps(kDoLogic, s.dout & 0xFF, kDoCount, kDiCount);
  SetLabelsFromValues(s.lists);
}

void CFlyPageBase::OnIoIdle() {
  ++ioIdles_;
  // Turns the lamps off but leaves the labels, which come from the settings and not from the
  // monitor.
  for (int i = 0; i < kDiCount + kDoCount; ++i) ShowLamp(i, false);
}

// ---- messages ---------------------------------------------------------------------------------

LRESULT CFlyPageBase::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    const int id = LOWORD(static_cast<DWORD>(wParam));
    if (id == PictureId()) {
      OnHotSpot(picture_->ClickedHotSpot());
      return 0;
    }
    if (id == RefreshId()) {
      OnRefreshButton();
      return 0;
    }
    if (id == ID_FLY_TOGGLE_READOUT) {
      ToggleReadOut();
      return 0;
    }
  }
  // The result goes back to the sender, 0 for a feed that was taken.
  if (msg == WM_FLY_VALUE_COMMIT) return CommitFeed();
  if (msg == WM_FLY_CURVE_MENU) {
    QMenu menu(this);
    QAction* toggle = menu.addAction(curve_->ReadOut() ? LanText(54236) : LanText(54237));
    // Closing the menu without a choice returns null, which does not match toggle.
    if (menu.exec(QCursor::pos()) == toggle) ToggleReadOut();
    return 0;
  }
  // An order change concerns both pages; the machine and cutting notices count only on the page
  // whose inputs they alter.
  if (msg == WM_FLY_ORDER_CHANGED || (machine_ == EMachine::Saw && msg == WM_FLY_MACHINE_CHANGED) ||
      (machine_ == EMachine::Shear && msg == WM_FLY_CUT_CHANGED)) {
    Reload();
    return 0;
  }
  if (msg == IoRefreshMessage()) {
    OnIoRefresh();
    return 0;
  }
  if (msg == IoIdleMessage()) {
    OnIoIdle();
    return 0;
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

void CFlyPageBase::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
      key == Qt::Key_Escape) {
    e->accept();  // the page never closes or moves the focus by keyboard
    return;
  }
  CDialog::keyPressEvent(e);
}

void CFlyPageBase::OnDestroy() {
  // The worker posts to this window, so it is stopped before the base class tears the window down.
  StopMonitor();
  CDialog::OnDestroy();
}

// ---- the flying saw ---------------------------------------------------------------------------

CFlyingSawDlg::CFlyingSawDlg(const QString& device, QWidget* parent, IDeviceManage* db)
    : CFlyPageBase(EMachine::Saw, device, parent, db) {}

QStringList CFlyingSawDlg::CurveNumbers() const {
  // Holds the numbers that LoadInputs and WithGear look up; a new input has to be added here as
  // well to be read from the drive.
  return {"H13-06", "H13-16", "H15-04", "H15-06", "H15-07", "H15-09", "H15-10",
          "H15-13", "H15-14", "H15-15", "H15-00", "H15-02", "H15-03"};
}

void CFlyingSawDlg::LoadInputs() {
  double v = 0;
  Amend("H15-10", in_.cutTimeMs, 1);
  // Lengths are held in thousandths, so a raw 500000 is a stroke of 500 mm, and a raw 40 in H15-07
  // is a share of 0.4.
  Amend("H15-04", in_.stroke, 0.001);
  Amend("H15-07", in_.syncShare, 0.01);
  Amend("H13-06", feed_, 0.1);
  Amend("H13-16", in_.order, 0.001);
  Amend("H15-06", in_.switchCoef, 1);
  // The sense is inverted: H15-09 at 0 selects the time-based cut, and other values the share of
  // the stroke.
  if (Amend("H15-09", v, 1)) in_.timeBased = v == 0 ? 1 : 0;
  if (Amend("H15-13", v, 1)) in_.fastReturn = static_cast<int>(v);
  if (Amend("H15-14", v, 1)) in_.returnRpm = static_cast<int>(v);
  if (Amend("H15-15", v, 1)) in_.returnAccMs = static_cast<int>(v);
}

// Adds feed and gear to a copy of in_, so the fallbacks do not stick. Each missing code falls back
// separately, to a lead of 50 or a ratio part of 1.
tagSawInputs CFlyingSawDlg::WithGear() const {
  tagSawInputs in = in_;
  in.feed = feed_;
  if (!Amend("H15-00", in.lead, 0.001)) in.lead = 50;
  if (!Amend("H15-02", in.num, 1)) in.num = 1;
  if (!Amend("H15-03", in.den, 1)) in.den = 1;
  return in;
}

// ---- the flying shear -------------------------------------------------------------------------

CFlyingShearDlg::CFlyingShearDlg(const QString& device, QWidget* parent, IDeviceManage* db)
    : CFlyPageBase(EMachine::Shear, device, parent, db) {}

QStringList CFlyingShearDlg::CurveNumbers() const {
  return {"H13-06", "H13-16", "H14-00", "H14-04", "H14-05", "H14-06", "H14-02", "H14-03"};
}

void CFlyingShearDlg::LoadInputs() {
  double v = 0;
  Amend("H14-00", in_.circumference, 0.001);
  Amend("H13-16", in_.order, 0.001);
  // Angles have different scales: a raw 9000 is a sync range of 90 degrees, while a raw 1800 in
  // H14-05 is a wait position of 180.
  Amend("H14-04", in_.syncRange, 0.01);
  Amend("H13-06", feed_, 0.1);
  if (Amend("H14-06", v, 1)) in_.knives = static_cast<unsigned>(v);
  Amend("H14-05", in_.waitPos, 0.1);
}

tagShearInputs CFlyingShearDlg::WithGear() const {
  tagShearInputs in = in_;
  in.feed = feed_;
  // Without a numerator the whole ratio becomes 1:1 and H14-03 is not looked up; if only H14-03 is
  // missing, the numerator stays and is divided by 1.
  if (!Amend("H14-02", in.num, 1)) {
    in.num = 1;
    in.den = 1;
  } else if (!Amend("H14-03", in.den, 1)) {
    in.den = 1;
  }
  return in;
}

}  // namespace shearsync
