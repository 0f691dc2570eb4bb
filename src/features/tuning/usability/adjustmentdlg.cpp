/*
 * Builds a drive tuning page and moves values between its controls and the drive: rigidity, load
 * estimate, notch filters, a motion monitor and a self-adaptation run. Controls are bound to key
 * names and read or written through CUsabilityKeyMap, with button clicks arriving as WM_COMMAND in
 * OnMessage. Timers refresh the displayed values, and while m_nSelfAdaptType is not 0 they also
 * follow the self-adaptation until JudgeSelfAdapt ends it. Two workers read in the background. The
 * monitor loop runs while s_bReadFourPara is set and posts its rows to the page; the other fills
 * records_, which the page may read only after joining it.
 */
#include "usability/adjustmentdlg.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <chrono>
#include <cmath>
#include <thread>

#include "linkhub/datasrvbase.h"
#include "portlayer/workerthread.h"
#include "usability/adjustprogressctrl.h"
#include "usability/comboxadjust.h"
#include "usability/delaybutton.h"
#include "usability/editadjust.h"
#include "usability/funcrwedit.h"
#include "usability/usabilityapp.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitylog.h"
#include "usability/usabilitymsgs.h"
#include "usability/usabilitytexts.h"
#include "usability/waitingdlg.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {
using usability::Text;

// The vibration threshold's spin: its position counts tenths of a percent and
// it shows the value the threshold edit shows ("5.0" at position 50).
class CTenthsSpin : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  // Writes a decimal point whatever the system's language, which is what the C locale used for
  // parsing below expects.
  QString textFromValue(int value) const override { return QString::asprintf("%.1f", value * 0.1); }
  // Rounds to the nearest tenth, so "5.04" gives position 50. Text that is not a number keeps the
  // current position.
  int valueFromText(const QString& text) const override {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? static_cast<int>(std::lround(v * 10)) : value();
  }
  // A number out of range is Intermediate and not Invalid, so that typing can go on: with a
  // minimum of 1, "0" is 0 tenths and not yet accepted, but it may still become "0.5", which is
  // position 5.
  QValidator::State validate(QString& text, int&) const override {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (text.trimmed().isEmpty()) return QValidator::Intermediate;
    if (!ok) return QValidator::Invalid;
    const long tenths = std::lround(v * 10);
    return tenths >= minimum() && tenths <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
  }
};
constexpr int kTextCountRefused = 10136;
constexpr int kTextRunUnreadable = 10137;
constexpr int kTextNoContinuousRun = 10138;
constexpr int kTextMonitorStart = 10139;
constexpr int kTextMonitorStop = 10140;
constexpr int kTextMonitorFailed = 10106;
constexpr int kTextMonitorFailedCaption = 10107;
constexpr int kTextMonitorRunning = 10108;
constexpr int kMaxIdle = 100;
constexpr int kMaxFailures = 5;
constexpr int kRecordAttempts = 5;
// Counts failed attempts since the last successful read, across records; ReadSuccFunc gives up
// once the count is above it.
constexpr int kFailureTotalLimit = 5;
constexpr int kRowScrollPx = 20;
// Bits 6 and 7 of the status that JudgeSelfAdapt reads: 64 for done and 128 for failed.
constexpr WORD kAdaptDone = 1 << 6;
constexpr WORD kAdaptFailed = 1 << 7;

struct Binding {
  int id;
  const char* key;
  int lower, upper;
};
// Ties each edit to its key and limits; OnInitDialog hands them over. The rigidity range 0 to 31
// also stands in the spin's range and in the bar's limits, so a change has to be made in all three
// places.
const Binding kEditBindings[] = {
    {CAdjustmentDlg::kRigidity, "JOG_34", 0, 31},
    {CAdjustmentDlg::kInertia, "JOG_43", 0, 12000},
    {CAdjustmentDlg::kGravity, "JOG_55", 0, 30000},
    {CAdjustmentDlg::kForwardFriction, "JOG_56", 0, 30000},
    {CAdjustmentDlg::kReverseFriction, "JOG_57", 0, 30000},
    {CAdjustmentDlg::kN1Freq, "JOG_37", 100, 4000},
    {CAdjustmentDlg::kN1Width, "JOG_38", 0, 20},
    {CAdjustmentDlg::kN1Depth, "JOG_39", 0, 99},
    {CAdjustmentDlg::kN2Freq, "JOG_40", 100, 4000},
    {CAdjustmentDlg::kN2Width, "JOG_41", 0, 20},
    {CAdjustmentDlg::kN2Depth, "JOG_42", 0, 99},
    {CAdjustmentDlg::kN3Freq, "JOG_47", 100, 4000},
    {CAdjustmentDlg::kN3Width, "JOG_48", 0, 20},
    {CAdjustmentDlg::kN3Depth, "JOG_49", 0, 99},
    {CAdjustmentDlg::kN4Freq, "JOG_50", 100, 4000},
    {CAdjustmentDlg::kN4Width, "JOG_51", 0, 20},
    {CAdjustmentDlg::kN4Depth, "JOG_52", 0, 99},
};
// InitStruSuccFunc makes one record per key in this order, and the result dialog receives the
// records in the same order.
const char* const kResultKeys[] = {"JOG_66", "JOG_67", "JOG_68", "JOG_69", "JOG_70", "JOG_71", "JOG_72",
                                   "JOG_73", "JOG_74", "JOG_43", "JOG_75", "JOG_55", "JOG_56", "JOG_57"};

// The picture beside "rigidity up": an upward arrow.
QPixmap RigidityUpArrow(const QSize& size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 120, 60));
  const qreal w = size.width(), h = size.height();
  const QPointF head[] = {{w / 2, 0},    {w, h / 2},        {w * 0.65, h / 2}, {w * 0.65, h},
                          {w * 0.35, h}, {w * 0.35, h / 2}, {0, h / 2}};
  p.drawPolygon(head, 7);
  return pixmap;
}

