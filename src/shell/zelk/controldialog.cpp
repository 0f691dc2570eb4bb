/*
 * Carries out the workbench's numbered commands and answers the firmware loader. A command id is
 * reduced to its number; some number ranges open function entries found by the text of a button or
 * menu item, and the rest go to a map of handlers filled by the constructor. The handlers work on
 * the shared project object, the page object and the current main frame. Commands that change the
 * project or the line's link first close pages, polling and links, then connect again, restart the
 * poll and open the home page. The loader's events come in through a static callback and are
 * answered over the pipe the dialog owns.
 */
#include "controldialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <cstring>

#include "aboutdlg.h"
#include "devicetree.h"
#include "linkhub/datasrvbase.h"
#include "linksetup.h"
#include "mainframe.h"
#include "modalrun.h"
#include "modelcatalog/ideldeviceinfo.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "monitorpane.h"
#include "page_usability.h"
#include "pagemanager.h"
#include "pages.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "settingssheet.h"
#include "shellopen.h"
#include "signalway/pipeparser.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/colors.h"
#include "winui/msgbox.h"
#include "zelkcontrols/shellmsgs.h"

using namespace shell;

namespace {

// How many times a release request asks the user.
constexpr int kReleaseAsks = 3;
// The most devices a project holds.
constexpr int kMaxDevices = 10;
// Pause after closing a device's pages (ms).
constexpr unsigned kClosePagesSettleMs = 100;
// Closing the device views waits this long at most, from its start, for the
// stops of what the monitor started before the links close.
constexpr unsigned kDeviceStopsBoundMs = monitor::kWriteTimeoutMs + 300;
// The servo-on parameter of the servo commands.
const QString kServoCode = QStringLiteral("H0D-05");

// Empty stands for the default place under the program folder, so setting an empty path brings the
// default back.
QString g_flashbayPath;

CProjProc* Proc() { return CProjProc::Instance(); }
CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }
CMainFrame* Frame() { return CMainFrame::Current(); }

constexpr int kTextLinkClosesPages = 47703;  // the link settings close the open pages: go on?

int TopBox(int text, QWidget* owner = nullptr, UINT type = MB_OK) {
  return MessageBoxLan(owner, text, type | MB_TOPMOST);
}

}  // namespace

// The handler map is ready from here on, but the button and menu tables stay empty until
// OnInitDialog, and commands that look up a row find nothing before that.
CControlDialog::CControlDialog(QWidget* parent) : QWidget(parent), pipe_(std::make_unique<CPipeParserDll>()) {
  setObjectName("controlDialog");
  FillCommandTable();
}

// The pipe is shut down while pipe_ still holds it; the object itself is freed after this body,
// when the members are destroyed.
CControlDialog::~CControlDialog() {
  if (pipe_) pipe_->UnInitDll(pipe_->Handle());
}

QString CControlDialog::FlashbayPath() {
  return g_flashbayPath.isEmpty() ? win::ProgramFolder() + "Flashbay/Flashbay" : g_flashbayPath;
}
void CControlDialog::SetFlashbayPath(const QString& path) { g_flashbayPath = path; }

// Both tables are built without a message to the frame. The dialog's own address goes along with
// the registration because the callback is static and gets its dialog back only through that
// pointer; the dialog must therefore stay alive while events can arrive.
void CControlDialog::OnInitDialog() {
  RebuildButtonTable(true);
  RebuildMenus(true);
  listening_ =
      pipe_->AddEvent(pipe_->Handle(), signalway::kWorkbenchEvent, &CControlDialog::OnSignalwayEvent, this) != 0;
}

void CControlDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), win::ToQColor(0xC8BEB4));
}

LRESULT CControlDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(this, msg, wParam, lParam);
}

// ---- tables ------------------------------------------------------------------------------------------------

