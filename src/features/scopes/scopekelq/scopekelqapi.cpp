/*
 * Specialises the TQ210 oscilloscope window for a rack of modules on one bus, where each capture
 * is triggered and goes to the single module picked in a selector. Creating the window reads the
 * process-wide device mode and hands over the shared trigger memory, so the simulator has to be
 * enabled before that. Binding a device then picks one module's description to fill the channel
 * lists for the whole rack. When a capture starts, the selector's index is turned into an
 * addressing object for that module, and the selector is disabled while it runs.
 */
#include "scopekelq/scopekelqapi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <atomic>

#include "paramcatalog/funcodeinterface.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"

namespace {

// Starts as true and is cleared by EnableSimulator; nothing here sets it back, so the switch holds
// for windows created afterwards.
std::atomic<bool> g_deviceMode{true};

TQ210_BUILD KelqBuild() {
  TQ210_BUILD b;
  b.continuous = false;
  b.moduleVariables = true;
  b.minVariables = 0;
  b.firstVariable = 0;
  // Id 0 stands for a channel without a variable: with 11, 14, 0 and 0 selected, two channels
  // count as active.
  b.inactiveId = 0;
  return b;
}

// A module's description offers at least this many variables to be chosen.
constexpr int kEnoughVariables = 2;
constexpr int kLabelHeight = 13;
constexpr const char* kLabelFace = "宋体";
constexpr int kMaxWidth = 750;

// Counts the channels whose moduleOscFlag is set, so flags 1, 0, 1 give 2. A null description
// counts as 0, which lets BindDevice pass over a module that has none.
int ModuleVariables(const tagOscParInfo* info) {
  int n = 0;
  if (!info) return 0;
  for (const tagChannelPar& c : info->channels) n += c.moduleOscFlag != 0 ? 1 : 0;
  return n;
}

}  // namespace

bool ScopeKelqDeviceMode() { return g_deviceMode.load(); }

// One memory for all windows of the process, built on first use. It is static because the windows
// are given its address.
FAM_TRIG_MEMORY& ScopeKelqTrigMemory() {
  static FAM_TRIG_MEMORY memory;
  return memory;
}

// ---- the window ---------------------------------------------------------------------------------

CScopeKelqWnd::CScopeKelqWnd(QWidget* parent, FAM_TRIG_MEMORY* memory, const TQ210_TIMINGS& timings)
    : CScopeTQ210Wnd(parent, KelqBuild(), memory, timings) {}

bool CScopeKelqWnd::BindDevice(const SCOPE_DEVICE& device) {
  device_ = device;
  if (!device.dataSrv || device.dataFolder.isEmpty() || device.modules.empty()) return false;
  CFunCodeInterface* first = device.modules.front().funCodes;
  // The application codes come from the first module even when a later one supplies the lists, so
  // a first module without them refuses the whole device.
  if (!first || !(appCodes_ = first->GetOscAppFunCodePtr())) return false;
  Upload().SetAppCodes(appCodes_);
  const tagOscParInfo* chosen = nullptr;
  // Stops at the first module with enough variables: counts of 0, 1 and 5 choose index 2. If none
  // has enough, the last module's description stays chosen, and descriptionModule_ names it.
  for (std::size_t i = 0; i < device.modules.size(); ++i) {
    CFunCodeInterface* set = device.modules[i].funCodes;
    chosen = set ? set->GetOscParInfoPtr() : nullptr;
    descriptionModule_ = static_cast<int>(i);
    if (ModuleVariables(chosen) >= kEnoughVariables) break;
  }
  if (!chosen) return false;
  return BuildLists(*chosen);
}

CTq210ChnDlg* CScopeKelqWnd::MakeChannelPanel() { return new CKelqChnDlg(this); }

std::shared_ptr<IOscAddressing> CScopeKelqWnd::MakeCaptureDrive() {
  auto* panel = static_cast<CKelqChnDlg*>(Channels());
  // The combo index doubles as the index into device_.modules, because FillModuleCombo adds the
  // names in that order; sorting or filtering the combo would address the wrong module. With
  // nothing selected it is -1, which ends in the warning and a null drive.
  const int index = panel ? panel->ModuleCombo()->currentIndex() : -1;
  if (index < 0 || index >= static_cast<int>(device_.modules.size())) {
    ShowOscMessageLan(kTextNoModule, OSC_MSG_WARNING);
    return nullptr;
  }
  // The capture keeps this module to its end (the selector is locked meanwhile).
  return std::make_shared<CModuleAddressing>(device_.dataSrv, device_.modules[static_cast<std::size_t>(index)].id);
}

// ---- the panel ----------------------------------------------------------------------------------

CKelqChnDlg::CKelqChnDlg(CScopeKelqWnd* wnd) : CTq210ChnDlg(wnd) {}

