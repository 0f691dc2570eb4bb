#include "drivehome/drivehomedlg.h"

#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "drivehome/moduletile.h"
#include "drivehome/tilecontrols.h"
#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/nodekinds.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

// The PC symbol: (L + 2, T + 10) - (L + 64, T + 49).
constexpr int kPcLeft = 2;
constexpr int kPcTop = 10;
constexpr int kPcWidth = 62;
constexpr int kPcHeight = 39;
// Texts of this page (TextBank).
constexpr int kTextNoService = 42600;   // the device has no data service: nothing is shown or read
constexpr int kTextStopFailed = 42601;  // Stop could not be written to: %1
// Module kinds that get an inverter tile (the model record's module type).
bool IsInverterKind(const QString& type) { return type == QLatin1String("Inverter") || type == QLatin1String("Servo"); }

}  // namespace

CDriveHomeDlg::CDriveHomeDlg(const QString& device, QWidget* parent, const tagDriveHomeTimings& timings)
    : QWidget(parent), m_strDevice(device), timings_(timings) {
  setObjectName(QStringLiteral("driveHome"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Before the project frees the device (and its data service) the page
  // shuts down while the service is still there to take the Stops.
  releaseHook_ = CLogicManage::Instance()->AddReleaseHook([this](const QString& device) {
    // The line's page shows the drives of every device on the line.
    if (!line_ && !device.isEmpty() && device != m_strDevice) return;
    Shutdown();
    m_pDataSrv = nullptr;
    for (CDevBaseDlg* tile : Tiles()) tile->m_pDataSrv = nullptr;
  });
}

CDriveHomeDlg::~CDriveHomeDlg() {
  if (CSingleton<CLogicManage>::Exists()) CLogicManage::Instance()->RemoveReleaseHook(releaseHook_);
  Shutdown();
  // Tiles go before the group records that list them.
  for (auto& tile : owned_) tile.reset();
  m_Groups.clear();
}

std::vector<CDevBaseDlg*> CDriveHomeDlg::Tiles() const {
  std::vector<CDevBaseDlg*> out;
  for (const auto& [key, group] : m_Groups) out.insert(out.end(), group->tiles.begin(), group->tiles.end());
  return out;
}

bool CDriveHomeDlg::OnInitDialog() {
  if (started_) return false;
  started_ = true;
  button1_ = new QPushButton(QStringLiteral("Button1"), this);
  button1_->setGeometry(111, 76, 75, 23);  // 74,47 50 x 14 dialog units
  button1_->hide();
  connect(button1_, &QPushButton::clicked, this, [this] { OnBnClickedButton1(); });
  InitSelectedDeviceInfo();
  InitModuleGroup();
  ShowModule();
  ShowPC();
  if (!m_pDataSrv) {
    note_ = new CZelkStatic(this, 0, LanText(kTextNoService));
    note_->setGeometry(80, 18, 640, 24);
    note_->show();
    return true;
  }
  StartPoll();
  return true;
}

QString CDriveHomeDlg::NoteText() const { return note_ ? note_->text() : QString(); }

void CDriveHomeDlg::InitSelectedDeviceInfo() {
  IDeviceManage* db = CLogicManage::Instance()->GetIDeviceInterface();
  if (!db) return;
  deviceType type = Integration;
  if (!db->GetDeviceType(type, m_strDevice)) {
    // Not a device of the project: the line of an industry in industry mode
    // stands for the drives of all its devices, on its one data service.
    IIndustryProc* industry = db->CreateIIndustryIndo();
    if (industry && industry->GetIndustryEffect() && industry->GetIndustryName() == m_strDevice) {
      line_ = true;
      m_pDataSrv = industry->GetIndustryDataSrv();
    }
    return;
  }
  m_nDeviceType = type;
  m_pGetDevice = db->CreateIGetDeviceInfo(m_strDevice);
  m_pSetDevice = db->CreateISetDeviceInfo(m_strDevice);
  if (!m_pGetDevice) return;
  if (type == Integration) {
    m_pDataSrv = m_pGetDevice->GetDataSrv(m_strDevice);
    m_pFunCodes = m_pGetDevice->GetFunCodeInterface(m_strDevice, -1);
  } else if (type == Cascade) {
    m_pDataSrv = m_pGetDevice->GetDataSrv(m_strDevice);
    m_nModuleNum = m_pGetDevice->GetModuleNum(m_strDevice);
  } else {
    m_nModuleNum = m_pGetDevice->GetModuleNum(m_strDevice);
  }
}

void CDriveHomeDlg::InitModuleGroup() {
  if (line_) {
    InitLineGroups();
    return;
  }
  // Without a data service the tiles could neither show nor command anything.
  if (!m_pGetDevice || !m_pDataSrv) return;
  std::vector<_moduleGroupInfo> groups;
  if (!m_pGetDevice->GetModuleGroupInfo(groups, m_strDevice)) return;
  for (const _moduleGroupInfo& g : groups) {
    auto group = std::make_unique<TileGroup>();
    group->name = g.strGroupName;
    for (const int module : g.moduleIds) AddTile(*group, m_pGetDevice, m_pSetDevice, m_strDevice, module);
    m_Groups[g.nGroupId] = std::move(group);
  }
  CheckGroup(m_Groups);
}

void CDriveHomeDlg::InitLineGroups() {
  IDeviceManage* db = CLogicManage::Instance()->GetIDeviceInterface();
  if (!db || !m_pDataSrv) return;
  // A row per device in the project's order: its modules, or the drive
  // itself when it has none.
  QStringList devices;
  db->GetAllDeviceName(&devices);
  int key = 0;
  for (const QString& device : devices) {
    IGetDeviceInfo* get = db->CreateIGetDeviceInfo(device);
    ISetDeviceInfo* set = db->CreateISetDeviceInfo(device);
    if (!get) continue;
    auto group = std::make_unique<TileGroup>();
    group->name = device;
    const int modules = get->GetModuleNum(device);
    for (int i = 0; i < modules; ++i) AddTile(*group, get, set, device, get->GetModuleIdByIndex(device, i));
    if (modules < 1) AddTile(*group, get, set, device, drivehome::kDeviceModuleId);
    if (!group->tiles.empty()) m_Groups[key++] = std::move(group);
  }
  CheckGroup(m_Groups);
}

void CDriveHomeDlg::AddTile(TileGroup& group, IGetDeviceInfo* get, ISetDeviceInfo* set, const QString& device,
                            int module) {
  _DeviceModel model;
  if (!get->GetDeviceModel(model, device, module)) return;
  const bool drive = module < 0;  // a drive without modules: an inverter or a servo
  const int id = drive ? module : model.nUniqueId;
  const QString name = drive ? device : get->GetModuleName(module, device);
  std::unique_ptr<CDevBaseDlg> tile;
  if (drive || IsInverterKind(model.strType)) tile = std::make_unique<CInverterDlg>(id, name, model.strText, this);
  else tile = std::make_unique<CRecaDlg>(id, name, model.strText, this);
  tile->hide();
  tile->m_pGetDevice = get;
  tile->m_pSetDevice = set;
  tile->m_strDevice = device;
  tile->m_nSrvModuleId = get->GetSrvModuleId(device, id);
  SetMonitorFunCode(tile.get(), id);
  SetCMDFunCode(tile.get(), id);
  SetPopMenu(tile.get());
  CDevBaseDlg* t = tile.get();
  tile->m_OnWriting = [this, t](int, int command) { OnTileWriting(t, command); };
  tile->m_OnCommand = [this, t](int, int command, int result) { OnTileCommand(t, command, result); };
  group.tiles.push_back(tile.get());
  owned_.push_back(std::move(tile));
}

void CDriveHomeDlg::CheckGroup(TileGroupMap& groups) {
  if (groups.size() != 1) return;
  std::vector<CDevBaseDlg*> tiles = std::move(groups.begin()->second->tiles);
  groups.clear();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const int key = static_cast<int>(i) / kTilesPerRow;
    auto& group = groups[key];
    if (!group) {
      group = std::make_unique<TileGroup>();
      group->name = kSplitGroupName;
    }
    group->tiles.push_back(tiles[i]);
  }
}

void CDriveHomeDlg::SetMonitorFunCode(CDevBaseDlg* tile, int module) {
  CFunCodeInterface* set = tile->m_pGetDevice->GetFunCodeInterface(tile->m_strDevice, module);
  std::vector<CFunCode>* list = set ? set->GetDevMonitorPar() : nullptr;
  if (!list) return;
  tile->m_MonitorCodes.insert(tile->m_MonitorCodes.end(), list->begin(), list->end());
}

void CDriveHomeDlg::SetCMDFunCode(CDevBaseDlg* tile, int module) {
  CFunCodeInterface* set = tile->m_pGetDevice->GetFunCodeInterface(tile->m_strDevice, module);
  std::vector<CFunCode>* list = set ? set->GetDevControlPar() : nullptr;
  if (!list) return;
  // A module with fewer than four commands gets the buttons it has; the
  // others are disabled (a default record would write 0 to register 0).
  for (std::size_t k = 0; k < tile->m_CmdCodes.size() && k < list->size(); ++k) {
    CFunCode& code = tile->m_CmdCodes[k];
    const CFunCode& entry = (*list)[k];
    code = entry;
    code.width = entry.width;
    code.regAddr = entry.regAddr;
    code.SetAmendValue(entry.GetAmendValue());
    tile->m_CmdDefined[k] = true;
  }
}

void CDriveHomeDlg::SetPopMenu(CDevBaseDlg* tile) {
  using namespace drivehome;
  tile->m_MenuEntries[0] = {LanText(53603), kPageParams};
  tile->m_MenuEntries[1] = {LanText(53604), kPageContinuousScope};
  if (tile->m_nKind == 0) tile->m_MenuEntries[2] = {LanText(53605), kPageTriggerScope};
  tile->m_MenuEntries[3] = {LanText(53606), kPageDpBus};
}

void CDriveHomeDlg::ShowModule() {
  const bool several = m_Groups.size() > 1;
  int row = 0;
  for (auto& [key, group] : m_Groups) {
    int x = kTileLeft;
    const int top = row * kRowHeight;
    for (std::size_t i = 0; i < group->tiles.size(); ++i) {
      CDevBaseDlg* tile = group->tiles[i];
      tile->m_pDataSrv = m_pDataSrv;
      tile->m_bFirstOfGroup = i == 0;
      tile->m_bFirstGroup = i == 0 && row == 0;
      tile->m_bLastOfGroup = i + 1 == group->tiles.size();
      tile->m_bSeveralGroups = several;
      tile->Create();
      const int width = tile->TemplateId() == CDevBaseDlg::kInverterTemplate ? kInverterWidth : kRectifierWidth;
      tile->setGeometry(x, top, width, kRowHeight);
      tile->show();
      x += width;
    }
    ++row;
  }
}

QSize CDriveHomeDlg::ContentSize() const {
  int width = 0;
  for (const auto& [key, group] : m_Groups) {
    int x = kTileLeft;
    for (const CDevBaseDlg* tile : group->tiles) x += tile->width();
    width = std::max(width, x);
  }
  return {width + kTileLeft, static_cast<int>(m_Groups.size()) * kRowHeight};
}

void CDriveHomeDlg::ShowPC() {
  if (m_pPcButton) return;
  m_pPcButton = new CMySkinBtn(this, kPcButtonId);
  m_pPcButton->setGeometry(kPcLeft, kPcTop, kPcWidth, kPcHeight);
  const QString pc = drivehome::IconFile(QStringLiteral("pc.bmp"));
  m_pPcButton->LoadBitmaps(pc, pc, pc, drivehome::IconFile(QStringLiteral("inverter1.bmp")));
  m_pPcButton->show();
  m_pPcButton->raise();
}

void CDriveHomeDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(QPen(win::ToQColor(kFrameColour), 1));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CDriveHomeDlg::OnBnClickedButton1() {
  DriveHomePageRequest request;
  request.nModuleId = drivehome::kDeviceModuleId;
  request.nKind = kDriveHomeOpenPage;
  request.strPageName = drivehome::kPageCodeList;
  SendMessage(parentWidget(), WM_DRIVEHOME_OPEN_PAGE, reinterpret_cast<WPARAM>(&request), 0);
}

void CDriveHomeDlg::OnPocessModuleMsg(const DriveHomePageRequest* request) {
  if (!request || request->nKind != kDriveHomeOpenPage) return;
  DriveHomePageRequest forward;
  forward.nModuleId = request->nModuleId;
  forward.nKind = kDriveHomeOpenPage;
  forward.strPageName = request->strPageName;
  forward.strDevice = request->strDevice;
  SendMessage(parentWidget(), WM_DRIVEHOME_OPEN_PAGE, reinterpret_cast<WPARAM>(&forward), 0);
}

LRESULT CDriveHomeDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DRIVEHOME_MODULE_PAGE: OnPocessModuleMsg(reinterpret_cast<const DriveHomePageRequest*>(wParam)); return 0;
    case WM_DRIVEHOME_BTN_CLICK: return 0;  // the PC button does nothing
    default: return DefWindowProc(this, msg, wParam, lParam);
  }
}

