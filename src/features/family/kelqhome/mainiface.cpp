/*
 * Shows one tile per drive module of a device, keeps its values live and sends its commands. A
 * polling worker reads versions and monitor values into maps under valuesMutex_; the page's timer
 * copies them into the modules and has each tile redraw its texts. Plain commands are written
 * straight from the tile, while guarded ones run one at a time on a second worker, whose outcome
 * comes back as a posted message and releases the next in the queue. Each guarded write is noted
 * before it goes out, so that closing the page can set it back. Init() builds everything before it
 * starts the polling worker, which reads the module list without a lock.
 */
#include "kelqhome/mainiface.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>
#include <thread>

#include "linkhub/appbuf.h"
#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"

namespace kelq {

// COLORREF keeps red in the low byte, so 0x3399FF is red 255, green 153, blue 51, an orange. Any
// index outside 0 to 6 gives white, which is what the eighth different model gets.
COLORREF TitleColour(int index) {
  static const COLORREF colours[7] = {0x3399FF, 0xDCB700, 0x33FFAD, 0x64C8FF, 0xFFC864, 0x3399FF, 0x3399FF};
  return index >= 0 && index < 7 ? colours[index] : 0xFFFFFF;
}

// 26 px for each of the three fixed rows and each monitor, 22 px per button: four monitors and two
// buttons need 55 + 182 + 14 + 44 = 295.
int NeededHeight(int monitors, int buttons) { return 55 + 26 * (3 + monitors) + 14 + 22 * buttons; }

// Each tile is at least as high as the one to its left: needs of 300, 250 and 350 give 300, 300
// and 350 when the minimum is lower than these. No height is less than what its tile needs.
std::vector<int> TileHeights(const std::vector<int>& needed) {
  std::vector<int> h;
  int running = kMinTileHeight;
  for (int n : needed) {
    if (n + 0 > running) running = n;
    h.push_back(running);
  }
  return h;
}

// The two bytes form one big-endian number in tenths: 0 and 12 give V1.2, 1 and 4 give 260 tenths,
// V26.0.
QString VersionText(unsigned char byte6, unsigned char byte7) {
  return QStringLiteral("V") + QString::asprintf("%.1f", (byte6 * 256 + byte7) / 10.0);
}

// Numbers keys in the order they first turn up, so models A, B, A get 0, 1, 0. An unknown key is
// added, which makes the lookup change the list.
int CModelKeys::IndexOf(const QString& key) {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return static_cast<int>(i);
  keys_.push_back(key);
  return static_cast<int>(keys_.size()) - 1;
}

}  // namespace kelq

using namespace kelq;

namespace {

constexpr int kTextOffline = 113;
constexpr int kTextOnline = 116;
constexpr int kTextModel = 42430;  // 1153 is another page's text
constexpr int kTextVersion = 1215;
constexpr int kTextState = 1217;
constexpr int kTextWriteFailed = 1218;
constexpr int kTextNotReady = 5021;
constexpr int kTextFaulted = 5022;

QColor Colour(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Without autoFillBackground a child widget would not fill itself with the Window colour. The text
// colour goes into WindowText too, the role a label draws with and ValueColour() reads back.
void Paint(QWidget* w, COLORREF back, COLORREF text) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, Colour(back));
  p.setColor(QPalette::WindowText, Colour(text));
  p.setColor(QPalette::Text, Colour(text));
  w->setPalette(p);
}

QString FaceName() { return LanText(817); }

}  // namespace

// ---- button ------------------------------------------------------------------------------

CSkinBtnEx::CSkinBtnEx(QWidget* parent, int id, const QString& caption) : CZelkButton(parent, id, caption) {
  SetBlueStyle();
}

void CSkinBtnEx::mouseReleaseEvent(QMouseEvent* e) {
  // Worked out before the base class handles the release, because its clicked handlers may disable
  // or resize the button.
  const bool inside = rect().contains(e->position().toPoint()) && isEnabled() && e->button() == Qt::LeftButton;
  QPushButton::mouseReleaseEvent(e);
  if (inside) PostMessage(HWND(parentWidget()), WM_SKINBTN_CLICK, static_cast<WPARAM>(GetDlgCtrlID(this)), 0);
}

// ---- tile ---------------------------------------------------------------------------------

CDriveDlg::CDriveDlg(CMainIFaceDlg* owner, tagKelqModule* module, int colourIndex)
    : QWidget(owner), owner_(owner), module_(module), colourIndex_(colourIndex) {
  Paint(this, kTileColour, kLabelColour);
}

