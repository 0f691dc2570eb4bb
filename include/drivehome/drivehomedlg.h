// CDriveHomeDlg: the home page of a multi-module drive (a cascade device:
// inverter, servo and rectifier modules on one bus behind one link). A PC
// symbol at the top left and, in rows, one tile per module (moduletile.h);
// a worker reads the monitor values of every online module in cycles and
// hands them to the tiles; a click on a module's picture or a choice in its
// menu asks the host for that module's page with WM_DRIVEHOME_OPEN_PAGE.
//
//   CDriveHomeDlg* home = new CDriveHomeDlg("TQ470_1", page);
//   home->OnInitDialog();   // tiles, layout, poll running
//   ...
//   home->Shutdown();       // Stop to what it ran, then the poll joined
//   delete home;
//
// Threads: the user-interface thread owns the page and the tiles. The poll
// (`drivehome-poll`, a CWorkerThread) reads into code copies of its own,
// stores each module's values in its tile by value and posts
// WM_DRIVEHOME_VALUES_READ; it stops on a flag, which also ends its wait for
// the line and for a reply, and is joined before any tile goes. A device without a data service polls
// nothing and says so on the page.
//
// Motion: Run starts a module. A module is recorded as started before its
// Run is written (a Run whose reply came late may have been carried out),
// and stays recorded until a Stop to it was accepted, whether its tile went
// offline meanwhile or not. When the page shuts down (page close, workbench
// close, project change) every module recorded gets Stop (command code 3);
// a Stop that does not get through (the module or the link offline, the
// write refused or unanswered) is left with the device's data service,
// which writes it as soon as the module answers again
// (CDataSrvBase::KeepModuleStop), and the page says which modules those are.
// The Stops go first, on the stop lane (ahead of the poll and the monitor),
// within one command time-out in all from the close: what is not through by
// then is left with the service without a write.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "drivehome/drivehomemsgs.h"
#include "drivehome/moduletile.h"
#include "modelcatalog/devicerecords.h"
#include "paramcatalog/funcode.h"
#include "portlayer/workerthread.h"
#include "winui/messages.h"

class CDataSrvBase;
class CDevBaseDlg;
class CFunCodeInterface;
class CMySkinBtn;
class CZelkStatic;
class IGetDeviceInfo;
class ISetDeviceInfo;
class QPushButton;

// One row of tiles.
struct TileGroup {
  QString name;
  std::vector<CDevBaseDlg*> tiles;
};
using TileGroupMap = std::map<int, std::unique_ptr<TileGroup>>;

// The periods of the poll (ms); tests hand in short ones.
struct tagDriveHomeTimings {
  unsigned cycleMs = 2000;       // pause between two cycles
  unsigned readTimeoutMs = 200;  // one code's reply
  unsigned gapMs = 20;           // after each read
  unsigned oscGapMs = 200;       // after each read while an oscilloscope runs
  unsigned joinBoundMs = 3000;   // the join logs after this long
};

class CDriveHomeDlg : public QWidget, public CMsgReceiver {
 public:
  static constexpr int kTemplateId = 2000;
  static constexpr int kButton1Id = 2000;
  static constexpr int kPcButtonId = 4000;
  static constexpr int kRowHeight = 520;
  static constexpr int kTileLeft = 20;
  static constexpr int kInverterWidth = 250;
  static constexpr int kRectifierWidth = 290;
  static constexpr int kTilesPerRow = 4;  // a lone group is cut into rows of this many
  static constexpr COLORREF kFrameColour = RGB(44, 81, 183);
  inline static const QString kSplitGroupName = QStringLiteral("NLL");

  CDriveHomeDlg(const QString& device, QWidget* parent, const tagDriveHomeTimings& timings = tagDriveHomeTimings());
  ~CDriveHomeDlg() override;

