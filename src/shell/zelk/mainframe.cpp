#include "mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <chrono>

#include "bars.h"
#include "certificate/userinterface.h"
#include "controldialog.h"
#include "devicetree.h"
#include "formview.h"
#include "ioworker/waitdlg.h"
#include "journal/userdebuglog.h"
#include "languageswitch.h"
#include "linkhub/datasrvbase.h"
#include "linksetup.h"
#include "modelcatalog/idevicemanage.h"
#include "monitorpane.h"
#include "pages.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/contextmenu.h"
#include "winui/fonts.h"
#include "winui/modalhold.h"
#include "winui/msgbox.h"
#include "zelkapp.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/skincolors.h"

using namespace shell;

namespace {

CMainFrame* g_current = nullptr;

// How long the way out waits beyond the stops' own time-outs.
constexpr int kExitStopMarginMs = 300;
// A project's close waits this long at most, from its start, for the stops
// of what the monitor started before the links go.
constexpr unsigned kProjectStopsBoundMs = monitor::kWriteTimeoutMs + kExitStopMarginMs;
constexpr int kTextStopGivenUp = 41111;  // "%1 refused the stop %2 repeatedly ..."

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

// Bars with a single button that follows the link or the servo state.
constexpr int kConnectBar = 6;
constexpr int kServoBar = 7;
constexpr int kPinBar = 8;
constexpr int kHiddenBars[] = {5, 2};

// The separator of the title base and the project name.
const QString kTitleSeparator = QStringLiteral("   ----   ");

// The workbench's look: light bars, the skin's blue for pane captions and
// the active page tab.
QString StyleSheet() {
  CSkinColors* skin = CSkinColors::Instance();
  const QString from = win::ToQColor(skin->Get(CSkinColors::CaptionPanelFrom)).name();
  const QString to = win::ToQColor(skin->Get(CSkinColors::CaptionPanelTo)).name();
  return QStringLiteral(
             "QMainWindow { background: #e9edf2; }"
             "QMainWindow::separator { background: #d5dbe3; width: 4px; height: 4px; }"
             "QMenuBar { background: #f7f8fa; border-bottom: 1px solid #dde2e8; padding: 1px 2px; }"
             "QMenuBar::item { padding: 4px 10px; background: transparent; border-radius: 3px; }"
             "QMenuBar::item:selected { background: #dde9f7; }"
             "QMenu { background: white; border: 1px solid #c4ccd6; padding: 4px 0; }"
             "QMenu::item { padding: 5px 28px 5px 20px; }"
             "QMenu::item:selected { background: %2; color: white; }"
             "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfd, stop:1 #e8ecf1);"
             " border: none; border-bottom: 1px solid #cfd6de; spacing: 2px; padding: 2px 4px; }"
             "QToolBar::separator { background: #cfd6de; width: 1px; margin: 4px 4px; }"
             "QToolButton { padding: 3px 6px; border: 1px solid transparent; border-radius: 3px; color: #1d2733; }"
             "QToolButton:hover { background: #e2eefb; border-color: #a9c8ec; }"
             "QToolButton:pressed { background: #cfe2f7; }"
             "QDockWidget { color: white; font-weight: 600; }"
             "QDockWidget::title { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2);"
             " padding: 5px 8px; text-align: left; }"
             "QDockWidget::close-button { border: none; background: transparent; }"
             "QDockWidget::close-button:hover { background: rgba(255, 255, 255, 60); }"
             "QTabBar#pageTabs { background: #e3e8ee; }"
             "QTabBar#pageTabs::tab { background: #e3e8ee; color: #2b3a4a; padding: 5px 14px; border: 1px solid "
             "#cfd6de;"
             " border-top: none; margin-right: 1px; min-width: 90px; }"
             "QTabBar#pageTabs::tab:selected { background: white; color: #1d2733; border-bottom: 3px solid %2; }"
             "QTabBar#pageTabs::tab:hover:!selected { background: #eef3f9; }")
      .arg(from, to);
}

}  // namespace