QLabel* CDriveDlg::MakeRow(const QString& text, bool label, COLORREF colour, int id) {
  auto* l = new QLabel(text, this);
  SetDlgCtrlID(l, id);
  l->setAlignment((label ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  l->setFont(win::MakeFont(18, 100, FaceName()));
  Paint(l, kTileColour, colour);
  return l;
}

// Makes the child widgets without placing them; LayoutChildren() does that. labels_ and values_
// run in parallel, with version, model and state in rows 0 to 2 and monitor k in row 3 + k, the
// offset RefreshValues() relies on.
void CDriveDlg::Build() {
  title_ = new QLabel(module_->name, this);
  SetDlgCtrlID(title_, 4001);
  title_->setAlignment(Qt::AlignCenter);
  title_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  title_->setFont(win::MakeFont(19, 100, FaceName()));
  Paint(title_, TitleColour(), kTitleTextColour);
  const QString fixed[3] = {LanText(kTextVersion), LanText(kTextModel) + QStringLiteral(":"), LanText(kTextState)};
  const QString values[3] = {QStringLiteral(" -- "),
                             module_->model.strModel,  // row 2: the module's model (KQ-I200), not its bus address
                             QStringLiteral(" -- ")};
  for (int i = 0; i < 3; ++i) {
    labels_.push_back(MakeRow(fixed[i], true, kLabelColour, 12298 + i));
    values_.push_back(MakeRow(values[i], false, kOnlineColour, 12338 + i));
  }
  for (std::size_t i = 0; i < module_->monitors.size(); ++i) {
    labels_.push_back(
        MakeRow(module_->monitors[i].GetFunCodeName() + QStringLiteral(":"), true, kLabelColour, 12318 + int(i)));
    values_.push_back(MakeRow(QStringLiteral(" -- "), false, kOnlineColour, 12348 + int(i)));
  }
  for (std::size_t i = 0; i < module_->commands.size(); ++i) {
    // The button's id carries the command's index, and OnMessage() gets it back by taking off
    // kFirstButtonId.
    auto* b = new CSkinBtnEx(this, kFirstButtonId + static_cast<int>(i), module_->commands[i]->GetFunCodeName());
    buttons_.push_back(b);
  }
}

int CDriveDlg::NeededHeight() const {
  return kelq::NeededHeight(static_cast<int>(module_->monitors.size()), static_cast<int>(module_->commands.size()));
}

namespace {
constexpr int kLabelColumn = 75;
}  // namespace

// Never less than the standard column, so short labels leave the tile at its standard width.
int CDriveDlg::LabelWidth() const {
  int widest = kLabelColumn;
  for (const QLabel* l : labels_) widest = std::max(widest, l->fontMetrics().horizontalAdvance(l->text()) + 2);
  return widest;
}

// Only the label column widens a tile: a widest label of 88 px makes a column of 90 and a tile 15
// px wider than kTileWidth.
int CDriveDlg::NeededWidth() const { return kelq::kTileWidth + LabelWidth() - kLabelColumn; }

// Places the children for the tile's present size and returns how many pixels of height are
// missing, 0 if all fits. Build() has to come first, since title_ is used unchecked.
int CDriveDlg::LayoutChildren() {
  const QRect rc = rect();
  title_->setGeometry(0, 0, rc.width(), 21);
  nameRect_ = QRect(14, 0, rc.width() - 28, 21);
  // The label column takes what the tile has beyond its fixed parts.
  const int labelW = std::max(kLabelColumn, rc.width() - (kelq::kTileWidth - kLabelColumn));
  const int rows = static_cast<int>(labels_.size());
  for (int i = 0; i < rows; ++i) {
    labels_[i]->setGeometry(15, 30 + 26 * i, labelW, 25);
    values_[i]->setGeometry(20 + labelW, 30 + 26 * i, 73, 25);
  }
  // Seven rows make b 237, so the first button starts at 221 and the second at 243.
  const int b = 55 + 26 * rows;
  for (std::size_t j = 0; j < buttons_.size(); ++j)
    buttons_[j]->setGeometry(15, b - 16 + 22 * int(j), rc.width() - 32, 20);
  const int need = NeededHeight();
  QPainterPath path;
  // One pixel larger than the tile each way, so the rounding of the path to a polygon does not cut
  // into the right and bottom edges.
  path.addRoundedRect(QRectF(0, 0, rc.width() + 1, rc.height() + 1), 15, 15);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
  return need > rc.height() ? need - rc.height() : 0;
}

void CDriveDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Steel blue at both ends, white in the middle.
  const QColor edge = QColor::fromRgba(0xFF527DB4u);
  for (int i = 0; i < static_cast<int>(labels_.size()); ++i) {
    QLinearGradient g(10, 0, 170, 0);
    g.setColorAt(0, edge);
    g.setColorAt(0.5, Qt::white);
    g.setColorAt(1, edge);
    // Row 0 covers y 30 to 54 and row 1 starts at 56, so the line at 55 falls in the one-pixel gap
    // that the filled labels leave free.
    p.fillRect(QRect(10, 55 + 26 * i, width() - 25, 1), g);
  }
}

QString CDriveDlg::TitleText() const { return title_ ? title_->text() : QString(); }
QString CDriveDlg::ValueText(int row) const {
  return row >= 0 && row < static_cast<int>(values_.size()) ? values_[row]->text() : QString();
}

// Runs on the page's timer, after OnValues() has put the newest readings into the monitors.
// Without a service the placeholders from Build() stay.
void CDriveDlg::RefreshValues() {
  CDataSrvBase* srv = owner_->Service();
  if (!srv) return;
  // The worker reads the nameplate; the page only shows what it found.
  const QString version = owner_->VersionOf(module_->moduleId);
  values_[0]->setText(version.isEmpty() ? QStringLiteral("--") : version);
  const bool online = srv->GetModuleConnectState(module_->moduleId);
  Paint(values_[2], kTileColour, online ? kOnlineColour : kOfflineColour);
  values_[2]->setText(LanText(online ? kTextOnline : kTextOffline));
  // An offline module's last values are no live ones: they are shown grey.
  for (std::size_t k = 0; k < module_->monitors.size(); ++k) {
    Paint(values_[3 + k], kTileColour, online ? kOnlineColour : kStaleColour);
    values_[3 + k]->setText(module_->monitors[k].GetFCodeShowValue(1));
  }
}

QColor CDriveDlg::ValueColour(int row) const {
  return row >= 0 && row < static_cast<int>(values_.size()) ? values_[row]->palette().color(QPalette::WindowText)
                                                            : QColor();
}

// The name lives in the page's module as well as in the title; both change together, since
// EndRename() compares against the module's copy.
void CDriveDlg::SetModuleName(const QString& name) {
  module_->name = name;
  if (title_) title_->setText(name);
}

void CDriveDlg::Fail(CFunCode* code) {
  CMessageBoxService::Instance()->Show(this, code->GetFunCodeName() + LanText(kTextWriteFailed), QString(), MB_OK,
                                       kTextWriteFailed);
}

// An index from a foreign id is dropped here. An ordinary command is written within this call, and
// any result but 0 is shown to the user.
void CDriveDlg::WriteCommand(int index) {
  if (index < 0 || index >= static_cast<int>(module_->commands.size())) return;
  CFunCode* code = module_->commands[index];
  CDataSrvBase* srv = owner_->Service();
  if (!srv || !code) return;
  // The guarded command's four requests go on the page's command worker.
  if (IsGuardedCommand(code->regAddr)) {
    owner_->StartGuardedCommand(this, index);
    return;
  }
  if (srv->WriteModuleFunCode(module_->moduleId, code, owner_->Timings().commandMs, true, true) != 0) Fail(code);
}

void CDriveDlg::OnGuardedOutcome(GuardedOutcome outcome, int index) {
  // Told before any message box comes up, so the next queued command does not wait for the user.
  // This also has to come before the index check: an early return would leave the page marked busy
  // and the queue stuck.
  owner_->GuardedCommandDone();
  if (index < 0 || index >= static_cast<int>(module_->commands.size()) || !module_->commands[index]) return;
  switch (outcome) {
    case GuardedOutcome::NotReady:
      CMessageBoxService::Instance()->Show(this, LanText(kTextNotReady), QString(), MB_OK, kTextNotReady);
      break;
    case GuardedOutcome::Faulted:
      CMessageBoxService::Instance()->Show(this, LanText(kTextFaulted), QString(), MB_OK, kTextFaulted);
      break;
    case GuardedOutcome::Failed: Fail(module_->commands[index]); break;
    case GuardedOutcome::Done:
    case GuardedOutcome::Stopped: break;
  }
}

void CDriveDlg::BeginRename() {
  // A rename still open is dropped with its text; deleting a null pointer does nothing.
  delete edit_;
  edit_ = new QLineEdit(module_->name, this);
  SetDlgCtrlID(edit_, kNameEditId);
  edit_->setAlignment(Qt::AlignCenter);
  edit_->setGeometry(nameRect_);
  edit_->installEventFilter(this);
  edit_->show();
  edit_->setFocus();
  edit_->selectAll();
}

// Can be reached by the Enter key, a press elsewhere on the tile and the posted focus loss, even
// for the same edit; whichever comes first does the work and the rest find edit_ null.
void CDriveDlg::EndRename() {
  if (!edit_) return;
  QLineEdit* e = edit_;
  // Cleared before hide(), which takes the focus away: the resulting event must not count as
  // another end of the rename.
  edit_ = nullptr;
  QString text = e->text();
  e->removeEventFilter(this);
  e->hide();
  // Not deleted at once, because Enter brings control here from inside the edit's own event
  // delivery.
  e->deleteLater();
  if (text == module_->name) return;
  // A copy, since the rename may reach SetModuleName() through DriveRename() before it returns.
  // The new name is not set here on success; only a refusal, or a missing hook, puts the old one
  // back.
  const QString old = module_->name;
  if (!owner_->renameModule || !owner_->renameModule(old, text, owner_->DeviceName())) SetModuleName(old);
}

bool CDriveDlg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edit_) {
    if (e->type() == QEvent::FocusOut) {
      // Posted, so the edit finishes its own focus handling before EndRename() hides it.
      PostMessage(HWND(this), WM_KELQ_END_RENAME, 0, 0);
    } else if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        EndRename();
        return true;
      }
      // Escape is swallowed: it goes no further and the edit stays open with its text.
      if (key == Qt::Key_Escape) return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void CDriveDlg::mousePressEvent(QMouseEvent* e) {
  // The title label leaves mouse presses unhandled, so Qt passes them on to the tile and a press
  // on the name arrives here.
  if (nameRect_.contains(e->position().toPoint())) BeginRename();
  else EndRename();
  QWidget::mousePressEvent(e);
}

void CDriveDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) EndRename();
}

// wParam is the button's id for a click and the outcome for a finished command, whose index comes
// in lParam.
LRESULT CDriveDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SKINBTN_CLICK) WriteCommand(static_cast<int>(wParam) - kFirstButtonId);
  else if (msg == WM_KELQ_COMMAND_DONE) OnGuardedOutcome(static_cast<GuardedOutcome>(wParam), static_cast<int>(lParam));
  else if (msg == WM_KELQ_END_RENAME) EndRename();
  return 0;
}

// ---- page ----------------------------------------------------------------------------------

CMainIFaceDlg::CMainIFaceDlg(QWidget* parent, const QString& device, const tagKelqTimings& timings)
    : QWidget(parent), device_(device), timings_(timings) {
  Paint(this, kPanelColour, 0xFFFFFF);
  // A replaceable hook: EndRename() goes through it and not straight to CLogicManage. The new name
  // is passed by reference, so the callee can change it.
  renameModule = [](QString oldName, QString& newName, QString device) {
    return CLogicManage::Instance()->ModuleRename(oldName, newName, device);
  };
}

CMainIFaceDlg::~CMainIFaceDlg() {
  // observing_ is set only by the Init() that subscribed, so a page filled with modules directly
  // has nothing to take back.
  if (observing_) CLogicManage::Instance()->RemoveSubScriberForDriveState(this);
  timers_.KillTimer(kRefreshTimer);
  // The resets go first, on the stop lane, ahead of every request of the
  // workers still waiting for the line. The workers make their requests
  // under stop_ (CLinkWaitCancel): once it is set, neither puts another
  // frame on the line, so no command or strobe goes out after a reset (one
  // already on the line is the request the resets wait for), and both end
  // at once and are joined afterwards.
  stop_ = true;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begun = Clock::now();
  ResetGuardedCommands();
  const Clock::time_point reset = Clock::now();
  commandWorker_.Join(timings_.commandMs);
  worker_.Join(timings_.commandMs);
  const auto ms = [](Clock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  CLog::Instance()->Info("Kelq home: %s closes; its resets took %lld ms, the workers' end %lld ms more",
                         qUtf8Printable(device_), ms(reset - begun), ms(Clock::now() - reset));
}

// Collects the modules from the device's database and hands them to the other Init(). nodeId
// addresses a module in the database and moduleId the same module at the data service, so the two
// must not be swapped.
bool CMainIFaceDlg::Init() {
  IDeviceManage* db = CLogicManage::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* info = db ? db->CreateIGetDeviceInfo(device_) : nullptr;
  if (!info) return false;
  // The data service by the device's name (an empty name finds none outside industry mode).
  CDataSrvBase* srv = info->GetDataSrv(device_);
  _DeviceModel deviceModel;
  info->GetDeviceModel(deviceModel, device_, -1);
  std::vector<tagKelqModule> modules;
  const int n = info->GetModuleNum(device_);
  for (int i = 0; i < n; ++i) {
    tagKelqModule m;
    m.nodeId = info->GetModuleIdByIndex(device_, i);
    m.moduleId = info->GetSrvModuleId(device_, m.nodeId);
    m.name = info->GetModuleName(m.nodeId, device_);
    info->GetDeviceModel(m.model, device_, m.nodeId);
    m.funCodes = info->GetFunCodeInterface(device_, m.nodeId);
    modules.push_back(std::move(m));
  }
  const bool ok = Init(srv, deviceModel.strModel, std::move(modules));  // the title is the model text
  if (ok) {
    // Subscribed only once the tiles exist, as DriveRename() looks through them; a failed Init()
    // leaves no subscription behind.
    CLogicManage::Instance()->RegisterSubscriberForDriveState(this);
    observing_ = true;
  }
  return ok;
}

// False means an empty module list, with nothing made. A null service is accepted: the page then
// shows its tiles but starts no polling.
bool CMainIFaceDlg::Init(CDataSrvBase* srv, const QString& title, std::vector<tagKelqModule> modules) {
  if (modules.empty()) return false;
  srv_ = srv;
  title_ = new QLabel(title, this);
  SetDlgCtrlID(title_, 12288);
  title_->setAlignment(Qt::AlignCenter);
  title_->setFont(win::MakeFont(29, 100, FaceName()));
  Paint(title_, kPanelColour, 0xFFFFFF);
  CModelKeys keys;
  for (tagKelqModule& m : modules) {
    // Held by pointer so that the module keeps its address while modules_ grows; its tile and the
    // posted indexes depend on that.
    auto mod = std::make_unique<tagKelqModule>(std::move(m));
    // A module without a parameter set gets an empty tile.
    if (mod->funCodes) {
      // Monitors are copied, but commands point into the parameter set's own list, which therefore
      // must not grow or go away while the page is open.
      if (std::vector<CFunCode>* mon = mod->funCodes->GetDevMonitorPar()) mod->monitors = *mon;
      if (std::vector<CFunCode>* cmd = mod->funCodes->GetDevControlPar())
        for (CFunCode& c : *cmd) mod->commands.push_back(&c);
    }
    // One flat list, module after module, that only the polling worker uses after Start(). With
    // three and two monitors, the second module's first code is at index 3; Poll() counts along in
    // the same order.
    for (const CFunCode& c : mod->monitors) pollCodes_.push_back({mod->moduleId, c});
    const int colour = keys.IndexOf(mod->model.strModel);  // the colour key is the model text
    auto* tile = new CDriveDlg(this, mod.get(), colour);
    tile->Build();
    tiles_.push_back(tile);
    modules_.push_back(std::move(mod));
  }
  Layout();
  Start();
  return true;
}

QString CMainIFaceDlg::TitleText() const { return title_ ? title_->text() : QString(); }

// Tiles run from left to right, each as wide as its longest label asks. maxWidth_ ends up at the
// right edge of the last one.
void CMainIFaceDlg::Layout() {
  title_->setGeometry(240, 8, 300, 25);
  std::vector<int> needed;
  for (CDriveDlg* t : tiles_) needed.push_back(t->NeededHeight());
  const std::vector<int> heights = TileHeights(needed);
  int x = 5;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    x += kTileGap;
    const int w = tiles_[i]->NeededWidth();
    tiles_[i]->setGeometry(x, 43, w, heights[i]);
    tiles_[i]->LayoutChildren();
    tiles_[i]->show();
    x += w;
  }
  maxWidth_ = x;
}

