// The Kelq home page: a dark panel with the device's title and one tile per
// module (its name, nameplate version, model, online state, live monitor
// values and a button per command code), the monitor values read by a
// worker and shown by a one-second timer, and a module renamed in its tile
// through the project logic.
//
// The page owns its brushes and fonts (no cache shared between pages); the
// worker is a CWorkerThread that reads into copies of the modules' monitor
// codes and hands the values over by value; it is joined when the page
// goes. A guarded command (register 0x0D05 of an axis) is checked first
// (the axis is ready, not faulted) and only then written, on the page's
// command worker (one command at a time: another tile's click while one runs
// waits its turn, the same command again is not sent twice),
// so the window never waits for its four requests; its tile shows the
// outcome. A module acts on its run command only at the strobe (register
// 0x0D00 of the axis := 1), with whatever the command register holds then:
// when the page closes it sets the command it wrote back to 0 and, where its
// strobe may have gone out, strobes again so that the module stops; the
// strobe goes only after the module took the 0 (a strobe on a kept run
// command would start the module again). These resets go first, on the stop
// lane; the workers, whose requests end with the close, put no frame on the
// line after them and are joined afterwards.
#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "defstore/devicerecords.h"
#include "paramcatalog/commandregisters.h"
#include "paramcatalog/funcode.h"
#include "portlayer/workerthread.h"
#include "projectcore/driverobserver.h"
#include "win/msgids.h"
#include "winui/messages.h"
#include "winui/timers.h"
#include "zelkcontrols/zelkbutton.h"

class CDataSrvBase;
class CFunCodeInterface;
class IGetDeviceInfo;
class QLabel;
class QLineEdit;

namespace kelq {

// ---- what the page computes -----------------------------------------------------------
constexpr COLORREF kPanelColour = 0x443021;
constexpr COLORREF kTileColour = 0x5C4332;
constexpr COLORREF kTitleTextColour = 0x990000;
constexpr COLORREF kLabelColour = 0xFFFFFF;
constexpr COLORREF kOfflineColour = 0x0000FF;
constexpr COLORREF kOnlineColour = 0x64FF00;
constexpr COLORREF kStaleColour = 0x969696;  // a value of an offline module: not current
constexpr int kTileWidth = 185;
constexpr int kTileGap = 25;
constexpr int kMinTileHeight = 300;
// The title colour of a model's colour index (white past the seventh).
COLORREF TitleColour(int index);
// The height a tile of `monitors` rows and `buttons` command buttons needs.
int NeededHeight(int monitors, int buttons);
// Tile heights of a row of tiles: never shrinking, each at least its need.
std::vector<int> TileHeights(const std::vector<int>& needed);
// The right edge of the last of n tiles, from a client left of 0.
inline int MaxWidth(int tiles) { return tiles > 0 ? 5 + (kTileWidth + kTileGap) * tiles : 0; }
// "V1.2" from nameplate bytes 6 and 7.
QString VersionText(unsigned char byte6, unsigned char byte7);
// A guarded command: register 0x0D05 of an axis (0x0D05 + n x 0x2000).
inline bool IsGuardedCommand(unsigned address) { return cmdreg::IsGuardedRunCommand(address); }
// The axis base of a guarded command's register.
inline unsigned GuardedBase(unsigned address) { return cmdreg::GuardedBase(address); }
// The strobe of that axis: := 1 makes the module act on its command register.
inline unsigned GuardedStrobe(unsigned address) { return cmdreg::GuardedStrobe(address); }
// How a guarded command's sequence ended (WM_KELQ_COMMAND_DONE's wParam).
enum class GuardedOutcome : int { Done, NotReady, Faulted, Failed, Stopped };

// The colour indexes of the model keys in order of their first showing.
class CModelKeys {
 public:
  int IndexOf(const QString& key);
  const std::vector<QString>& Keys() const { return keys_; }