// Blocks the calling thread. SetSelfAdapt and StopSelfAdapt call it too, so the page does not
// respond during their settle time.
void Sleep(unsigned ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

// One flag for all pages of this class: clearing it from one page ends a monitor loop started by
// another as well.
std::atomic<bool> CAdjustmentDlg::s_bReadFourPara{false};

CAdjustmentDlg::CAdjustmentDlg(QWidget* parent)
    : CDialog(parent),
      monitor_(std::make_unique<CWorkerThread>("READFOURPARAMTER")),
      succFunc_(std::make_unique<CWorkerThread>("READSUCCFUNC")) {
  setWindowFlags(Qt::Widget);
  CUsabilityApp::Instance();  // the library's language, fixed at its first use
  // Comes after the call above, because the captions are fetched with Text while the controls are
  // built.
  BuildControls();
}

// The flag is cleared before the joins, since the monitor worker leaves its loop only when it sees
// it cleared. Self-adaptation is stopped first, so that the drive is told to end it before the
// page goes.
CAdjustmentDlg::~CAdjustmentDlg() {
  if (m_nSelfAdaptType != 0) StopSelfAdapt(true);
  s_bReadFourPara = false;
  monitor_->Join(timings_.joinMs);
  succFunc_->Join(timings_.joinMs);
  delete result_;
  delete waiting_;
}

// A name set on the page wins; otherwise the parent decides, and without a parent the name is
// empty.
QString CAdjustmentDlg::TuningDevice() const {
  if (!m_strDevName.isEmpty()) return m_strDevName;
  const QWidget* p = parentWidget();
  return p ? TuningDeviceOf(p) : QString();
}

QWidget* CAdjustmentDlg::Item(int id) const { return GetDlgItem(this, id); }

// Gives null both for a missing control and for one of another type, so callers have to check the
// result.
CEditAdjust* CAdjustmentDlg::Edit(int id) const { return dynamic_cast<CEditAdjust*>(Item(id)); }

// Returns 0 on success, as the key map does. The page's own read and write methods are the other
// way round, with 1 or true for success.
int CAdjustmentDlg::Read(const char* key, int* v) const {
  return CUsabilityKeyMap::Instance()->ReadFunCodeByKey(TuningDevice(), key, v);
}

void CAdjustmentDlg::Box(int text) const {
  CMessageBoxService::Instance()->Show(const_cast<CAdjustmentDlg*>(this), Text(text), QString(), MB_OK, text);
}

// On the rigidity edit this also moves the spin, through the textChanged connection made in
// BuildControls.
void CAdjustmentDlg::SetDisplay(int id, int value) {
  if (auto* e = qobject_cast<QLineEdit*>(Item(id))) e->setText(QString::asprintf("%d", value));
}

// ---- controls ------------------------------------------------------------------------------

void CAdjustmentDlg::BuildControls() {
  // Gives a control its id and its place in dialog units. Item finds controls by this id later, so
  // it must be unique on the page.
  auto place = [](QWidget* w, int id, int x, int y, int wd, int h) {
    SetDlgCtrlID(w, id);
    PlaceInDialogUnits(w, x, y, wd, h);
    return w;
  };
  auto label = [&](int id, const QString& t, int x, int y, int wd) { place(new QLabel(t, this), id, x, y, wd, 10); };
  auto button = [&](int id, int text, int x, int y) {
    auto* b = new QPushButton(Text(text), this);
    place(b, id, x, y, 50, 14);
    // Makes a click arrive as WM_COMMAND with the button's id, which OnMessage dispatches.
    win::RouteClicksAsCommands(b);
    return b;
  };
  // Rigidity group.
  place(new QGroupBox(Text(10148), this), 1585, 14, 12, 418, 96);
  label(1589, Text(10149), 24, 28, 70);
  m_comboTuneMode = new CComBoxAdjust(this);
  place(m_comboTuneMode, kTuneMode, 100, 26, 120, 14);
  button(kGxsdRead, 10142, 240, 26);
  button(kGxsdWrite, 10141, 300, 26);
  label(1591, Text(10150), 24, 52, 70);
  m_editRigidity = new CEditAdjust(this);
  place(m_editRigidity, kRigidity, 100, 50, 40, 12);
  auto* spin = new QSpinBox(this);
  place(spin, kRigiditySpin, 142, 50, 30, 12);
  spin->setRange(0, 31);
  // The spin drives its buddy, the rigidity edit: a turn shows the spin's
  // position in the edit and on the bar; whatever the edit shows (read,
  // written or typed) moves the spin, quietly. The three show one value,
  // and Write writes the edit's.
  QObject::connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
    // Setting the text runs the handler below, which finds the spin already at that value: a turn
    // to 12 puts "12" in the edit and the bar at 12.
    if (m_editRigidity) m_editRigidity->setText(QString::number(v));
    if (m_bar) {
      m_bar->m_nCurrent = v;
      m_bar->update();
    }
  });
  QObject::connect(m_editRigidity, &QLineEdit::textChanged, spin, [spin](const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Text that is empty, not a number or outside the spin's range leaves the spin where it was.
    if (!ok || v < spin->minimum() || v > spin->maximum()) return;
    // Without the blocker the spin would write its value back into the edit while the user types,
    // turning "07" into "7". It also means that an edit change does not move the bar; that takes
    // WM_SET_PROGRESS_POS.
    const QSignalBlocker quiet(spin);
    spin->setValue(v);
  });
  m_bar = new CAdjustProgressCtrl(this);
  place(m_bar, kRigidityBar, 66, 81, 269, 17);
  label(1679, Text(10152), 24, 84, 30);
  label(1680, Text(10153), 340, 84, 40);
  // The rigidity level's own read and write, its "rigidity up" label and
  // arrow: built, hidden at start (HideCtrlNotUsed).
  button(kGxsdDjRead, 10142, 240, 50);
  button(kGxsdDjWrite, 10141, 300, 50);
  label(kRigidityUpLabel, Text(10151), 180, 52, 36);
  auto* arrow = new QLabel(this);
  place(arrow, kRigidityUpPicture, 218, 50, 12, 12);
  arrow->setPixmap(RigidityUpArrow(arrow->size()));
  // View buttons.
  auto* viewPara = new CZelkButton(this, kViewPara, Text(54500));
  PlaceInDialogUnits(viewPara, 14, 121, 64, 17);
  auto* viewMonitor = new CZelkButton(this, kViewMonitor, Text(54501));
  PlaceInDialogUnits(viewMonitor, 79, 121, 64, 17);  // skinned buttons tell their clicks as commands
  // Load estimate.
  paraView_ = {1594,
               1691,
               kInertiaMode,
               1400,
               1698,
               1596,
               kInertia,
               kInertiaEst,
               kUnitInertia,
               1601,
               kGravity,
               kGravityEst,
               kUnitGravity,
               1602,
               kForwardFriction,
               kForwardEst,
               kUnitForward,
               10016,
               kReverseFriction,
               kReverseEst,
               kUnitReverse,
               kFzgsRead,
               kFzgsWrite,
               1595,
               1605,
               kFilterMode,
               1606,
               kResonance,
               kUnitResonance,
               1604,
               1603,
               1615,
               1607,
               kN1Freq,
               kN1Width,
               kN1Depth,
               1609,
               kN2Freq,
               kN2Width,
               kN2Depth,
               1608,
               kN3Freq,
               kN3Width,
               kN3Depth,
               10007,
               kN4Freq,
               kN4Width,
               kN4Depth,
               kDelayRead,
               kWrite,
               kThreshold,
               kThresholdSpin,
               10018,
               kUnitThreshold};
  place(new QGroupBox(Text(10154), this), 1594, 15, 138, 190, 180);
  label(1691, Text(10155), 22, 152, 106);
  m_comboInertiaMode = new CComBoxAdjust(this);
  place(m_comboInertiaMode, kInertiaMode, 130, 150, 70, 14);
  label(1400, Text(10160), 90, 170, 40);
  label(1698, Text(10161), 135, 170, 40);
  // Columns: caption id, edit id, id of the read-only estimate, caption text, unit id.
  // TimerReadGSZ fills the estimates.
  const int rows[][5] = {{1596, kInertia, kInertiaEst, 10156, kUnitInertia},
                         {1601, kGravity, kGravityEst, 10157, kUnitGravity},
                         {1602, kForwardFriction, kForwardEst, 10158, kUnitForward},
                         {10016, kReverseFriction, kReverseEst, 10159, kUnitReverse}};
  for (int i = 0; i < 4; ++i) {
    const int y = 184 + i * 22;
    label(rows[i][0], Text(rows[i][3]), 22, y + 2, 66);
    place(new CEditAdjust(this), rows[i][1], 90, y, 42, 12);
    auto* est = new QLineEdit(this);
    est->setReadOnly(true);
    place(est, rows[i][2], 135, y, 42, 12);
    // The inertia ratio in %, the gravity load and the frictions in 0.1 %.
    label(rows[i][4], i == 0 ? QStringLiteral("%") : QStringLiteral("0.1%"), 179, y + 2, 24);
  }
  button(kFzgsRead, 10142, 30, 290);
  button(kFzgsWrite, 10141, 110, 290);
  // Vibration suppression.
  place(new QGroupBox(Text(5019), this), 1595, 211, 138, 221, 180);
  label(1605, Text(10162), 218, 152, 80);
  m_comboFilterMode = new CComBoxAdjust(this);
  place(m_comboFilterMode, kFilterMode, 300, 150, 100, 14);
  label(1606, Text(10163), 218, 168, 86);
  auto* res = new QLineEdit(this);
  res->setReadOnly(true);
  place(res, kResonance, 306, 166, 50, 12);
  label(kUnitResonance, QStringLiteral("(Hz)"), 358, 168, 24);
  m_editThreshold = new CFuncRWEdit(this);
  place(m_editThreshold, kThreshold, 306, 182, 50, 12);
  auto* tspin = new CTenthsSpin(this);
  place(tspin, kThresholdSpin, 358, 182, 30, 12);
  // 1 to 1000 tenths is 0.1 to 100.0, the same limits that OnInitDialog gives the threshold edit.
  tspin->setRange(1, 1000);
  // The spin counts tenths of a percent and shows the edit's value, "5.0"
  // in both; only the edit's write reaches the drive.
  QObject::connect(tspin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int pos) {
    if (m_editThreshold) m_editThreshold->setText(QString::asprintf("%.1f", pos * 0.1));
  });
  label(10018, Text(54502), 218, 184, 86);
  label(kUnitThreshold, QString(), 390, 184, 18);
  // The notch table: a column as wide as its title.
  label(1604, Text(10168), 264, 200, 64);
  label(1603, Text(10169), 330, 200, 48);
  label(1615, Text(10170), 380, 200, 48);
  const int notch[4][4] = {{1607, kN1Freq, kN1Width, kN1Depth},
                           {1609, kN2Freq, kN2Width, kN2Depth},
                           {1608, kN3Freq, kN3Width, kN3Depth},
                           {10007, kN4Freq, kN4Width, kN4Depth}};
  for (int i = 0; i < 4; ++i) {
    const int y = 214 + i * 18;
    label(notch[i][0], Text(10164 + i), 218, y + 2, 44);
    const int columns[3] = {264, 330, 380};
    // Starts at 1 because column 0 of the notch table is the caption's id; the x positions are
    // therefore taken at c - 1.
    for (int c = 1; c < 4; ++c) place(new CEditAdjust(this), notch[i][c], columns[c - 1], y, c == 1 ? 56 : 44, 12);
  }
  auto* delay = new CDelayButton(Text(10142), this);
  place(delay, kDelayRead, 250, 290, 50, 14);
  button(kWrite, 10141, 340, 290);
  // Motion monitor.
  monitorView_ = {kMonitorGroup, kMonitorStart, kMonitorLabel, kMonitorCount, kMonitorList};
  place(new QGroupBox(Text(5017), this), kMonitorGroup, 15, 331, 417, 147);
  m_btnMonitor = button(kMonitorStart, 418, 24, 345);
  label(kMonitorLabel, Text(10171), 90, 347, 50);
  m_editMonitorCount = new QLineEdit(this);
  place(m_editMonitorCount, kMonitorCount, 145, 345, 40, 12);
  m_monitorList = new QTreeWidget(this);
  m_monitorList->setRootIsDecorated(false);
  place(m_monitorList, kMonitorList, 24, 364, 399, 108);
  SetDialogUnitSize(440, 491);
}