void CMainIFaceDlg::Start() {
  // Has to be cleared before the worker starts, or Poll() would leave its loop at once.
  stop_ = false;
  if (srv_ && !modules_.empty()) worker_.Start([this] { Poll(); });
  timers_.SetTimer(kRefreshTimer, timings_.refreshMs);
}

// On the worker: the monitor codes of every online module, into the
// worker's own copies; the values go to the page by value.
void CMainIFaceDlg::Poll() {
  // Sleeps in steps of 5 ms so that a close is noticed quickly; false means the page is closing.
  auto pause = [this](unsigned ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !stop_;
  };
  // The close ends the worker's wait for the line and for a reply at once.
  const CDataSrvBase::CLinkWaitCancel cancel(&stop_);
  while (!stop_) {
    // Results gather here and are merged once per sweep, so the lock is not held during requests.
    // A failed read leaves no entry, and the value from an earlier sweep stays.
    std::map<std::pair<int, int>, unsigned> read;
    std::size_t at = 0;
    for (std::size_t t = 0; t < modules_.size() && !stop_; ++t) {
      const int module = modules_[t]->moduleId;
      const std::size_t count = modules_[t]->monitors.size();
      if (!srv_->GetModuleConnectState(module)) {
        // The skipped module's codes still have to be counted, or the next module would read them
        // as its own.
        at += count;
        continue;
      }
      // The nameplate's version, once per module.
      bool known = false;
      {
        std::lock_guard<std::mutex> lock(valuesMutex_);
        known = versions_.count(module) != 0;
      }
      if (!known) {
        _AppBuf buf;
        // Bytes 6 and 7 are used, hence the minimum length of 8. After a failed read the version
        // stays unknown and is asked for again on the next sweep.
        if (srv_->ReadElecTag(module, &buf, 32, timings_.nameplateMs, true) == 0 && buf.length >= 8) {
          const QString version = VersionText(buf.data[6], buf.data[7]);
          std::lock_guard<std::mutex> lock(valuesMutex_);
          versions_[module] = version;
        }
        if (!pause(timings_.gapMs)) break;
      }
      for (std::size_t k = 0; k < count && !stop_; ++k, ++at) {
        CFunCode& c = pollCodes_[at].code;
        if (srv_->ReadModuleFunCode(module, &c, timings_.readMs, true) == 0)
          read[{static_cast<int>(t), static_cast<int>(k)}] = c.GetCurValue();
        // Leaves `at` behind, but pause() gives false only once stop_ is set, and then the outer
        // loops end too.
        if (!pause(srv_->GetOscRunnigState() ? timings_.gapScopeMs : timings_.gapMs)) break;
      }
    }
    {
      std::lock_guard<std::mutex> lock(valuesMutex_);
      for (const auto& [key, v] : read) values_[key] = v;
    }
    ++sweeps_;
    PostMessage(HWND(this), WM_KELQ_VALUES, 0, 0);
    if (!pause(timings_.sweepMs)) break;
  }
}