void CControlDialog::RebuildMenus(bool skipDeviceMenu) {
  // The whole table is replaced, which also drops the device menu of the last build; otherwise
  // each call would append one more.
  menus_ = BuildFixedMenus();
  if (!skipDeviceMenu && m_nProjectLoaded) {
    CProjProc* proc = Proc();
    // A line's own entries (its overview, its oscilloscope) belong to the
    // line, whichever of its devices is selected.
    const bool line = proc->m_pIndustry && proc->m_pIndustry->GetIndustryEffect();
    // Without a device, or with a device type other than Cascade on a project that is not a line,
    // the table keeps just the fixed menus. The frame is still told below, since the table was
    // replaced in any case.
    if (proc->GetDeviceNum(false) >= 1 && (proc->m_DeviceType == Cascade || line)) {
      const int path[kMaxFunctionDepth] = {0, -1, -1, -1, -1, -1};
      FunctionList* entries = nullptr;
      if (line) {
        entries = proc->m_pIndustry->GetIndustryFunctionsAtIndexPath(path);
      } else if (proc->m_pGetDevice) {
        entries = proc->m_pGetDevice->GetFunctionsAtIndexPath(path, proc->m_strSelectDevice);
      }
      tagMenuInfo device;
      // A null list, from a missing source or an empty answer, is turned down by
      // BuildFunctionMenu, so no menu without a caption is appended.
      if (BuildFunctionMenu(entries, device)) AppendMenu(device);
    }
    if (CMainFrame* frame = Frame()) SendMessage(frame, WM_ZELK_MENUS_REBUILT, 0, 0);
  }
}

void CControlDialog::FillButtonTable() {
  buttons_ = BuildButtonTable(CSingleton<ISysLanServices>::Instance()->GetCurLanguage());
}

void CControlDialog::RebuildButtonTable(bool quiet) {
  FillButtonTable();
  if (!quiet) SendMessage(Frame(), WM_ZELK_LAYOUT_TOOLBARS, 0, 0);
}

// Copies the first row with this number. On 0 the caller's row is left as it was, so its content
// counts only after a 1.
int CControlDialog::FindButton(int command, tagToolbarButtonInfo& out) const {
  for (const tagToolbarButtonInfo& b : buttons_) {
    if (b.nCommand == command) {
      out = b;
      return 1;
    }
  }
  return 0;
}

// The pointer leads into the menu table and must not be kept over a rebuild, which replaces the
// rows.
const tagMenuItemInfo* CControlDialog::FindMenuItem(int command) const {
  for (const tagMenuInfo& m : menus_) {
    for (const tagMenuItemInfo& i : m.items) {
      if (i.nCommand == command) return &i;
    }
  }
  return nullptr;
}

// ---- dispatch ------------------------------------------------------------------------------------------------

int CControlDialog::DispatchCommand(UINT id) {
  // Id 0x3C3E gives 0x3E = 62, the connect command. An id below the base gives a negative number,
  // which fits no range and no handler and is ignored.
  const int n = static_cast<int>(id) - kCommandBase;
  FunctionList* group = nullptr;
  // This range and the two menu ranges below return before the handler map is reached, so a
  // handler registered under one of their numbers would not run. The numbers 240 to 249 lie
  // between the menu ranges and do reach the map, which is how settings (241), about (244) and the
  // manual (245) work. When no entries are found, lastResult_ keeps the value of an earlier
  // command.
  if (n >= kCmdButtonFirst && n <= kCmdButtonLast) {
    tagToolbarButtonInfo b;
    if (FindButton(n, b) && Proc()->GetDeviceFunctionsAtName(b.strText, group) && group && !group->empty())
      lastResult_ = CPageProc::Instance()->OpenPageGroup(group);
    return 0;
  }
  if (n >= kCmdMenuFirst && n <= kCmdMenuLast) {
    const tagMenuItemInfo* item = FindMenuItem(n);
    if (item) {
      // The group starts as null, so the test after this call covers a name that was not found as
      // well as an empty group. The item's text is the search key: a shortcut or blanks added to
      // it would make the search miss.
      Proc()->GetFunctionsAtName(item->strText, group);
      if (group && !group->empty()) lastResult_ = CPageProc::Instance()->OpenPageGroup(group);
    }
    return 0;
  }
  if (n >= kCmdDeviceMenuFirst) {
    const tagMenuItemInfo* item = FindMenuItem(n);
    if (item && Proc()->GetDeviceFunctionsAtName(item->strText, group) && group && !group->empty())
      lastResult_ = CPageProc::Instance()->OpenPageGroup(group);
    return 0;
  }
  // There is no return in this branch: the state and the button's text change first, then the map
  // lookup below runs the pin handler, which toggles the dock panes. State 0 becomes 1 and shows
  // text 967; the next press goes back to 0 and text 903, the one the button table starts with.
  if (n == kCmdPin) {
    tagToolbarButtonInfo b;
    if (FindButton(kCmdPin, b)) {
      pinState_ = pinState_ ? 0 : 1;
      if (CMainFrame* frame = Frame()) frame->SetPinButtonText(LanText(pinState_ ? 967 : 903));
    }
  }
  auto it = commands_.find(n);
  if (it != commands_.end()) lastResult_ = it->second(*this);
  return 0;
}