CMainFrame::CMainFrame() {
  g_current = this;
  titleBase_ = LanText(1000);
  setObjectName("mainFrame");
  setWindowTitle(titleBase_);
  setContextMenuPolicy(Qt::NoContextMenu);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  // The first placement: the whole work area of the primary screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  // A stop a module refused until the service gave it up leaves the module
  // holding its command (a Kelq module its run command): the user is told.
  QPointer<CMainFrame> frame(this);
  CDataSrvBase::SetStopGivenUpHandler([frame](const QString& label, const CDataSrvBase::tagKeptStop& stop) {
    const QString what = QString::asprintf("0x%04X := %u", stop.regAddr, stop.value);
    QMetaObject::invokeMethod(
        qApp,
        [frame, label, what] {
          if (!frame) return;
          CMessageBoxService::Instance()->Show(frame, LanText(kTextStopGivenUp).arg(label, what), QString(),
                                               MB_OK | MB_ICONWARNING, kTextStopGivenUp);
        },
        Qt::QueuedConnection);
  });
}

CMainFrame::~CMainFrame() {
  if (g_current == this) CDataSrvBase::SetStopGivenUpHandler({});
  timers_.KillTimer(kPollTimer);
  timers_.KillTimer(kTimer2);
  timers_.KillTimer(kTimer3);
  CPageProc::Instance()->SetArea(nullptr);
  CProjWnd* wnd = CSingleton<CProjWnd>::Instance();
  wnd->m_pMonitor = nullptr;
  wnd->m_pCaptionBar = nullptr;
  wnd->m_pControlDlg = nullptr;
  if (g_current == this) {
    g_current = nullptr;
    ioworker::SetWindowHold(nullptr);
    win::SetModalHold(nullptr, nullptr);
  }
}

CMainFrame* CMainFrame::Current() { return g_current; }