QString CMainIFaceDlg::VersionOf(int moduleId) {
  std::lock_guard<std::mutex> lock(valuesMutex_);
  const auto it = versions_.find(moduleId);
  return it == versions_.end() ? QString() : it->second;
}

// Copies under the lock and applies outside it, so the worker is held up only briefly. The keys
// are positions in modules_ and monitors, not module ids.
void CMainIFaceDlg::OnValues() {
  std::map<std::pair<int, int>, unsigned> v;
  {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    v = values_;
  }
  for (const auto& [key, raw] : v) modules_[key.first]->monitors[key.second].SetCurValue(raw);
}

void CMainIFaceDlg::OnTimer(UINT_PTR id) {
  if (id != kRefreshTimer) return;
  OnValues();
  for (CDriveDlg* t : tiles_) t->RefreshValues();
}

// True means launched or queued, false refused. The busy flag, running_ and queued_ need no lock
// because only the page's own thread touches them, here and in GuardedCommandDone().
bool CMainIFaceDlg::StartGuardedCommand(CDriveDlg* tile, int index) {
  if (stop_ || !srv_ || !tile) return false;
  tagKelqModule* module = tile->Module();
  if (index < 0 || index >= static_cast<int>(module->commands.size()) || !module->commands[index]) return false;
  if (commandBusy_) {
    // One command at a time: another tile's (or another button's) waits its
    // turn; the same one again is already on its way.
    const std::pair<CDriveDlg*, int> command{tile, index};
    if (running_ == command || std::find(queued_.begin(), queued_.end(), command) != queued_.end()) return false;
    queued_.push_back(command);
    return true;
  }
  return LaunchGuardedCommand(tile, index);
}