// The device count is asked only after the project state has passed. Handlers that use this check
// return 0 when it fails.
bool CControlDialog::CheckProjectAndDevices() const {
  return Proc()->CheckProjState(true) && Proc()->GetDeviceNum(false) >= 1;
}

// Each handler gets the dialog as its argument instead of capturing it, so the map holds no
// pointer back to its owner.
void CControlDialog::FillCommandTable() {
  // Wraps a member function so that it runs only with a project and at least one device, and
  // otherwise yields 0. The function pointer is captured by value because the wrapper outlives
  // this call.
  auto checked = [](int (CControlDialog::*fn)()) {
    return [fn](CControlDialog& d) { return d.CheckProjectAndDevices() ? (d.*fn)() : 0; };
  };
  commands_[kCmdNewProject] = [](CControlDialog& d) { return d.ShowProjectDialog(1); };
  commands_[kCmdOpenProject] = [](CControlDialog& d) { return d.ShowProjectDialog(2); };
  commands_[kCmdSaveAs] = [](CControlDialog& d) { return d.SaveAs(); };
  commands_[kCmdAddDevice] = [](CControlDialog& d) { return d.AddDevice(); };
  commands_[kCmdCheckDevice] = [](CControlDialog& d) { return d.CheckProjectAndDevices() ? 1 : 0; };
  commands_[kCmdDeviceComm] = [](CControlDialog& d) { return d.DeviceComm(); };
  commands_[kCmdHomePage] = [](CControlDialog& d) {
    return d.CheckProjectAndDevices() ? d.OpenFunctionGroupById(kHomePageGroup) : 0;
  };
  commands_[kCmdClosePages] = [](CControlDialog& d) {
    if (!d.CheckProjectAndDevices()) return 0;
    CPageProc::Instance()->ClosePages(Proc()->m_strSelectDevice);
    // The pause blocks the calling thread, so its events wait for these 100 ms.
    QThread::msleep(kClosePagesSettleMs);
    return 1;
  };
  commands_[kCmdPreviousPage] = [](CControlDialog& d) { return d.CheckProjectAndDevices() ? d.StepPage(false) : 0; };
  commands_[kCmdNextPage] = [](CControlDialog& d) { return d.CheckProjectAndDevices() ? d.StepPage(true) : 0; };
  commands_[kCmdLineComm] = [](CControlDialog& d) { return d.LineComm(); };
  // Upload and download of the active page belong to the pages of the parameter list.
  commands_[kCmdUpload] = [](CControlDialog& d) {
    if (!d.CheckProjectAndDevices()) return 0;
    CPageManager::Instance()->UploadActivePage();
    return 1;
  };
  commands_[kCmdDownload] = [](CControlDialog& d) {
    if (!d.CheckProjectAndDevices()) return 0;
    CPageManager::Instance()->DownloadActivePage();
    return 1;
  };
  commands_[kCmdSwitchConnect] = [](CControlDialog& d) {
    if (!d.CheckProjectAndDevices()) return 0;
    // The tree is switched before the link is opened. The command then reports 1 whether or not
    // the link came up; LinkState is not part of its result.
    if (CMainFrame* frame = Frame()) frame->DeviceTree()->SwitchDevice(Proc()->m_strSelectDevice);
    d.Connect();
    return 1;
  };
  commands_[kCmdConnect] = checked(&CControlDialog::Connect);
  commands_[kCmdDisconnect] = checked(&CControlDialog::Disconnect);
  commands_[kCmdServoOn] = [](CControlDialog& d) { return d.ServoCommand("1"); };
  commands_[kCmdServoOff] = [](CControlDialog& d) { return d.ServoCommand("0"); };
  commands_[kCmdPin] = [](CControlDialog& d) {
    if (!d.CheckProjectAndDevices()) return 0;
    d.owner_ = Frame();
    return Frame() ? Frame()->ToggleDockPanes() : 0;
  };
  commands_[kCmdFlashbay] = [](CControlDialog& d) { return d.StartFlashbay(); };
  commands_[kCmdSyncClock] = [](CControlDialog& d) {
    // The conditional covers the whole expression: 1 needs both the passed check and a 0 from the
    // clock call, anything else gives 0.
    return d.CheckProjectAndDevices() && Proc()->SyncIndustryClock() == 0 ? 1 : 0;
  };
  commands_[kCmdSettings] = [](CControlDialog& d) {
    d.owner_ = Frame();
    // Read before the sheet runs, because the language can change while it is open; the comparison
    // afterwards needs the old value.
    const int language = CSingleton<ISysLanServices>::Instance()->GetCurLanguage();
    CPropertySheetSet sheet(Frame());
    sheet.SetMainWnd(Frame());
    shell::RunModal(sheet);
    // Another language: every text of the workbench takes it.
    if (Frame() && CSingleton<ISysLanServices>::Instance()->GetCurLanguage() != language) Frame()->ApplyLanguage();
    return 1;
  };
  commands_[kCmdAbout] = [](CControlDialog& d) {
    CAboutDlg about(d.owner_ ? d.owner_ : static_cast<QWidget*>(Frame()));
    about.DoModal();
    return 1;
  };
  commands_[kCmdManual] = [](CControlDialog& d) { return d.UserManual(); };
}