 private:
  std::vector<QString> keys_;
};

struct tagKelqTimings {
  unsigned refreshMs = 1000;   // the tiles' timer
  unsigned readMs = 150;       // a monitor read
  unsigned gapMs = 20;         // between two reads
  unsigned gapScopeMs = 100;   // between two reads while the oscilloscope runs
  unsigned sweepMs = 800;      // between two sweeps
  unsigned nameplateMs = 500;  // the nameplate read
  unsigned commandMs = 1000;   // command writes and their checks
};

// One module: what its tile shows and what the worker reads.
struct tagKelqModule {
  int moduleId = -1;  // the data service's id
  int nodeId = -1;    // the device database's id
  QString name;
  _DeviceModel model;
  CFunCodeInterface* funCodes = nullptr;  // null: an empty tile
  std::vector<CFunCode> monitors;         // the UI thread's copies
  std::vector<CFunCode*> commands;        // borrowed from the set
};

}  // namespace kelq

// A button of a tile: the skinned button that tells its tile of a click by
// WM_SKINBTN_CLICK carrying its id.
class CSkinBtnEx : public CZelkButton {
 public:
  CSkinBtnEx(QWidget* parent, int id, const QString& caption);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class CMainIFaceDlg;

// One module's tile.
class CDriveDlg : public QWidget, public CMsgReceiver {
 public:
  static constexpr int kFirstButtonId = 0x210A;
  static constexpr int kNameEditId = 6001;

  CDriveDlg(CMainIFaceDlg* owner, kelq::tagKelqModule* module, int colourIndex);
  // Rows and buttons; the extra height the tile needs beyond its height.
  void Build();
  int LayoutChildren();
  void RefreshValues();
  void SetModuleName(const QString& name);
  QString ModuleName() const { return module_->name; }
  QString TitleText() const;
  QString ValueText(int row) const;  // 0 version, 1 model, 2 state, 3.. monitors
  QColor ValueColour(int row) const;
  int ColourIndex() const { return colourIndex_; }
  COLORREF TitleColour() const { return kelq::TitleColour(colourIndex_); }
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  CSkinBtnEx* Button(int i) const { return i >= 0 && i < ButtonCount() ? buttons_[i] : nullptr; }
  int NeededHeight() const;
  // The tile's width: kTileWidth, wider when a row label needs more room
  // than the label column gives (the label column widens with it).
  int NeededWidth() const;
  kelq::tagKelqModule* Module() const { return module_; }
  // Writes command code i (as its button does).
  void WriteCommand(int index);
  void BeginRename();
  // Ends a rename: a changed name goes to the project logic.
  void EndRename();
  QLineEdit* NameEdit() const { return edit_; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The outcome of a guarded command (on the window thread).
  void OnGuardedOutcome(kelq::GuardedOutcome outcome, int index);
  void Fail(CFunCode* code);
  QLabel* MakeRow(const QString& text, bool label, COLORREF colour, int id);
  int LabelWidth() const;

  CMainIFaceDlg* owner_;
  kelq::tagKelqModule* module_;
  int colourIndex_;
  QLabel* title_ = nullptr;
  std::vector<QLabel*> labels_;
  std::vector<QLabel*> values_;
  std::vector<CSkinBtnEx*> buttons_;
  QLineEdit* edit_ = nullptr;
  QRect nameRect_;
};

// The page.
class CMainIFaceDlg : public QWidget, public CMsgReceiver, public IDriverObserver {
 public:
  static constexpr UINT_PTR kRefreshTimer = 1;

  CMainIFaceDlg(QWidget* parent, const QString& device, const kelq::tagKelqTimings& timings = kelq::tagKelqTimings());
  ~CMainIFaceDlg() override;  // resets guarded commands, then joins the workers
  // Binds the device from the project's device database; false when it has
  // no modules (nothing is made then).
  bool Init();
  // For tests: the data service, the title and the modules given directly.
  bool Init(CDataSrvBase* srv, const QString& title, std::vector<kelq::tagKelqModule> modules);