bool CMainFrame::Create() {
  InitVisualStyle();
  pages_ = new CPageArea(this);
  pages_->setObjectName("pageArea");
  setCentralWidget(pages_);
  CPageProc::Instance()->SetArea(pages_);
  if (!CreateCaptionBar() || !CreateMenuBar() || !CreateToolBars() || !CreatePanes()) return false;
  // A transfer's wait holds the frame's commands, never the stop of every drive.
  ioworker::SetWindowHold([](QWidget* window, bool hold) {
    if (CMainFrame* frame = Current(); frame && window == frame) frame->HoldCommands(hold);
    else window->setEnabled(!hold);
  });
  // Nor does a modal dialog: it holds the frame's commands, and the stop stays live.
  win::SetModalHold(this, [this](bool hold) { HoldForDialogs(hold); });
  // The hot keys of commands 1 and 2, Ctrl+L that the project menu advertises for opening a
  // project, and the help key (the user manual), for the whole application. Ctrl+A is no hot
  // key: it stays with the focused control, which selects all of its text or rows.
  for (const auto& [keys, command] : {std::pair{"Ctrl+N", kCmdNewProject}, std::pair{"Ctrl+O", kCmdOpenProject},
                                      std::pair{"Ctrl+L", kCmdOpenProject}, std::pair{"F1", kCmdManual}}) {
    auto* hotKey = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
    hotKey->setContext(Qt::ApplicationShortcut);
    const UINT id = static_cast<UINT>(kCommandBase + command);
    connect(hotKey, &QShortcut::activated, this, [this, id] { OnCommand(id); });
  }
  // Context menus only where a control brings its own.
  qApp->installEventFilter(this);
  StartPoll();
  SetProjectTitle(QString());
  setAcceptDrops(true);
  userLevel_ = CSingleton<CUserInterface>::Instance()->GetCurUserLimit();
  return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
  // A right click opens no menu, except in the controls that bring their own
  // (the device tree, the monitored-code list, the parameter grid).
  if (e->type() == QEvent::ContextMenu && watched->isWidgetType()) {
    const auto* w = static_cast<QWidget*>(watched);
    if (w->window() == this && !win::OffersContextMenu(w)) {
      e->accept();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::InitVisualStyle() {
  const int h = CSingleton<ISysLanServices>::Instance()->GetCurLanguage() <= 0 ? 13 : 14;
  QFont font = win::MakeFont(h, 100, LanText(817));
  QApplication::setFont(font);
  qApp->setStyleSheet(StyleSheet());
}

bool CMainFrame::CreateCaptionBar() {
  caption_ = new CControlPanel(this);
  caption_->setObjectName("captionBar");
  dialog_ = caption_->Dialog();
  CSkinColors* skin = CSkinColors::Instance();
  caption_->SetColors(skin->Get(CSkinColors::CaptionPanelFrom), skin->Get(CSkinColors::CaptionPanelTo));
  caption_->hide();  // nothing shows it again
  return dialog_ != nullptr;
}

bool CMainFrame::CreateMenuBar() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("menuBar");
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  FillMenuBar();
  return true;
}

void CMainFrame::FillMenuBar() {
  if (!dialog_) return;
  QMenuBar* bar = menuBar();
  bar->clear();
  for (const tagMenuInfo& m : dialog_->MenuTable()) {
    QMenu* menu = bar->addMenu(m.strCaption);
    for (const tagMenuItemInfo& item : m.items) {
      QAction* a = menu->addAction(item.strText);
      const int id = kCommandBase + item.nCommand;
      a->setData(id);
      connect(a, &QAction::triggered, this, [this, id] { OnCommand(static_cast<UINT>(id)); });
    }
  }
}

bool CMainFrame::CreateToolBars() {
  for (int i = 1; i <= kToolBarCount; ++i) {
    auto* bar = new CTyvMFCToolBar(QStringLiteral("%1_%2").arg(LanText(243)).arg(i), this);
    connect(bar, &QToolBar::actionTriggered, this, [this](QAction* a) {
      if (!a->isSeparator()) OnCommand(static_cast<UINT>(a->data().toInt()));
    });
    addToolBar(Qt::TopToolBarArea, bar);
    bars_[static_cast<std::size_t>(i - 1)] = bar;
  }
  LayoutToolBars();
  return true;
}

void CMainFrame::LayoutToolBars() {
  if (!dialog_) return;
  for (CTyvMFCToolBar* bar : bars_) bar->RemoveAllButtons();
  const std::vector<tagToolbarButtonInfo>& table = dialog_->ButtonTable();
  const ToolBarPlan plan = PlanToolBars(table);
  for (int b = 0; b < kToolBarCount; ++b) {
    for (int index : plan.bars[static_cast<std::size_t>(b)]) {
      const tagToolbarButtonInfo& e = table[static_cast<std::size_t>(index)];
      if (e.nCommand == -1) bars_[static_cast<std::size_t>(b)]->addSeparator();
      else
        bars_[static_cast<std::size_t>(b)]->AddButton(kCommandBase + e.nCommand, e.nImage, e.strText, e.strTip,
                                                      e.nShowText == 1);
    }
  }
  bars_[3]->show();
  UpdateConnectBar(false);
  ShowServoBar(false);
  for (int b : kHiddenBars) bars_[static_cast<std::size_t>(b)]->hide();
  for (int b = plan.lastBar + 1; b < kToolBarCount; ++b) bars_[static_cast<std::size_t>(b)]->hide();
  // Empty bars take no room.
  for (int b = 0; b < kToolBarCount; ++b) {
    if (bars_[static_cast<std::size_t>(b)]->actions().isEmpty()) bars_[static_cast<std::size_t>(b)]->hide();
  }
}

void CMainFrame::FillBar(CTyvMFCToolBar* bar, int command) {
  bar->RemoveAllButtons();
  tagToolbarButtonInfo e;
  if (dialog_ && dialog_->FindButton(command, e))
    bar->AddButton(kCommandBase + e.nCommand, e.nImage, e.strText, e.strTip, e.nShowText == 1);
}

int CMainFrame::UpdateConnectBar(bool connected) {
  if (!dialog_) return 0;
  FillBar(bars_[kConnectBar], connected ? kCmdDisconnect : kCmdConnect);
  bars_[kConnectBar]->show();
  connected_ = connected;
  return 1;
}

int CMainFrame::ShowServoBar(bool show) {
  if (!dialog_) return 0;
  FillBar(bars_[kServoBar], kCmdServoOn);
  bars_[kServoBar]->setVisible(show && !bars_[kServoBar]->actions().isEmpty());
  return 1;
}

int CMainFrame::HideToolBar5() {
  if (!dialog_) return 0;
  bars_[5]->hide();
  return 1;
}

int CMainFrame::ToggleDockPanes() {
  if (!dialog_ || !tree_) return 0;
  // Auto-hide is approximated: the panes step aside for the pages and come back.
  panesPinned_ = !panesPinned_;
  treeDock_->setVisible(panesPinned_);
  monitorDock_->setVisible(panesPinned_);
  return 1;
}

void CMainFrame::SetPinButtonText(const QString& text) {
  if (!dialog_) return;
  if (QAction* a = bars_[kPinBar]->ButtonOf(kCommandBase + kCmdPin)) a->setText(text.trimmed());
}

bool CMainFrame::CreatePanes() {
  monitor_ = new CRealMonitorWnd(this);
  monitorDock_ = new QDockWidget(LanText(244), this);
  monitorDock_->setObjectName("monitorPane");
  monitorDock_->setWidget(monitor_);
  monitorDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
  tree_ = new CDeviceView(this);
  treeDock_ = new QDockWidget("  " + LanText(982), this);
  treeDock_->setObjectName("deviceTreePane");
  treeDock_->setWidget(tree_);
  treeDock_->setFeatures(monitorDock_->features());
  addDockWidget(Qt::BottomDockWidgetArea, monitorDock_);
  addDockWidget(Qt::LeftDockWidgetArea, treeDock_);
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  resizeDocks({treeDock_}, {kTreeWidth + 40}, Qt::Horizontal);
  resizeDocks({monitorDock_}, {170}, Qt::Vertical);
  return monitor_ && tree_;
}

void CMainFrame::StartPoll() {
  timers_.SetTimer(kPollTimer, kPollMs);
  timers_.SetTimer(kTimer2, kTimer2Ms);
  timers_.SetTimer(kTimer3, kTimer3Ms);
}

void CMainFrame::StopPoll() {
  timers_.KillTimer(kPollTimer);
  timers_.KillTimer(kTimer2);
  timers_.KillTimer(kTimer3);
}

void CMainFrame::SetProjectTitle(const QString& project) {
  setWindowTitle(project.isEmpty() ? titleBase_ : titleBase_ + kTitleSeparator + project);
}

void CMainFrame::ActivatePageTab(CChildFrame* frame) {
  if (pages_) pages_->ActivateFrame(frame);
}

void CMainFrame::ShowPageTab(CChildFrame* frame, bool show) {
  if (pages_) pages_->ShowTab(frame, show);
}

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kPollTimer || !Logic()->GetProjState() || Logic()->GetIDeviceInterface()->GetAllDeviceNum() < 1) return;
  CProjProc* proc = CProjProc::Instance();
  const bool connected = proc->m_pDataSrv && proc->m_pDataSrv->GetConnectState();
  monitor_->RefreshStatus();
  monitor_->RefreshValues();
  tree_->RefreshStates();
  if (connected != connected_) UpdateConnectBar(connected);
}