void CMainIFaceDlg::GuardedCommandDone() {
  commandBusy_ = false;
  running_ = {nullptr, -1};
  // A launch that fails leaves commandBusy_ false, so the loop goes on to the next entry instead
  // of stalling. While the page closes the queue is just emptied.
  while (!queued_.empty() && !commandBusy_) {
    const std::pair<CDriveDlg*, int> next = queued_.front();
    queued_.pop_front();
    if (stop_) continue;
    LaunchGuardedCommand(next.first, next.second);
  }
}

bool CMainIFaceDlg::LaunchGuardedCommand(CDriveDlg* tile, int index) {
  tagKelqModule* module = tile->Module();
  // The last run has posted its outcome: it ends at once.
  commandWorker_.Join(timings_.commandMs);
  const HWND to(tile);
  // Plain values are taken along so that the worker does not look into the tile or the module's
  // shared command.
  const int moduleId = module->moduleId;
  CFunCode code = *module->commands[index];  // the worker's own copy
  commandBusy_ = commandWorker_.Start([this, to, index, moduleId, code]() mutable {
    GuardedOutcome outcome = GuardedOutcome::Stopped;
    {
      // Once the page closes no request of the command goes on the line.
      const CDataSrvBase::CLinkWaitCancel cancel(&stop_);
      outcome = RunGuardedCommand(moduleId, code);
    }
    if (stop_) outcome = GuardedOutcome::Stopped;  // the tile is going
    // Stopped is not posted, so the busy flag stays set; it occurs only while the page closes.
    if (outcome != GuardedOutcome::Stopped)
      PostMessage(to, WM_KELQ_COMMAND_DONE, static_cast<WPARAM>(outcome), static_cast<LPARAM>(index));
  });
  if (commandBusy_) running_ = {tile, index};
  return commandBusy_;
}