BOOL CAdjustmentDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Takes direct children only, so widgets inside a composite control are not given the font here.
  for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setFont(usability::DialogFont());
  HideCtrlNotUsed();
  if (auto* unit = qobject_cast<QLabel*>(Item(kUnitThreshold))) unit->setText(QStringLiteral("%"));
  m_bar->m_nLower = 0;
  m_bar->m_nUpper = 31;
  m_bar->m_nCurrent = 0;
  for (int id : {kResonance, kInertiaEst, kGravityEst, kForwardEst, kReverseEst}) SetDisplay(id, 0);
  m_comboTuneMode->addItems({Text(54503), Text(54504), Text(54505), Text(54506), Text(54507)});
  for (int t = 10092; t <= 10096; ++t) m_comboFilterMode->addItem(Text(t));
  for (int t = 10097; t <= 10100; ++t) m_comboInertiaMode->addItem(Text(t));
  for (CComBoxAdjust* c : {m_comboTuneMode, m_comboFilterMode, m_comboInertiaMode}) c->setCurrentIndex(0);
  m_monitorList->setHeaderLabels({Text(10101), Text(10102), Text(10103), Text(10104), Text(10105)});
  const int widths[] = {80, 120, 120, 130, 120};
  for (int c = 0; c < 5; ++c) m_monitorList->setColumnWidth(c, widths[c]);
  // The upper limits follow from the lists filled above: five entries allow 0 to 4, four entries 0
  // to 3. Adding an entry means raising its limit too.
  m_comboTuneMode->SetKeyInfo("JOG_33", kTuneMode, 0, 4);
  m_comboFilterMode->SetKeyInfo("JOG_35", kFilterMode, 0, 4);
  m_comboInertiaMode->SetKeyInfo("JOG_36", kInertiaMode, 0, 3);
  // Emptied first, so that a second initialisation does not list the edits twice.
  m_edits.clear();
  for (const Binding& b : kEditBindings) {
    if (CEditAdjust* e = Edit(b.id)) {
      e->SetKeyInfo(b.key, b.id, b.lower, b.upper);
      m_edits.push_back(e);
    }
  }
  m_editThreshold->m_pSpin = qobject_cast<QSpinBox*>(Item(kThresholdSpin));
  m_editThreshold->SetKeyInfo("JOG_59", 0.1, 100.0, 10.0);
  m_editMonitorCount->setText("1");
  // The controls need their keys and limits by now, since this reads through them.
  FirstReadFunPara();
  timers_.SetTimer(kRefreshTimer, timings_.refreshMs);
  if (auto* b = dynamic_cast<CZelkButton*>(Item(kViewPara))) b->SetBlueStyle();
  if (auto* b = dynamic_cast<CZelkButton*>(Item(kViewMonitor))) b->SetBlueStyle();
  // Uses a step of 1 where a click uses 2. From equal sizes the first step leaves one button 1
  // pixel in and the other 1 pixel out, and a step of 2 then swaps the two states exactly.
  BtnClickViewPara(0, 1);
  // Deletes the dialog of an earlier initialisation; null is fine for delete.
  delete waiting_;
  waiting_ = new CWaitingDlg(this);
  waiting_->Create();
  waiting_->hide();
  InitStruSuccFunc();
  return TRUE;
}