  int GetWndMaxWidth() const { return maxWidth_; }
  int TileCount() const { return static_cast<int>(tiles_.size()); }
  CDriveDlg* Tile(int i) const { return i >= 0 && i < TileCount() ? tiles_[i] : nullptr; }
  QString TitleText() const;
  CDataSrvBase* Service() const { return srv_; }
  const QString& DeviceName() const { return device_; }
  const kelq::tagKelqTimings& Timings() const { return timings_; }
  win::CTimerSet& Timers() { return timers_; }
  int Sweeps() const { return sweeps_.load(); }
  // The nameplate version the worker read of a module ("" before it was read).
  QString VersionOf(int moduleId);
  bool WorkerRunning() const { return worker_.IsRunning(); }
  // Runs a tile's guarded command `index` on the command worker; its tile
  // gets WM_KELQ_COMMAND_DONE with the outcome. While another guarded
  // command runs, the command waits its turn (another tile's Run is never
  // lost); the same command once more while it runs or waits is not sent
  // twice (false).
  bool StartGuardedCommand(CDriveDlg* tile, int index);
  // From a guarded command's start until its tile has the outcome, and
  // while commands wait their turn.
  bool CommandRunning() const { return commandBusy_ || !queued_.empty(); }
  // The tile has the outcome: the next command waiting goes.
  void GuardedCommandDone();
  // A guarded command's register this page wrote (module id, address), and
  // its strobe (the module may act on the command).
  void NoteGuardedWrite(int module, unsigned address);
  void NoteGuardedStrobe(int module, unsigned address);
  // Every register noted := 0, then its strobe where one was noted (page
  // close, project change); what the modules did not take is kept with the
  // service, which writes it in that order once they answer.
  void ResetGuardedCommands();
  // Renames through the project logic; the tile follows the notice.
  std::function<int(QString oldName, QString& newName, QString device)> renameModule;

  // IDriverObserver
  void DriveRename(QString newName, QString oldName, QString device) override;
  void DriveAdd(QString, QString) override {}
  void DriveDel(QString, QString) override {}
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Layout();
  void Start();
  void Poll();
  void OnValues();
  void OnTimer(UINT_PTR id);
  // On the command worker: the checks and writes of a guarded command.
  kelq::GuardedOutcome RunGuardedCommand(int module, CFunCode& code);

  QString device_;
  kelq::tagKelqTimings timings_;
  CDataSrvBase* srv_ = nullptr;
  QLabel* title_ = nullptr;
  std::vector<std::unique_ptr<kelq::tagKelqModule>> modules_;
  std::vector<CDriveDlg*> tiles_;
  int maxWidth_ = 0;
  bool observing_ = false;
  // the worker: each module's register set to read and the values it read
  struct tagPollCode {
    int module;
    CFunCode code;  // the worker's own copy
  };
  std::vector<tagPollCode> pollCodes_;  // the worker's only
  std::mutex valuesMutex_;
  std::map<std::pair<int, int>, unsigned> values_;  // (tile, row) -> raw; guarded
  std::map<int, QString> versions_;                 // module id -> nameplate version; guarded
  std::atomic<bool> stop_{false};
  std::atomic<int> sweeps_{0};
  CWorkerThread worker_{"kelq-home"};
  CWorkerThread commandWorker_{"kelq-command"};
  bool commandBusy_ = false;  // the window thread's
  // The window thread's: the command that runs, and those waiting their turn.
  std::pair<CDriveDlg*, int> running_{nullptr, -1};
  std::deque<std::pair<CDriveDlg*, int>> queued_;
  bool LaunchGuardedCommand(CDriveDlg* tile, int index);
  struct tagGuarded {
    int module;
    unsigned address;
    bool strobed;  // the strobe after the command may have gone out
  };
  std::mutex guardedMutex_;
  std::vector<tagGuarded> guarded_;
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};

// The facade the home page's host owns.
class IMainIFace {
 public:
  IMainIFace();
  ~IMainIFace();
  IMainIFace(const IMainIFace&) = delete;
  IMainIFace& operator=(const IMainIFace&) = delete;

  // 1 when the page was made; 0 with no parent, when made already, or for
  // a device without modules (nothing is made: the facade stays not created).
  int CreateMainIFaceWnd(const QRect& rect, QWidget* parent, const QString& device,
                         const kelq::tagKelqTimings& timings = kelq::tagKelqTimings());
  int IsCreate() const { return created_; }
  void ShowWnd(int show, int = 0);
  void UpdateWndSize(const QRect& rect);
  int GetWndMaxWidth() const;
  CMainIFaceDlg* Window() const { return wnd_; }
  // The widget the home page's chooser shows for a Kelq device (null
  // without modules); owned by `parent`.
  static QWidget* CreateHomeWidget(QWidget* parent, const QString& device);

 private:
  int created_ = 0;
  CMainIFaceDlg* wnd_ = nullptr;
};