// Both checks come before any write; the page's close (stop_) is looked at
// before each request.
GuardedOutcome CMainIFaceDlg::RunGuardedCommand(int module, CFunCode& code) {
  const unsigned base = GuardedBase(code.regAddr);
  const unsigned ms = timings_.commandMs;
  CFunCode scratch;
  scratch.width = 16;
  scratch.regAddr = base + 0x1D12;
  if (stop_) return GuardedOutcome::Stopped;
  if (srv_->ReadModuleFunCode(module, &scratch, ms, true) != 0) return GuardedOutcome::Failed;
  // Of bits 12 and 13 only bit 12 may be set: 0x1234 masks to 0x1000 and passes, 0x3234 masks to
  // 0x3000 and is not ready.
  if ((scratch.GetCurValue() & 0x3000) != 0x1000) return GuardedOutcome::NotReady;
  scratch.regAddr = base + 0x0200;
  if (stop_) return GuardedOutcome::Stopped;
  if (srv_->ReadModuleFunCode(module, &scratch, ms, true) != 0) return GuardedOutcome::Failed;
  if (scratch.GetCurValue() == 9) return GuardedOutcome::Faulted;
  if (stop_) return GuardedOutcome::Stopped;
  // Noted before it goes out: a write whose echo is lost may still have
  // reached the module, and the page's close sets it back all the same.
  NoteGuardedWrite(module, code.regAddr);
  // A reset an earlier close left with the service would stop this run.
  srv_->DropModuleStop(module, code.regAddr);
  if (srv_->WriteModuleFunCode(module, &code, ms, true, true) != 0) return GuardedOutcome::Failed;
  // A stop at this point leaves the command written but not strobed; the note says so, and the
  // close then writes only the 0.
  if (stop_) return GuardedOutcome::Stopped;
  scratch.regAddr = GuardedStrobe(code.regAddr);
  scratch.SetAmendValue(1);
  NoteGuardedStrobe(module, code.regAddr);
  if (srv_->WriteModuleFunCode(module, &scratch, ms, true, true) != 0) return GuardedOutcome::Failed;
  return GuardedOutcome::Done;
}

// One entry per module and address, however often the command is sent. An entry once marked as
// strobed keeps that mark through later runs, so its reset includes the strobe.
void CMainIFaceDlg::NoteGuardedWrite(int module, unsigned address) {
  std::lock_guard<std::mutex> lock(guardedMutex_);
  for (const tagGuarded& g : guarded_)
    if (g.module == module && g.address == address) return;
  guarded_.push_back({module, address, false});
}

void CMainIFaceDlg::NoteGuardedStrobe(int module, unsigned address) {
  std::lock_guard<std::mutex> lock(guardedMutex_);
  for (tagGuarded& g : guarded_)
    if (g.module == module && g.address == address) g.strobed = true;
}