// Tells the monitor worker to end but does not wait for it; the destructor does the joining.
void CAdjustmentDlg::OnDestroy() {
  timers_.KillTimer(kRefreshTimer);
  if (m_nSelfAdaptType != 0) StopSelfAdapt(true);
  s_bReadFourPara = false;
  CDialog::OnDestroy();
}

void CAdjustmentDlg::SetPrtcSvr(CDataSrvBase* srv) { srv_ = srv; }

// Returns 0 when connected and -1 otherwise. The box appears only if a service has been set, so a
// page without one fails silently.
int CAdjustmentDlg::CheckRunState() {
  if (srv_ && srv_->GetConnectState()) return 0;
  if (srv_) Box(kTextNotConnected);
  return -1;
}

void CAdjustmentDlg::RectChange(int flag, int delta) {
  QWidget* para = Item(kViewPara);
  QWidget* monitor = Item(kViewMonitor);
  if (!para || !monitor) return;
  // The shown view's button shrinks by delta at its left, top and right
  // edges, the other grows by as much; the bottoms stay.
  const auto change = [](QWidget* w, int d) {
    QRect r = w->geometry();
    r.setLeft(r.left() + d);
    r.setTop(r.top() + d);
    r.setRight(r.right() - d);
    w->setGeometry(r);
  };
  // View 0 is the parameter view, view 1 the monitor. The button of the view being shown gets the
  // positive step and shrinks.
  change(para, flag == 0 ? delta : -delta);
  change(monitor, flag == 0 ? -delta : delta);
}

void CAdjustmentDlg::BtnClickViewPara(int view) { BtnClickViewPara(view, 2); }

void CAdjustmentDlg::BtnClickViewPara(int view, int delta) {
  // The button of the shown view is disabled, leaving the other one as the way to switch.
  if (QWidget* b = Item(kViewPara)) b->setEnabled(view == 1);
  if (QWidget* b = Item(kViewMonitor)) b->setEnabled(view == 0);
  // Only a change of view moves the buttons: the shown view's is always the smaller.
  if (view != shownView_) {
    RectChange(view, delta);
    shownView_ = view;
  }
  // The rigidity group is in neither list and stays visible in both views. The controls hidden by
  // HideCtrlNotUsed are left out too, so switching views does not bring them back.
  for (int id : paraView_)
    if (QWidget* w = Item(id)) w->setVisible(view == 0);
  for (int id : monitorView_)
    if (QWidget* w = Item(id)) w->setVisible(view == 1);
  // The shown view sits below the view buttons.
  const std::vector<int>& ids = view == 0 ? paraView_ : monitorView_;
  QWidget* first = Item(ids.front());
  QWidget* anchor = Item(kViewPara);
  if (first && anchor) {
    // The whole view moves by one offset, taken from its first id, so that id has to be the group
    // box. Its x does not change, and its top ends up 8 pixels below the view button's bottom
    // line.
    const QPoint delta = QPoint(first->x(), anchor->geometry().bottom() + 8) - first->pos();
    for (int id : ids)
      if (QWidget* w = Item(id)) w->move(w->pos() + delta);
  }
}