void CMainFrame::OnCommand(UINT id) {
  if (static_cast<int>(id) < kCommandBase || static_cast<int>(id) > kFrameCommandLast || !dialog_) return;
  dialog_->DispatchCommand(id);
}

void CMainFrame::CloseProjectViews() {
  if (!Logic()->GetProjState() || Logic()->GetIDeviceInterface()->GetAllDeviceNum() < 1) return;
  // What the monitor's commands started is stopped first, on the monitor's
  // runner, while each page stops what it started as it closes; the project's
  // links go once those stops are through. The wait is bounded, from the
  // close on: a stop still unanswered then ends with its own request (the
  // runner's drain), and the drive's communication watchdog does the rest.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProjectStopsBoundMs);
  const bool stopping = monitor_->StopStarted(nullptr) > 0;
  CPageProc::Instance()->CloseAllPages();
  if (stopping) monitor_->WaitStopsUntil(deadline);
  monitor_->UnregisterMonitorCodes();
  SendMessage(this, WM_ZELK_STOP_POLL, 0, 0);
  monitor_->ClearAll();
  tree_->DeleteAllItems();
  dialog_->RebuildMenus(false);
  CProjProc* proc = CProjProc::Instance();
  proc->m_strSelectDevice.clear();
  proc->m_pDataSrv = nullptr;
  CSingleton<CProjWnd>::Instance()->m_strSelectDevice.clear();
}

void CMainFrame::ShowLoadedProject(bool openHome) {
  CSingleton<CProjWnd>::Instance()->InitWnd();
  const QString file = Logic()->GetLoadedprojPath() + Logic()->GetProjName() + ".inx";
  if (!Logic()->GetLoadedprojPath().isEmpty() && QFileInfo(file).isFile()) CZelkApp::AddRecentFile(file);
  tree_->RefreshTree(0);
  tree_->SwitchDevice(QString());
  dialog_->m_nProjectLoaded = 1;
  SetProjectTitle(Logic()->GetProjName());
  dialog_->RebuildMenus(false);
  dialog_->RebuildButtonTable(true);
  SendMessage(this, WM_ZELK_LAYOUT_TOOLBARS, 0, 0);
  CProjProc* proc = CProjProc::Instance();
  if (openHome && proc->CheckProjState(true) && proc->GetDeviceNum(false) >= 1)
    dialog_->OpenFunctionGroupById(kHomePageGroup);
}