void CMainIFaceDlg::ResetGuardedCommands() {
  std::vector<tagGuarded> list;
  {
    std::lock_guard<std::mutex> lock(guardedMutex_);
    // Taking the list out empties guarded_ and frees the lock before the slow requests start; a
    // second call would find nothing to reset.
    list.swap(guarded_);
  }
  if (!srv_) return;
  const CDataSrvBase::CStopLane stops;  // ahead of every request waiting for the line
  // One command time-out in all, shared by the resets of modules that
  // answer; a reset not written (refused, unanswered, the module offline, no
  // time left) is owed: the service writes it once the module answers again.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timings_.commandMs);
  // Goes negative once the time is up. With a 1000 ms time-out, a first write that took 300 ms
  // leaves 700 for the next request.
  const auto left = [&end] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  };
  for (const tagGuarded& g : list) {
    CFunCode reset;
    reset.width = 16;
    reset.regAddr = g.address;
    reset.SetAmendValue(0);
    // A module that may have been strobed runs on what it took then: only a
    // strobe after the 0 stops it. Without one the 0 is all it needs.
    CFunCode strobe;
    strobe.width = 16;
    strobe.regAddr = GuardedStrobe(g.address);
    strobe.SetAmendValue(1);
    const CFunCode* then = g.strobed ? &strobe : nullptr;
    const auto first = left();
    if (first > 0 && srv_->GetModuleConnectState(g.module)) {
      // Written from a copy, so `reset` is still as set up above if it has to be handed to
      // KeepModuleStop().
      CFunCode write = reset;
      int result = srv_->WriteModuleFunCode(g.module, &write, static_cast<unsigned>(first), true, true);
      if (result == 0 && then) {
        // Never after a 0 the module did not take: it would act on its run command.
        CFunCode act = *then;
        const auto rest = left();
        result = rest > 0 ? srv_->WriteModuleFunCode(g.module, &act, static_cast<unsigned>(rest), true, true) : -1;
      }
      // Both steps went through. If only the strobe failed, the 0 is handed over again together
      // with it, keeping the order.
      if (result == 0) continue;
    }
    QString label;
    for (const auto& m : modules_)
      if (m->moduleId == g.module) label = device_.isEmpty() ? m->name : device_ + QStringLiteral("_") + m->name;
    srv_->KeepModuleStop(g.module, reset, CDataSrvBase::kKeptStopTries, then, label);
  }
}

// The new name comes first here, the other way round from renameModule. Renames on other devices
// are ignored, and the first tile with the old name takes the new one.
void CMainIFaceDlg::DriveRename(QString newName, QString oldName, QString device) {
  if (device != device_) return;
  for (CDriveDlg* t : tiles_) {
    if (t->ModuleName() == oldName) {
      t->SetModuleName(newName);
      return;
    }
  }
}

LRESULT CMainIFaceDlg::OnMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == WM_KELQ_VALUES) OnValues();
  return 0;
}

// Nothing to draw: the panel colour set in the constructor is filled in by Qt before this is
// called.
void CMainIFaceDlg::paintEvent(QPaintEvent*) {}

// ---- facade ----------------------------------------------------------------------------------

IMainIFace::IMainIFace() = default;
IMainIFace::~IMainIFace() { delete wnd_; }

// Returns 1 when the page is made and shown, and 0 without a parent, with a page already there, or
// when Init() finds nothing to show. wnd_ is set only on success, so the other methods do not meet
// a half-built page.
int IMainIFace::CreateMainIFaceWnd(const QRect& rect, QWidget* parent, const QString& device,
                                   const tagKelqTimings& timings) {
  if (created_ || !parent || wnd_) return 0;
  auto* w = new CMainIFaceDlg(parent, device, timings);
  if (!w->Init()) {
    delete w;  // no modules: nothing is made
    return 0;
  }
  w->setGeometry(rect);
  w->show();
  wnd_ = w;
  created_ = 1;
  return 1;
}

void IMainIFace::ShowWnd(int show, int) {
  if (created_ && wnd_) wnd_->setVisible(show != 0);
}

void IMainIFace::UpdateWndSize(const QRect& rect) {
  if (created_ && wnd_) wnd_->setGeometry(rect);
}

int IMainIFace::GetWndMaxWidth() const { return created_ && wnd_ ? wnd_->GetWndMaxWidth() : 0; }

// Makes a page outside the facade: the caller places and shows it, and gets null if Init() fails.
// A parent, if given, deletes it as Qt does with children.
QWidget* IMainIFace::CreateHomeWidget(QWidget* parent, const QString& device) {
  auto* w = new CMainIFaceDlg(parent, device);
  if (!w->Init()) {
    delete w;
    return nullptr;
  }
  return w;
}