// ---- commands ------------------------------------------------------------------------------------------------

int CControlDialog::OpenFunctionGroupById(int id) {
  CProjProc* proc = Proc();
  if (!proc->m_pGetDevice) return 0;
  FunctionList* group = proc->m_pGetDevice->GetChildFunctionsById(id, proc->m_strSelectDevice, -1);
  if (!group || group->empty()) return 0;
  return CPageProc::Instance()->OpenPageGroup(group);
}

// With the link already up, this only refreshes the bar and tells the user; nothing is reopened
// and lastConnectResult_ keeps its old value. Otherwise the link is opened and the frame is
// brought in line with the outcome.
int CControlDialog::Connect() {
  CProjProc* proc = Proc();
  CMainFrame* frame = Frame();
  if (proc->m_pDataSrv && proc->m_pDataSrv->GetConnectState()) {
    owner_ = frame;
    if (frame) frame->UpdateConnectBar(true);
    MessageBox(nullptr, proc->m_strSelectDevice + LanText(130), QString(), MB_OK | MB_TOPMOST);
    return 1;
  }
  const int result = proc->OpenConnect(true);
  // The state is read from the data service again after opening, and this, not the return value of
  // OpenConnect, decides what the bar shows and what the command reports. The monitor is refilled
  // only when the link is really up.
  const bool online = proc->m_pDataSrv && proc->m_pDataSrv->GetConnectState();
  if (frame) {
    frame->UpdateConnectBar(online);
    if (online && frame->MonitorPane()) frame->MonitorPane()->RefillMonitor(false);
    if (frame->DeviceTree()) frame->DeviceTree()->RefreshStates();
  }
  lastConnectResult_ = result;
  return online ? 1 : 0;
}

// The monitor's codes are unregistered while the link is still open, then it is closed. The result
// is the link state afterwards: 0 means closed, 1 means still connected.
int CControlDialog::Disconnect() {
  CProjProc* proc = Proc();
  CMainFrame* frame = Frame();
  if (frame && frame->MonitorPane()) frame->MonitorPane()->UnregisterMonitorCodes();
  proc->CloseConnect();
  const bool online = proc->m_pDataSrv && proc->m_pDataSrv->GetConnectState();
  if (frame) {
    frame->UpdateConnectBar(online);
    if (frame->DeviceTree()) frame->DeviceTree()->RefreshStates();
  }
  return online ? 1 : 0;
}

// Writes "1" for servo on or "0" for servo off to the selected device. A failed write ends with 0,
// without the servo bar or the message box, but the jog page has been notified by then. That
// notice is posted, so the page handles it later from its queue and this call does not wait for
// it.
int CControlDialog::ServoCommand(const QString& value) {
  if (!CheckProjectAndDevices()) return 0;
  const int written = Proc()->WriteSelectFunCode(kServoCode, value);
  // The jog page keeps its own servo state and keep-alive: it hears of the
  // command (lParam: the write's result) and switches its servo off.
  if (CPage_7* jog = CPage_7::JogPage()) PostMessage(jog, WM_ZELK_SERVO_OFF, 0, written ? 1 : 0);
  if (!written) return 0;
  owner_ = Frame();
  if (Frame()) Frame()->ShowServoBar(true);
  MessageBoxLan(this, 137, MB_OK);
  return 1;
}