void CKelqChnDlg::Init() {
  // SetTexts and LockSettings use the module controls without a null check, so they are created
  // ahead of the base Init.
  moduleBox_ = new QGroupBox(this);
  SetDlgCtrlID(moduleBox_, IDC_MODULE_BOX);
  module_ = new QComboBox(this);
  SetDlgCtrlID(module_, IDC_MODULE);
  const QFont font = win::MakeFont(kLabelHeight, 100, QString::fromUtf8(kLabelFace));
  moduleLabel_ = new QLabel(this);
  SetDlgCtrlID(moduleLabel_, IDC_MODULE_LABEL);
  moduleLabel_->setFont(font);
  moduleHint_ = new QLabel(this);
  SetDlgCtrlID(moduleHint_, IDC_MODULE_HINT);
  moduleHint_->setFont(font);
  CTq210ChnDlg::Init();
  // Trigger sampling only: the continuous multiple is never shown.
  Static(IDC_STATIC_FIRST + 1)->hide();
  Static(IDC_STATIC_FIRST + 2)->hide();
  CoefEdit(1)->hide();
  FillModuleCombo();
}

void CKelqChnDlg::FillModuleCombo() {
  module_->clear();
  for (const SCOPE_MODULE& m : wnd_->Device().modules) module_->addItem(m.name);
  if (module_->count() > 0) module_->setCurrentIndex(0);
}

void CKelqChnDlg::LockSettings(int running) {
  CTq210ChnDlg::LockSettings(running);
  module_->setEnabled(running == 0);
}

int CKelqChnDlg::NameCurves() { return slots_.NameCurves(true); }

void CKelqChnDlg::SetTexts() {
  CTq210ChnDlg::SetTexts();
  Static(IDC_STATIC_FIRST + 2)
      ->setText(wnd_->Device().model == QLatin1String("250") ? QStringLiteral("*2ms") : QStringLiteral("ms"));
  moduleLabel_->setText(LanText(56600));
  moduleHint_->setText(LanText(56601));
}

// Scales margins and some widths by the panel width, capped at 750. A panel 1000 wide gives w =
// 750, k = 1, m = 8 and r = 726: the row box is 544 wide at x = 8, the period box 181 wide at 560,
// and the module box, also 181 wide, starts at 749. The cap thus spans the first two boxes, with
// the module box to their right.
void CKelqChnDlg::LayoutControls() {
  // A resize can arrive before the controls exist, and their pointers are used unchecked below.
  if (!created_) return;
  const int w = std::min(width(), kMaxWidth);
  const float k = static_cast<float>(w) / kMaxWidth;
  const int m = static_cast<int>(std::lround(8 * k));
  const int g = static_cast<int>(std::lround(4 * k));
  const int r = w - 3 * m;
  const int boxH = std::max(0, height() - 10);
  rowBox_->setGeometry(m, 5, r * 3 / 4, boxH);
  const int px = r * 3 / 4 + 2 * m;
  periodBox_->setGeometry(px, 5, r / 4, boxH);
  const int mx = r * 3 / 4 + 3 * m + r / 4;
  moduleBox_->setGeometry(mx, 5, r / 4, boxH);
  PlaceRows(m, r * 3 / 4);
  const int x = px + m;
  const int inner = std::max(0, r / 4 - 2 * m);
  Static(IDC_STATIC_FIRST)->setGeometry(x, 19, inner, 20);
  Static(IDC_STATIC_FIRST + 3)->setGeometry(x, 44, 45, 20);
  CoefEdit(2)->setGeometry(x + 45 + g, 40, static_cast<int>(60 * k), 20);
  Static(IDC_STATIC_FIRST + 4)
      ->setGeometry(x + 45 + 2 * g + static_cast<int>(60 * k), 44, static_cast<int>(55 * k), 20);
  Static(IDC_STATIC_FIRST + 5)->setGeometry(x, 69, 48, 20);
  SpanCombo()->setGeometry(x + 45 + g, 65, static_cast<int>(80 * k), 20);
  Static(IDC_STATIC_FIRST + 6)->setGeometry(x + 45 + 2 * g + static_cast<int>(80 * k), 69, 30, 20);
  const int mxi = mx + m;
  moduleLabel_->setGeometry(mxi, 19, inner, 20);
  moduleHint_->setGeometry(mxi, 49, inner, 20);
  module_->setGeometry(mxi, 79, inner, 20);
  update();
}

// ---- the facade ---------------------------------------------------------------------------------

void CScopeKelqAPI::EnableSimulator() { g_deviceMode = false; }

int CScopeKelqAPI::CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                                const TQ210_TIMINGS& timings) {
  // The lambda holds timings by reference, so it must not be kept and called after this method
  // returns.
  return facade_.Create(rect, parent, device, name, ScopeKelqDeviceMode(),
                        [&timings](QWidget* p) { return new CScopeKelqWnd(p, &ScopeKelqTrigMemory(), timings); });
}