// ---- reading and writing ------------------------------------------------------------------------

bool CAdjustmentDlg::ReadEdit(int id) {
  CEditAdjust* e = Edit(id);
  if (!e || !e->ReadValue()) return false;
  // The bar is updated by a posted message, whose handler takes the value from the edit's text.
  if (id == kRigidity) PostMessage(HWND(this), WM_SET_PROGRESS_POS, 0, 0);
  return true;
}

bool CAdjustmentDlg::WriteEdit(int id) {
  CEditAdjust* e = Edit(id);
  if (!e || !e->WriteValue()) return false;
  if (id == kRigidity) PostMessage(HWND(this), WM_SET_PROGRESS_POS, 0, 0);
  return true;
}

int CAdjustmentDlg::GxsdRead() {
  if (!m_comboTuneMode->ReadValue()) {
    Box(10123);
    return 0;
  }
  return 1;
}

int CAdjustmentDlg::GxsdDjRead() {
  if (!ReadEdit(kRigidity)) {
    Box(10125);
    return 0;
  }
  return 1;
}

void CAdjustmentDlg::OnBntGxsdWrite() {
  // If the mode is refused, the rigidity is not written, so one failure gives one box.
  if (!m_comboTuneMode->WriteValue()) {
    Box(10124);
    return;
  }
  if (!WriteEdit(kRigidity)) Box(10126);
}

void CAdjustmentDlg::OnBntGxsdDjRead() { GxsdDjRead(); }

void CAdjustmentDlg::OnBntGxsdDjWrite() {
  if (!WriteEdit(kRigidity)) Box(10126);
}

void CAdjustmentDlg::HideCtrlNotUsed() {
  for (int id : {kGxsdDjWrite, kGxsdDjRead, kRigidityUpLabel, kRigidityUpPicture})
    if (QWidget* w = Item(id)) w->hide();
}

// Reads in order and stops at the first failure, so the user sees one box and not five. The comma
// expressions show the box and return 0.
int CAdjustmentDlg::FzgsRead() {
  if (!m_comboInertiaMode->ReadValue()) return Box(10119), 0;
  if (!ReadEdit(kInertia)) return Box(10120), 0;
  if (!ReadEdit(kGravity)) return Box(54508), 0;
  if (!ReadEdit(kForwardFriction)) return Box(54509), 0;
  if (!ReadEdit(kReverseFriction)) return Box(54510), 0;
  return 1;
}

void CAdjustmentDlg::OnBntFzgsWrite() {
  if (!WriteEdit(kInertia)) return Box(10121);
  if (!WriteEdit(kGravity)) return Box(54511);
  if (!WriteEdit(kForwardFriction)) return Box(54512);
  if (!WriteEdit(kReverseFriction)) return Box(54513);
  // The mode goes last and is written only after the drive has taken all four values.
  if (!m_comboInertiaMode->WriteValue()) Box(10122);
}

// Returns 1 when everything was read; OnMessage turns that into 0 for WM_DELAY_READ.
int CAdjustmentDlg::OnBntDelayRead() {
  if (!m_comboFilterMode->ReadValue()) return Box(10127), 0;
  struct Step {
    int id;
    int text;  // what a failed read says
  };
  const Step steps[] = {
      {kN1Width, 10128}, {kN1Freq, 10257}, {kN1Depth, 10258}, {kN2Width, 10129}, {kN2Freq, 10259}, {kN2Depth, 10260},
      {kN3Width, 54514}, {kN3Freq, 54515}, {kN3Depth, 54516}, {kN4Width, 54517}, {kN4Freq, 54518}, {kN4Depth, 54519},
  };
  for (const Step& s : steps) {
    if (!ReadEdit(s.id)) return Box(s.text), 0;
  }
  return 1;
}

void CAdjustmentDlg::OnBntWrite() {
  // Here the mode goes first, unlike in OnBntFzgsWrite, and the notch values are not written if it
  // fails.
  if (!m_comboFilterMode->WriteValue()) return Box(10127);
  struct Step {
    int id;
    int text;  // what a failed write says
  };
  const Step steps[] = {
      {kN1Freq, 10131}, {kN1Width, 10130}, {kN1Depth, 10132}, {kN2Freq, 10134}, {kN2Width, 10133}, {kN2Depth, 10135},
      {kN3Freq, 54520}, {kN3Width, 54521}, {kN3Depth, 54522}, {kN4Freq, 54523}, {kN4Width, 54524}, {kN4Depth, 54525},
  };
  // Stops at the first failure. Values written before it stay in the drive; nothing is rolled
  // back.
  for (const Step& s : steps) {
    if (!WriteEdit(s.id)) return Box(s.text);
  }
}

int CAdjustmentDlg::FirstReadFunPara() {
  // The first group that fails ends the chain, so a drive that does not answer gives one box
  // instead of one per group. A failed threshold read shows none from here.
  if (!GxsdDjRead() || !GxsdRead() || !FzgsRead() || !OnBntDelayRead()) return 0;
  return m_editThreshold->ReadValue() ? 1 : 0;
}

// ---- timers ---------------------------------------------------------------------------------------

int CAdjustmentDlg::TimerReadGSZ() {
  // Keys and display ids match by position. A failed read ends the round without a box, since this
  // runs from a timer; values shown before the failure stay.
  const char* keys[] = {"JOG_54", "JOG_44", "JOG_45", "JOG_46"};
  const int ids[] = {kInertiaEst, kGravityEst, kForwardEst, kReverseEst};
  for (int i = 0; i < 4; ++i) {
    int v = 0;
    if (Read(keys[i], &v) != 0) return 0;
    SetDisplay(ids[i], v);
  }
  return 1;
}

int CAdjustmentDlg::TimerReadGZPV() {
  int v = 0;
  if (Read("JOG_53", &v) != 0) return 0;
  SetDisplay(kResonance, v);
  return 1;
}