void CMainFrame::OnUserChanged() {
  // The selected device's pages close when the new user has fewer rights than
  // the one before (they may show what the new user may not see); a login at
  // the same or a higher level keeps them open. The tree is rebuilt for the
  // new rights, keeping the selection.
  const int level = CSingleton<CUserInterface>::Instance()->GetCurUserLimit();
  if (level < userLevel_) CPageProc::Instance()->ClosePages(QString());
  userLevel_ = level;
  tree_->RefreshTree(1);
}

void CMainFrame::ApplyLanguage() {
  const int index = CSingleton<ISysLanServices>::Instance()->GetCurLanguage();
  titleBase_ = LanText(1000);
  SetProjectTitle(Logic()->GetProjState() ? Logic()->GetProjName() : QString());
  InitVisualStyle();
  monitorDock_->setWindowTitle(LanText(244));
  treeDock_->setWindowTitle("  " + LanText(982));
  for (int i = 1; i <= kToolBarCount; ++i)
    bars_[static_cast<std::size_t>(i - 1)]->setWindowTitle(QStringLiteral("%1_%2").arg(LanText(243)).arg(i));
  // The project's own texts: function trees, parameter names, states and commands.
  shell::ApplyLanguageToProject(index);
  if (!dialog_) return;
  dialog_->RebuildMenus(false);
  dialog_->RebuildButtonTable(true);
  LayoutToolBars();
  CProjProc* proc = CProjProc::Instance();
  UpdateConnectBar(proc->m_pDataSrv && proc->m_pDataSrv->GetConnectState());
  if (dialog_->PinState() == 1) SetPinButtonText(LanText(967));
  tree_->RefreshTree(1);
  monitor_->ApplyTexts();
  // Open pages: their tabs carry the entries' new names; a page that can
  // write its texts again does so.
  for (CChildFrame* frame : pages_->Frames()) {
    auto* view = dynamic_cast<CZelkFormView*>(frame->View());
    if (!view) continue;
    const FunctionList& entries = view->Entries();
    if (!entries.empty() && entries.front()) {
      const QString name = entries.front()->strName;
      view->m_strTitle = name;
      view->m_strDescription = entries.front()->strText2;
      frame->setWindowTitle(name);
      pages_->SetTabText(frame, view->DeviceName().isEmpty() ? name : name + " - " + view->DeviceName());
    }
    view->OnLanguageChanged();
    view->update();
  }
}

void CMainFrame::ReloadProject() {
  Logic()->LoadSoftwaveCollectInfo();
  if (!Logic()->AutoLoadPrjFile()) {
    if (!Logic()->GetProjState()) Logic()->LoadSoftwaveSpecifiedIndustry(kDefaultIndustry, kDefaultProductLine);
    dialog_->ShowProjectDialog(0);
  }
  ShowLoadedProject(true);
}