int CControlDialog::StepPage(bool next) {
  CPageProc* pages = CPageProc::Instance();
  return (next ? pages->Next() : pages->Previous()) ? 1 : 0;
}

// A running oscilloscope refuses the command at once. An open project with devices is closed only
// after the user agrees, with Cancel as the default button; a project without devices is replaced
// without a question.
int CControlDialog::ShowProjectDialog(int kind) {
  CProjProc* proc = Proc();
  if (proc->CheckOscRunning()) return 0;
  CProjWnd* wnd = CSingleton<CProjWnd>::Instance();
  wnd->InitWnd();
  if (Logic()->GetProjState() && proc->GetDeviceNum(false) >= 1) {
    if (MessageBoxLan(this, 128, MB_OKCANCEL | MB_DEFBUTTON2 | MB_TOPMOST) != IDOK) return 0;
    CloseDeviceViews();
  }
  // The result is kept because RebuildMenus adds the device menu only while it is not zero.
  m_nProjectLoaded = GetLinkSetup()->ShowConfigPrjIFace(kind, owner_ ? owner_ : Frame(), QString());
  if (!m_nProjectLoaded) {
    proc->InitProj();
    // CloseDeviceViews may have released the line's data service before the dialog was shown, so
    // after a zero result it is closed and created anew. Creation depends on the close having
    // succeeded.
    if (proc->m_pIndustry && proc->m_pDelDevice && proc->m_pDelDevice->CloseIndustryDataSrv())
      proc->m_pIndustry->CreateIndustryDataSrv();
    wnd->RefreshMonitor();
  }
  CMainFrame* frame = Frame();
  owner_ = frame;
  if (frame) {
    frame->DeviceTree()->RefreshTree(0);
    frame->DeviceTree()->SwitchDevice(QString());
    frame->SetProjectTitle(Logic()->GetProjName());
  }
  // This point is reached after a zero result too, so devices that are still present get their
  // poll, link and home page back. With none there is nothing to connect.
  if (proc->GetDeviceNum(false) < 1) return 0;
  if (frame) SendMessage(frame, WM_ZELK_START_POLL, 0, 0);
  Connect();
  if (CheckProjectAndDevices()) OpenFunctionGroupById(kHomePageGroup);
  return 1;
}

// The order is the point here: stops go out while the links can still carry them, pages close,
// codes are unregistered, the poll ends, and only then are the links closed and the data service
// released. Callers reopen what they need themselves.
int CControlDialog::CloseDeviceViews() {
  CMainFrame* frame = Frame();
  CRealMonitorWnd* pane = frame ? frame->MonitorPane() : nullptr;
  // What the monitor's commands started is stopped first, on the monitor's
  // runner, while each page stops what it started as it closes; the links
  // close once those stops are through, one write time-out from here at
  // most (what is unanswered then is left to the drive's watchdog).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeviceStopsBoundMs);
  const bool stopping = pane && pane->StopStarted(nullptr) > 0;
  CPageProc::Instance()->CloseAllPages();
  // The wait ends at a fixed moment taken before the pages closed, so time spent on closing them
  // counts: if that took 200 ms, at most the bound less 200 ms remains. When StopStarted returned
  // 0 there is no wait.
  if (stopping) pane->WaitStopsUntil(deadline);
  if (pane) pane->UnregisterMonitorCodes();
  if (frame) SendMessage(frame, WM_ZELK_STOP_POLL, 0, 0);
  CProjProc* proc = Proc();
  if (proc->m_pIndustry) {
    // A line closes its connection as a whole, other projects close the device's. Either way the
    // release of the data service comes after the close.
    if (proc->m_pIndustry->GetIndustryEffect()) proc->CloseIndustryConnect();
    else proc->CloseDeviceConnect();
    proc->m_pIndustry->ReleaseIndustryDataSrv();
  }
  // No poll runs until the links are open again: the monitor and the tool
  // bar say now what holds, not what the last poll saw.
  if (pane) pane->ShowLinksClosed();
  if (frame) frame->UpdateConnectBar(false);
  return 1;
}