// Shows each value as soon as it is read and gives up at the first failure, so a notch may be
// updated in part. It replaces whatever text the three edits hold.
int CAdjustmentDlg::TimerReadNotch(int freq, int width, int depth, const char* kf, const char* kw, const char* kd) {
  const int ids[] = {freq, width, depth};
  const char* keys[] = {kf, kw, kd};
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    if (Read(keys[i], &v) != 0) return 0;
    SetDisplay(ids[i], v);
  }
  return 1;
}

// What is refreshed depends on the modes selected in the combos. Inertia modes 1 to 3 show the
// load estimates. Filter mode 1 shows notch 3, mode 2 the resonance and notches 3 and 4, mode 3
// the resonance alone; modes 0 and 4 read nothing. A failed read skips the rest of the round.
void CAdjustmentDlg::NormalTimerFleash() {
  const int m = m_comboInertiaMode->currentIndex();
  if (m >= 1 && m <= 3 && !TimerReadGSZ()) return;
  const int f = m_comboFilterMode->currentIndex();
  auto notch3 = [this] { return TimerReadNotch(kN3Freq, kN3Width, kN3Depth, "JOG_47", "JOG_48", "JOG_49"); };
  auto notch4 = [this] { return TimerReadNotch(kN4Freq, kN4Width, kN4Depth, "JOG_50", "JOG_51", "JOG_52"); };
  if (f == 1) {
    notch3();
  } else if (f == 2) {
    if (TimerReadGZPV() && notch3()) notch4();
  } else if (f == 3) {
    TimerReadGZPV();
  }
}

void CAdjustmentDlg::StartReadAdFuncCode() { timers_.SetTimer(kRefreshTimer, timings_.refreshMs); }
void CAdjustmentDlg::StopReadAdFuncCode() { timers_.KillTimer(kRefreshTimer); }

void CAdjustmentDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kRefreshTimer:
      // During self-adaptation the estimates and the resonance are read whatever the combos say.
      if (m_nSelfAdaptType != 0) {
        TimerReadGSZ();
        TimerReadGZPV();
      } else {
        NormalTimerFleash();
      }
      break;
    case kJudgeTimer:
      // The type is checked again because a tick may still come in after the adaptation was
      // stopped.
      if (m_nSelfAdaptType != 0) JudgeSelfAdapt();
      break;
    case kAdaptDisplayTimer:
      if (m_nSelfAdaptType != 0) {
        TimerReadNotch(kN3Freq, kN3Width, kN3Depth, "JOG_47", "JOG_48", "JOG_49");
        m_comboInertiaMode->ReadValue();
        m_comboFilterMode->ReadValue();
      }
      break;
    case kRigidityTimer:
      if (m_nSelfAdaptType != 0) {
        int v = 0;
        if (Read("JOG_34", &v) == 0) {
          // The edit carries the spin along; the bar needs the message posted below.
          SetDisplay(kRigidity, v);
          PostMessage(HWND(this), WM_SET_PROGRESS_POS, 0, 0);
        }
      }
      break;
    default: break;
  }
}

// ---- self-adaptation ---------------------------------------------------------------------------------

void CAdjustmentDlg::InitStruSuccFunc() {
  // Filled once and kept, because the result dialog works with a pointer to this vector.
  if (!records_.empty()) return;
  for (const char* k : kResultKeys) records_.push_back(StruSuccFunc{k, 0, 0, 0, false});
}

void CAdjustmentDlg::SetSelfAdaptCtrlState(int enable) {
  for (int id : std::initializer_list<int>{1589, kTuneMode, 1591, kRigidity, kRigiditySpin, kGxsdRead, kGxsdWrite})
    if (QWidget* w = Item(id)) w->setEnabled(enable != 0);
}

// Writes the self-adaptation switch; values other than 0 and 1 are refused unsent. Returns 1 on
// success, although the key map reports success as 0.
int CAdjustmentDlg::Write2F33(int value) {
  if (value != 0 && value != 1) return 0;
  if (CUsabilityKeyMap::Instance()->WriteFunCodeByKey(TuningDevice(), "JOG_58", value) != 0) {
    UsabilityLog()->Write("CAdjustmentDlg::Write2F33() if ret!=0  H2F33写 %d 失败", value);
    return 0;
  }
  return 1;
}

// Starts the self-adaptation with 1 and ends it with 0; Write2F33 takes no other value. A start
// locks the rigidity group, shows the waiting window, reads the old values on the worker and
// starts three timers before the drive is told.
void CAdjustmentDlg::SetSelfAdapt(int type) {
  m_nSelfAdaptType = type;
  SetSelfAdaptCtrlState(type == 0 ? 1 : 0);
  if (type != 0) {
    if (waiting_) waiting_->show();
    // A reader left from an earlier run must be finished before the flags are reset, since it
    // writes to the same records.
    succFunc_->Join(timings_.joinMs);
    for (StruSuccFunc& r : records_) r.oldRead = false;
    succFunc_->Start([this] { ReadSuccFunc(); });
    timers_.SetTimer(kAdaptDisplayTimer, timings_.adaptDisplayMs);
    timers_.SetTimer(kRigidityTimer, timings_.rigidityMs);
    timers_.SetTimer(kJudgeTimer, timings_.judgeMs);
  } else {
    if (waiting_) waiting_->hide();
    for (UINT_PTR t : {kAdaptDisplayTimer, kRigidityTimer, kJudgeTimer}) timers_.KillTimer(t);
  }
  Sleep(timings_.settleMs);
  // The old values are read before the drive may change them: the result
  // lists what the self-adaptation changed against them.
  if (type != 0) succFunc_->Join(timings_.joinMs);
  Write2F33(type);
}

// Does what SetSelfAdapt(0) does, but can skip the settle time when the page is closing, and tries
// the write a second time if the first fails. The type is cleared first, so timer ticks from here
// on do nothing.
void CAdjustmentDlg::StopSelfAdapt(bool immediate) {
  m_nSelfAdaptType = 0;
  SetSelfAdaptCtrlState(1);
  if (waiting_) waiting_->hide();
  for (UINT_PTR t : {kAdaptDisplayTimer, kRigidityTimer, kJudgeTimer}) timers_.KillTimer(t);
  if (!immediate) Sleep(timings_.settleMs);
  if (!Write2F33(0)) Write2F33(0);  // once more at once
}