LRESULT CMainFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_MONITOR_REFRESH:
      monitor_->UnregisterMonitorCodes();
      monitor_->RebuildMonitor(false);
      monitor_->RefillMonitor(false);
      monitor_->SaveMonitorList();
      return 0;
    case WM_ZELK_USER_CHANGED: OnUserChanged(); return 0;
    case WM_ZELK_START_POLL: StartPoll(); return 0;
    case WM_ZELK_STOP_POLL: StopPoll(); return 0;
    case WM_ZELK_CLOSE_PROJECT_VIEWS: CloseProjectViews(); return 0;
    case WM_ZELK_LAYOUT_TOOLBARS: LayoutToolBars(); return 0;
    case WM_ZELK_TUNING_NOTICE: return 0;
    case WM_ZELK_RELOAD_PROJECT: ReloadProject(); return 0;
    case WM_ZELK_MENUS_REBUILT: FillMenuBar(); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    default: return DefWindowProc(this, msg, wParam, lParam);
  }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  if (win::HeldModalCount() > 0) {  // a dialog is open: it is closed first, as under modality
    e->ignore();
    return;
  }
  if (exitStops_ == ExitStops::Writing) {  // the close follows the stops
    e->ignore();
    return;
  }
  if (exitStops_ == ExitStops::None) {
    CSingleton<CUserDebugLog>::Instance()->SaveUserLog(Logic()->GetProjName());
    if (Logic()->CheckPrjAmend() && MessageBoxLan(this, 1168, MB_OKCANCEL | MB_DEFBUTTON2 | MB_TOPMOST) == IDOK) {
      Logic()->SaveProjFile();
    }
    // What the monitor's commands started is stopped first, before the links
    // go: the stops are written on the monitor's runner (each bounded by its
    // time-out) while the pages close, each stopping what it started, and
    // the frame stays responsive until they are through, then the close goes
    // on; the bound below ends the wait should their answer never be
    // delivered.
    exitStops_ = ExitStops::Writing;
    const int stops = monitor_->StopStarted([this] { FinishExitStops(); });
    if (stops == 0) exitStops_ = ExitStops::None;
    // Nothing that uses the links outlives the frame's close.
    CPageProc::Instance()->CloseAllPages();
    // A page's box may have let the stops' end (and the close) run meanwhile.
    if (stops > 0 && exitStops_ == ExitStops::Writing) {
      HoldCommands(true);
      QTimer::singleShot(static_cast<int>((stops + 1) * monitor::kWriteTimeoutMs) + kExitStopMarginMs, this,
                         [this] { FinishExitStops(); });
      e->ignore();
      return;
    }
  }
  monitor_->UnregisterMonitorCodes();
  StopPoll();
  e->accept();
}

void CMainFrame::FinishExitStops() {
  if (exitStops_ != ExitStops::Writing) return;
  exitStops_ = ExitStops::Done;
  close();
}

void CMainFrame::HoldCommands(bool hold) {
  transferHeld_ = hold;
  ApplyHold();
}

void CMainFrame::HoldForDialogs(bool hold) {
  dialogHeld_ = hold;
  ApplyHold();
}

void CMainFrame::ApplyHold() {
  const bool hold = transferHeld_ || dialogHeld_;
  if (hold == held_) return;
  held_ = hold;
  if (!hold) {
    for (const QPointer<QObject>& o : heldObjects_) {
      if (auto* w = qobject_cast<QWidget*>(o.data())) w->setEnabled(true);
      else if (auto* s = qobject_cast<QShortcut*>(o.data())) s->setEnabled(true);
    }
    heldObjects_.clear();
    monitor_->HoldCommands(false);
    return;
  }
  // Everything of the frame but the monitor pane (and the frame's own
  // dialogs, which are windows of their own); in the pane its lists.
  for (QObject* o : children()) {
    if (auto* w = qobject_cast<QWidget*>(o)) {
      if (w == monitorDock_ || w->isWindow() || !w->isEnabled()) continue;
      w->setEnabled(false);
      heldObjects_.emplace_back(w);
    } else if (auto* s = qobject_cast<QShortcut*>(o); s && s->isEnabled()) {
      s->setEnabled(false);
      heldObjects_.emplace_back(s);
    }
  }
  monitor_->HoldCommands(true);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  if (held_) return;  // no project change while a transfer or the way out holds the frame
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  e->acceptProposedAction();
  OnDropFiles(paths);
}

void CMainFrame::OnDropFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  if (paths.size() > 1) {
    CMessageBoxService::Instance()->Show(nullptr, LanText(296) + " " + LanText(2202), QString(), MB_OK | MB_TOPMOST,
                                         296);
    return;
  }
  const QFileInfo file(paths.front());
  if (!file.isFile() || file.suffix().compare("inx", Qt::CaseInsensitive) != 0) return;
  CProjProc* proc = CProjProc::Instance();
  if (Logic()->GetProjState() && proc->GetDeviceNum(false) >= 1) {
    if (MessageBoxLan(this, 128, MB_OKCANCEL | MB_DEFBUTTON2 | MB_TOPMOST) != IDOK) return;
    dialog_->CloseDeviceViews();
    SendMessage(this, WM_ZELK_CLOSE_PROJECT_VIEWS, 0, 0);
  }
  if (!shell::LoadProjectFileOrTell(this, file.absoluteFilePath())) {
    dialog_->ShowProjectDialog(0);
    return;
  }
  StartPoll();
  ShowLoadedProject(true);
}