// ---- the poll --------------------------------------------------------------------------------

void CDriveHomeDlg::StartPoll() {
  for (CDevBaseDlg* tile : Tiles()) {
    tagPollTile t;
    t.tile = tile;
    t.target = tile;
    t.srvModuleId = tile->m_nSrvModuleId;
    t.codes = tile->m_MonitorCodes;
    poll_.push_back(std::move(t));
  }
  stop_ = false;
  if (!worker_.Start([this] { PollLoop(); }))
    CLog::Instance()->Error("drive home: the poll of %s could not start", qUtf8Printable(m_strDevice));
}

bool CDriveHomeDlg::Pause(unsigned ms) {
  std::unique_lock<std::mutex> lock(waitMutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void CDriveHomeDlg::PollLoop() {
  // The close ends the poll's wait for the line and its wait for a reply at
  // once: the Stops never wait behind a read that nobody will look at.
  const CDataSrvBase::CLinkWaitCancel cancel(&stop_);
  while (!stop_) {
    for (tagPollTile& t : poll_) {
      if (stop_) return;
      std::vector<tagTileValue> values;
      ReadMonitorFunCode(t.srvModuleId, t.codes, values);
      if (stop_) return;
      t.target->StoreValues(std::move(values));
      PostMessage(t.tile, WM_DRIVEHOME_VALUES_READ, 0, 0);
    }
    ++cycles_;
    if (!Pause(timings_.cycleMs)) return;
  }
}

bool CDriveHomeDlg::ReadMonitorFunCode(int srvModuleId, std::vector<CFunCode>& codes, std::vector<tagTileValue>& out) {
  out.assign(codes.size(), tagTileValue{});
  if (srvModuleId < 0 || !m_pDataSrv->GetModuleConnectState(srvModuleId)) return false;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // The stop flag is looked at between requests, never inside one.
    if (stop_) return true;
    const int r = m_pDataSrv->ReadModuleFunCode(srvModuleId, &codes[i], timings_.readTimeoutMs, true);
    out[i] = {codes[i].GetCurValue(), r == 0};
    if (!Pause(m_pDataSrv->GetOscRunnigState() ? timings_.oscGapMs : timings_.gapMs)) return true;
  }
  return true;
}

// ---- motion ----------------------------------------------------------------------------------

void CDriveHomeDlg::OnTileWriting(const CDevBaseDlg* tile, int command) {
  if (command != CDevBaseDlg::kRunCommand) return;
  // Recorded before the write: a Run whose reply does not come in time may
  // still have been carried out.
  ran_.insert(tile->m_nSrvModuleId);
  // A Stop the service still owes this module would stop the new run.
  if (m_pDataSrv && tile->m_CmdDefined[CDevBaseDlg::kStopCommand])
    m_pDataSrv->DropModuleStop(tile->m_nSrvModuleId, tile->m_CmdCodes[CDevBaseDlg::kStopCommand].regAddr);
}

void CDriveHomeDlg::OnTileCommand(const CDevBaseDlg* tile, int command, int result) {
  if (command != CDevBaseDlg::kStopCommand) return;
  if (result == 0) {
    ran_.erase(tile->m_nSrvModuleId);
    return;
  }
  // A Stop that did not get through to a module this page ran is owed: the
  // service writes it as soon as the module takes it.
  if (!ran_.count(tile->m_nSrvModuleId) || !m_pDataSrv) return;
  if (tile->m_CmdDefined[CDevBaseDlg::kStopCommand])
    m_pDataSrv->KeepModuleStop(tile->m_nSrvModuleId, tile->m_CmdCodes[CDevBaseDlg::kStopCommand]);
}

void CDriveHomeDlg::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  {
    std::lock_guard<std::mutex> lock(waitMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // The Stops go first, ahead of the poll's last read and of everything
  // else waiting for the line; the poll, told to stop, gives its request up
  // and is joined afterwards.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begun = Clock::now();
  const QStringList owed = WriteStops();
  const Clock::time_point stopped = Clock::now();
  worker_.Join(timings_.joinBoundMs);
  const auto ms = [](Clock::duration d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  CLog::Instance()->Info("drive home: %s closes; its Stops took %lld ms, the poll's end %lld ms more",
                         qUtf8Printable(m_strDevice), ms(stopped - begun), ms(Clock::now() - stopped));
  if (!owed.isEmpty())
    MessageBox(nullptr, LanText(kTextStopFailed).arg(owed.join(", ")), QString(), MB_OK | MB_ICONERROR);
}

QStringList CDriveHomeDlg::WriteStops() {
  QStringList left;
  if (ran_.empty() || !m_pDataSrv) return left;
  const CDataSrvBase::CStopLane stops;  // ahead of the monitor waiting for the line
  // One command time-out in all, from the close on: a Stop that does not get
  // through in it is left with the service unwritten.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(CDevBaseDlg::kCommandTimeoutMs);
  for (CDevBaseDlg* tile : Tiles()) {
    if (!ran_.count(tile->m_nSrvModuleId)) continue;
    if (!tile->m_CmdDefined[CDevBaseDlg::kStopCommand]) continue;
    CFunCode stop = tile->m_CmdCodes[CDevBaseDlg::kStopCommand];
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (rest > 0 && m_pDataSrv->GetModuleConnectState(tile->m_nSrvModuleId)) {
      CFunCode write = stop;
      const int r =
          m_pDataSrv->WriteModuleFunCode(tile->m_nSrvModuleId, &write, static_cast<unsigned>(rest), true, true);
      if (r == 0) continue;
      CLog::Instance()->Error("drive home: Stop to module %d of %s failed (%d)", tile->m_nModuleId,
                              qUtf8Printable(m_strDevice), r);
    }
    // Owed: the service writes it once the module answers again.
    m_pDataSrv->KeepModuleStop(tile->m_nSrvModuleId, stop);
    left << tile->m_strModuleName;
  }
  ran_.clear();
  return left;
}