void CAdjustmentDlg::ReadSuccFunc() {
  // Runs on its worker: only the records are touched, and the page reads them
  // only after joining it.
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  const QString device = TuningDevice();
  int failures = 0;
  for (StruSuccFunc& r : records_) {
    bool read = false;
    for (int i = 0; i < kRecordAttempts && !read; ++i) {
      int v = 0;
      if (keys->ReadFunCodeByKey(device, r.key, &v) == 0) {
        r.oldValue = v;
        // oldRead stays false for a record that could not be read, which marks its old value as
        // not valid.
        r.oldRead = read = true;
        failures = 0;
      } else {
        ++failures;
      }
    }
    // One unreadable record uses 5 attempts, and 5 is not above the limit, so reading goes on. If
    // the next one fails as well, the count is 10 and the worker gives up. A successful read sets
    // the count back to 0.
    if (!read && failures > kFailureTotalLimit) return;
    Sleep(timings_.recordPauseMs);
  }
}

void CAdjustmentDlg::JudgeSelfAdapt() {
  int v = 0;
  // A failed read is only logged: the timer is still running and asks again at its next tick.
  if (Read("JOG_62", &v) != 0) {
    UsabilityLog()->Write("Read H2F-05 failed!");
    return;
  }
  UsabilityLog()->Write("Read H2F-05 Success! Orig= %d, 0= %d, 3= %d, 4= %d, 5= %d, 6= %d, 7= %d", v, v & 1,
                        (v >> 3) & 1, (v >> 4) & 1, (v >> 5) & 1, (v >> 6) & 1, (v >> 7) & 1);
  // Neither bit is set while the drive is still working, so the next tick looks again.
  if (!(v & kAdaptDone) && !(v & kAdaptFailed)) return;
  StopSelfAdapt(false);
  // Failure is tested first, so it wins if both bits are set. Bit 0 is passed on to choose the
  // message.
  if (v & kAdaptFailed) {
    WhySelfAdaptFail(v & 1);
    return;
  }
  succFunc_->Join(timings_.joinMs);  // the old values are complete
  // Packs bits 3, 4 and 5 into a code from 0 to 7. For v = 104, which is 64 + 32 + 8, bits 3 and 5
  // are set and the code is 1 + 4 = 5.
  const int code = ((v >> 3) & 1) + 2 * ((v >> 4) & 1) + 4 * ((v >> 5) & 1);
  // Only one result window exists at a time. It is given the address of records_, so it must be
  // deleted before they are, as the destructor does.
  delete result_;
  result_ = new CSelfAdaptSuccessDlg(code, &records_, this);
  result_->SetPassPauseMs(timings_.passPauseMs);
  result_->Create();
  result_->show();
}

// Returns 0 only if the second status could not be read; that case is logged and shows no box.
int CAdjustmentDlg::WhySelfAdaptFail(int flag) {
  if (flag == 1) {
    Box(54526);
    return 1;
  }
  int v = 0;
  const int ret = Read("JOG_22", &v);
  if (ret != 0) {
    UsabilityLog()->Write("CAdjustmentDlg::OnTimer 4 ret1:%d,GetHeartBeat:%d", ret,
                          CUsabilityKeyMap::Instance()->m_nHeartBeat.load());
    return 0;
  }
  // Looks at the value from bit 14 up: 32768 to 49151 gives 2, and then no box is shown.
  if ((v >> 14) == 2) return 1;
  Box(54527);
  return 1;
}

bool CAdjustmentDlg::WorkersIdle() const { return !monitor_->IsRunning() && !succFunc_->IsRunning(); }

// ---- motion monitor -----------------------------------------------------------------------------------

void CAdjustmentDlg::StopMonitorData() {
  s_bReadFourPara = false;
  UsabilityLog()->Write("CAdjustmentDlg::StopMonitorData()  s_bReadFourPara:%d", 0);
}

// Toggles the monitor. m_IsMonitorStarBtnState is true while the button offers a start, that is,
// while no monitor runs. The checks come before any control is changed, so a refused start leaves
// the page as it was.
void CAdjustmentDlg::MonitorStar() {
  UsabilityLog()->Write(" CAdjustmentDlg::OnBntMonitorStar() m_IsMonitorStarBtnState:%d",
                        m_IsMonitorStarBtnState ? 1 : 0);
  if (m_IsMonitorStarBtnState) {
    bool ok = false;
    m_runNum = m_editMonitorCount->text().trimmed().toInt(&ok);
    if (!ok || m_runNum <= 0) {
      Box(kTextCountRefused);
      return;
    }
    int direction = 0;
    int way = 0;
    if (Read("JOG_1", &direction) != 0 || Read("JOG_2", &way) != 0) {
      Box(kTextRunUnreadable);
      return;
    }
    // Both values must be nonzero. The worker tests the same pair in each round and asks the page
    // to stop when one of them becomes 0.
    if (direction == 0 || way == 0) {
      Box(kTextNoContinuousRun);
      return;
    }
    m_monitorList->clear();
    m_editMonitorCount->setEnabled(false);
    m_btnMonitor->setText(Text(kTextMonitorStop));
    m_IsMonitorStarBtnState = false;
    // The last worker has to be gone before the flag is set again, or its loop would see the flag
    // true and carry on beside the new one.
    monitor_->Join(timings_.joinMs);
    s_bReadFourPara = true;
    monitor_->Start([this] { ReadFourParameter(); });
  } else {
    m_editMonitorCount->setEnabled(true);
    m_btnMonitor->setText(Text(kTextMonitorStart));
    m_IsMonitorStarBtnState = true;
    // Does not wait for the worker, which sees the flag at its next round; the next start or the
    // destructor joins it.
    s_bReadFourPara = false;
  }
}