int CControlDialog::LineComm() {
  if (!Proc()->CheckProjState(false)) {
    TopBox(787);
    return 0;
  }
  // The link settings close every page: the user is asked first, and a "No"
  // leaves the pages and the link as they are.
  if (CPageProc::Instance()->PageCount() > 0 &&
      MessageBoxLan(this, kTextLinkClosesPages, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
    return 0;
  // Pages, poll and links are down before the settings dialog opens, so the link is not in use
  // while its settings change.
  CloseDeviceViews();
  const int result = GetLinkSetup()->ShowConfigCommDlg(this, 1, 0);
  if (result == -1) return 0;
  CProjProc* proc = Proc();
  proc->m_nIndustryResetPending = 0;
  CMainFrame* frame = Frame();
  // Result 1 needs only a fresh device tree. Other results that get this far reset the line's data
  // service and refresh the monitor; both ways then connect, and the poll starts after that.
  if (result == 1) {
    if (frame) frame->DeviceTree()->RefreshTree(0);
  } else {
    proc->ResetIndustryDataSrv();
    CSingleton<CProjWnd>::Instance()->RefreshMonitor();
  }
  Connect();
  if (frame) SendMessage(frame, WM_ZELK_START_POLL, 0, 0);
  if (CheckProjectAndDevices()) OpenFunctionGroupById(kHomePageGroup);
  return 1;
}

int CControlDialog::DeviceComm() {
  if (Proc()->CheckOperable() < 0) return 0;
  const int result = GetLinkSetup()->ShowConfigCommDlg(this, 0, 1);
  // Only 11 yields 0, and it does so without a box. The results 10, -1 and -2 each show their own
  // text and yield 1, so a 1 does not prove that the settings were taken over.
  switch (result) {
    case 10: MessageBoxLan(Frame(), 977, MB_OK); return 1;
    case 11: return 0;
    case -1: MessageBoxLan(Frame(), 791, MB_OK); return 1;
    case -2: MessageBoxLan(Frame(), 792, MB_OK); return 1;
    default: return 1;
  }
}

int CControlDialog::AddDevice() {
  if (!Proc()->CheckProjState(false)) {
    TopBox(787);
    return 0;
  }
  // With nine devices the dialog still opens; with ten the user gets box 129 and nothing changes.
  if (Proc()->GetDeviceNum(false) >= kMaxDevices) {
    MessageBoxLan(this, 129, MB_OK);
    return 0;
  }
  if (!GetLinkSetup()->ShowConfigPrjIFace(4, owner_ ? owner_ : Frame(), QString())) return 0;
  if (CMainFrame* frame = Frame()) {
    // The count is read again after the dialog: a first device has the tree refreshed from the
    // start, a further one has it filled again.
    if (Proc()->GetDeviceNum(false) > 1) frame->DeviceTree()->FillTree(true);
    else frame->DeviceTree()->RefreshTree(0);
  }
  return 1;
}

int CControlDialog::SaveAs() {
  if (!Logic()->GetProjState()) return 0;
  QString folder;
  // The offscreen platform shows no folder dialog, so the folder stays empty there. That is
  // handled like a cancelled dialog: nothing is saved and the result is 1.
  if (QGuiApplication::platformName() != "offscreen")
    folder = QFileDialog::getExistingDirectory(owner_ ? owner_ : Frame(), LanText(538), QDir::homePath());
  if (folder.isEmpty()) return 1;
  return SaveProjectCopy(folder);
}

int CControlDialog::SaveProjectCopy(const QString& folder) {
  QString name = Logic()->GetProjName();
  if (name.isEmpty()) name = QStringLiteral("NewProj");
  const QString target = win::JoinPath(folder, name);
  // Any existing file or folder of that name stops the copy, so nothing is overwritten. Only the
  // last level is created, so the chosen folder itself must exist. For folder /data and project
  // Pump the target is Pump inside /data.
  if (QFileInfo::exists(target) || !QDir().mkdir(target)) {
    MessageBoxLan(this, 963, MB_OK);
    return 0;
  }
  // From here the result is 1 even when saving fails; only the box tells the two apart.
  MessageBoxLan(this, Logic()->SavePrjInfoAsPath(target) ? 991 : 992, MB_OK);
  if (CMainFrame* frame = Frame()) frame->SetProjectTitle(Logic()->GetProjName());
  return 1;
}

int CControlDialog::StartFlashbay() {
  CProjProc* proc = Proc();
  if (proc->m_pDataSrv && proc->m_pDataSrv->GetConnectState()) {
    // The tests run from left to right and stop at the first refusal: the user agrees, no
    // oscilloscope runs, the link closes. A refusal in the first two leaves the link open, and the
    // program is not started.
    if (TopBox(1250, nullptr, MB_OKCANCEL) != IDOK || proc->CheckOscRunning() || !proc->CloseConnect()) return 0;
    if (CMainFrame* frame = Frame()) frame->UpdateConnectBar(false);
  }
  const QString path = FlashbayPath();
  const QFileInfo program(path);
  // The file tests come first, so a folder or a file without execute permission is never started.
  // The program runs detached in its own folder and goes on when the workbench ends.
  if (!program.isFile() || !program.isExecutable() || !QProcess::startDetached(path, {}, program.absolutePath())) {
    TopBox(1173);
    return 0;
  }
  return 1;
}

QString CControlDialog::UserManualPath() {
  // The maker's manual when it is installed, else the workbench's own.
  for (const char* name : {"UserManual.pdf", "UserManual.html"}) {
    const QString manual = win::ProgramFolder() + name;
    if (QFileInfo(manual).isFile()) return manual;
  }
  return QString();
}

// Tries in turn a manual window that is already open, a viewer of the system, and the workbench's
// own window. The last step takes the HTML file even when the PDF was the one found above.
int CControlDialog::UserManual() {
  const QString manual = UserManualPath();
  if (manual.isEmpty()) {
    MessageBoxLan(this, 185, MB_OK);
    return 0;
  }
  // The manual open already is brought to the front.
  if (QWidget* open = shell::ManualWindow(this)) {
    open->showNormal();
    open->raise();
    open->activateWindow();
    return 1;
  }
  if (shell::OpenDocument(manual)) return 1;
  // No viewer on this machine took it: the workbench shows its own HTML manual.
  const QString html = win::ProgramFolder() + "UserManual.html";
  return shell::ShowManualWindow(html, this) ? 1 : 0;
}

// ---- the loader's events ----------------------------------------------------------------------------------

void CControlDialog::OnSignalwayEvent(const char* name, int sender, const void* data, int length, void* user) {
  auto* dialog = static_cast<CControlDialog*>(user);
  if (!name || !dialog || std::strcmp(name, signalway::kWorkbenchEvent) != 0) return;
  signalway::CoordMessage message;
  message.FromBytes(data, length);
  signalway::CoordMessage reply;
  std::uint8_t bytes[signalway::kMessageBytes];
  switch (message.kind) {
    case signalway::CoordMessage::Notice: dialog->loaderNotice_ = message.flag; return;
    case signalway::CoordMessage::Query: {
      CProjProc* proc = Proc();
      reply.kind = signalway::CoordMessage::Query;
      reply.flag = proc->m_pDataSrv && proc->m_pDataSrv->GetConnectState() ? 1 : 0;
      break;
    }
    case signalway::CoordMessage::Release: {
      bool released = false;
      // Stops at the first success. Two refusals followed by an OK with a successful close give
      // flag 0, three failures give flag 1. Note the sense: in this reply 0 means released, while
      // in a query's reply 1 means connected.
      for (int i = 0; i < kReleaseAsks && !released; ++i) released = dialog->OnReleaseRequest();
      reply.kind = signalway::CoordMessage::Notice;
      reply.flag = released ? 0 : 1;
      break;
    }
    default: return;
  }
  reply.ToBytes(bytes);
  dialog->pipe_->SendData(bytes, sender);
}

// True means the link is down, also when it was down already, and then the user is not asked.
// False can come from the user, a running oscilloscope or a failed close, and the caller may then
// ask again. The connect bar changes only after the close has succeeded.
bool CControlDialog::OnReleaseRequest() {
  CProjProc* proc = Proc();
  if (!proc->m_pDataSrv || !proc->m_pDataSrv->GetConnectState()) return true;
  if (TopBox(1250, nullptr, MB_OKCANCEL) != IDOK) return false;
  if (proc->CheckOscRunning()) return false;
  if (!proc->CloseConnect()) return false;
  if (CMainFrame* frame = Frame()) frame->UpdateConnectBar(false);
  return true;
}