  void SetCurDevName(const QString& device) { m_strDevice = device; }
  QString DeviceName() const { return m_strDevice; }
  // The start: device access, tiles, group split, layout, PC button, poll.
  bool OnInitDialog();
  // Writes Stop to the modules this page ran (reported when one fails), then
  // joins the poll. Safe to call more than once.
  void Shutdown();
  // The code list of the device (the hidden button 2000).
  void OnBnClickedButton1();

  // Redistributes a lone group into rows of four named "NLL" (keys 0, 1, ...);
  // several groups or none stay as they are.
  static void CheckGroup(TileGroupMap& groups);

  const TileGroupMap& Groups() const { return m_Groups; }
  std::vector<CDevBaseDlg*> Tiles() const;
  CMySkinBtn* PcButton() const { return m_pPcButton; }
  bool HasDataService() const { return m_pDataSrv != nullptr; }
  // The note the page shows when it cannot poll (empty otherwise).
  QString NoteText() const;
  // The room the rows take (the host scrolls over it).
  QSize ContentSize() const;
  // Poll cycles completed so far.
  int PollCycles() const { return cycles_.load(); }
  bool Polling() const { return worker_.IsRunning(); }
  // Modules whose Run was written (or attempted) and no Stop accepted since,
  // by their ids on the data service (the module ids outside industry mode).
  std::set<int> RunningModules() const { return ran_; }
  // The page of an industry's line: the drives of all its devices.
  bool IsLine() const { return line_; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  struct tagPollTile {
    HWND tile;
    CDevBaseDlg* target = nullptr;  // alive while the poll runs (joined before the tiles go)
    int srvModuleId = -1;
    std::vector<CFunCode> codes;  // the poll's own copies
  };

  void InitSelectedDeviceInfo();
  void InitModuleGroup();
  // The line's page: a row per device of the line.
  void InitLineGroups();
  // The tile of `module` of `device` (drivehome::kDeviceModuleId: the drive
  // itself, a device without modules) at the end of `group`.
  void AddTile(TileGroup& group, IGetDeviceInfo* get, ISetDeviceInfo* set, const QString& device, int module);
  void ShowModule();
  void ShowPC();
  void SetMonitorFunCode(CDevBaseDlg* tile, int module);
  void SetCMDFunCode(CDevBaseDlg* tile, int module);
  void SetPopMenu(CDevBaseDlg* tile);
  void StartPoll();
  void PollLoop();
  bool ReadMonitorFunCode(int srvModuleId, std::vector<CFunCode>& codes, std::vector<tagTileValue>& out);
  // Waits up to `ms` or until the stop flag; false when stopped.
  bool Pause(unsigned ms);
  void OnTileWriting(const CDevBaseDlg* tile, int command);
  void OnTileCommand(const CDevBaseDlg* tile, int command, int result);
  // Stop to every module this page ran, within one command time-out in all;
  // the names of the modules whose Stop was left with the service.
  QStringList WriteStops();
  void OnPocessModuleMsg(const DriveHomePageRequest* request);

  QString m_strDevice;
  const tagDriveHomeTimings timings_;
  IGetDeviceInfo* m_pGetDevice = nullptr;
  ISetDeviceInfo* m_pSetDevice = nullptr;
  CDataSrvBase* m_pDataSrv = nullptr;
  CFunCodeInterface* m_pFunCodes = nullptr;
  int m_nModuleNum = 0;
  int m_nDeviceType = -1;
  TileGroupMap m_Groups;
  std::vector<std::unique_ptr<CDevBaseDlg>> owned_;
  CMySkinBtn* m_pPcButton = nullptr;
  QPushButton* button1_ = nullptr;
  CZelkStatic* note_ = nullptr;
  bool started_ = false;
  bool shutDown_ = false;
  bool line_ = false;
  int releaseHook_ = 0;  // CLogicManage's hook before the project frees the device

  std::vector<tagPollTile> poll_;
  CWorkerThread worker_{"drivehome-poll"};
  std::atomic<bool> stop_{false};
  std::mutex waitMutex_;
  std::condition_variable wake_;
  std::atomic<int> cycles_{0};
  std::set<int> ran_;
};