// Runs on the monitor worker and does not touch the controls; rows, errors and the stop request go
// to the page as posted messages. A row is sent when the count in JOG_3 has changed and all four
// values could be read.
void CAdjustmentDlg::ReadFourParameter() {
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  const QString device = TuningDevice();
  const HWND page(this);
  const unsigned periodMs = timings_.monitorMs;
  int idle = 0;
  int failures = 0;
  int last = 0;
  UsabilityLog()->Write("static BOOL WINAPI READFOURPARAMTER() start! ");
  while (s_bReadFourPara) {
    Sleep(periodMs);
    // Counts rounds in a row with a heartbeat of 1 or an unreadable run state; the loop ends after
    // the 101st.
    if (idle > kMaxIdle) break;
    if (keys->m_nHeartBeat.load() == 1) {
      ++idle;
      continue;
    }
    int direction = 0;
    int way = 0;
    if (keys->ReadFunCodeByKey(device, "JOG_1", &direction) != 0 ||
        keys->ReadFunCodeByKey(device, "JOG_2", &way) != 0) {
      ++idle;
      continue;
    }
    if (direction == 0 || way == 0) {
      PostMessage(page, WM_MONITOR_STOP, 0, 0);
      break;
    }
    int current = 0;
    keys->ReadFunCodeByKey(device, "JOG_3", &current);
    // An unchanged count means no new run to report. last starts at 0, so a count of 0 at the
    // beginning gives no row.
    if (current == last) {
      idle = 0;
      continue;
    }
    int v[4] = {0, 0, 0, 0};
    const char* names[] = {"JOG_4", "JOG_5", "JOG_6", "JOG_7"};
    bool all = true;
    // The read stands before "&& all", so all four are tried even after one has failed.
    for (int i = 0; i < 4; ++i) all = keys->ReadFunCodeByKey(device, names[i], &v[i]) == 0 && all;
    if (all) {
      // Bit 0 of the second parameter marks an error, so the count is shifted up by one: 7 is sent
      // as 14 and comes back with info >> 1.
      PostMessage(page, WM_SHOW_FOUR_DATA, PackFourData(v[0], v[1], v[2], v[3]), static_cast<LPARAM>(current) << 1);
      failures = 0;
      // Set only once a row has been sent, so a count whose values could not be read is tried
      // again in the next round.
      last = current;
      idle = 0;
    } else if (++failures >= kMaxFailures) {
      PostMessage(page, WM_SHOW_FOUR_DATA, 0, 1);
      return;
    }
  }
  UsabilityLog()->Write("READFOURPARAMTER() out while  s_bReadFourPara:%d, uiMaxCount:%u",
                        s_bReadFourPara.load() ? 1 : 0, static_cast<unsigned>(idle));
}

void CAdjustmentDlg::OnShowFourData(WPARAM data, LPARAM info) {
  if (info & 1) {
    CMessageBoxService::Instance()->Show(this, Text(kTextMonitorFailed), Text(kTextMonitorFailedCaption), MB_OK,
                                         kTextMonitorFailed);
    return;
  }
  if (m_IsMonitorStarBtnState) return;  // a row of a monitor that was stopped meanwhile
  const int n = m_monitorList->topLevelItemCount();
  auto* item = new QTreeWidgetItem;
  item->setText(0, QString::number(n + 1));
  // The four values are packed 16 bits each, lowest first, so WPARAM has to be 64 bits wide. The
  // first three are shown unsigned and the last one signed: 0xFFFF gives 65535 in column 2 but -1
  // in column 4.
  item->setText(1, QString::number(static_cast<int>(data & 0xFFFF)));
  item->setText(2, QString::number(static_cast<int>((data >> 16) & 0xFFFF)));
  item->setText(3, QString::number(static_cast<int>((data >> 32) & 0xFFFF)));
  item->setText(4, QString::number(static_cast<std::int16_t>((data >> 48) & 0xFFFF)));
  m_monitorList->addTopLevelItem(item);
  m_monitorList->scrollToItem(item);
  UsabilityLog()->Write("CAdjustmentDlg::OnShowFourData success and Stop! fourdata->runNum:%d",
                        static_cast<int>(info >> 1));
  // n was taken before the new row was added. For 3 runs the third row finds n = 2, which reaches
  // 3 - 1, and the toggle stops the monitor.
  if (n >= m_runNum - 1) MonitorStar();
}

// ---- messages ------------------------------------------------------------------------------------------

LRESULT CAdjustmentDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kMonitorStart: MonitorStar(); break;
        case kGxsdRead:
          // The rigidity is read only if the mode could be read.
          if (GxsdRead()) GxsdDjRead();
          break;
        case kGxsdWrite: OnBntGxsdWrite(); break;
        case kGxsdDjRead: OnBntGxsdDjRead(); break;
        case kGxsdDjWrite: OnBntGxsdDjWrite(); break;
        case kFzgsRead: FzgsRead(); break;
        case kFzgsWrite: OnBntFzgsWrite(); break;
        case kWrite: OnBntWrite(); break;
        case kViewPara: BtnClickViewPara(0); break;
        case kViewMonitor: BtnClickViewPara(1); break;
        default: break;
      }
      return 0;
    case WM_ZELK_BUTTON_UP: return 0;  // the command of the click ran already
    case WM_DELAY_READ: return OnBntDelayRead() ? 0 : 1;
    case WM_SET_PROGRESS_POS:
      // toInt gives 0 for text that is not a number, so the bar then goes to 0.
      m_bar->m_nCurrent = m_editRigidity->text().toInt();
      m_bar->update();
      return 0;
    case WM_SHOW_FOUR_DATA: OnShowFourData(wParam, lParam); return 0;
    case WM_MONITOR_STOP:
      // The check is needed because MonitorStar toggles: a stop request that arrives after the
      // user has stopped the monitor would otherwise start a new one.
      if (!m_IsMonitorStarBtnState) MonitorStar();
      return 0;
    case WM_CLOSE:
      timers_.KillTimer(kRefreshTimer);
      // The page does not close while a monitor runs; the user has to stop it first.
      if (!m_IsMonitorStarBtnState) {
        Box(kTextMonitorRunning);
        return 0;
      }
      DestroyWindow();
      return 0;
    default: return CDialog::OnMessage(msg, wParam, lParam);
  }
}
