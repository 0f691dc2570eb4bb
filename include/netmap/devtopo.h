// CDevTopo: the bus topology of a cascade device: a thick bus line with one
// drop per module and, under each drop, a box with the module's name, its
// station, its serial number (from its nameplate), its online state, its
// last fault and run-status values and six status parameters U0-00..U0-05.
//
//   CDevTopo* topo = new CDevTopo("TQ470_1", page);
//   topo->OnInitDialog();    // device looked up, the 3 s pass timer running
//   ...
//   topo->Shutdown();        // a running pass stopped and joined
//
// A pass (every 3 s, while the view is shown) runs on a worker of its own
// (`netmap-pass`): per online module one nameplate read in the view's life
// (500 ms) and the status reads (200 ms each), into copies of the codes; the
// results come back by value with WM_NETMAP_PASS_DONE and the view repaints.
// A hidden view reads nothing. Modules are addressed by their ids.
#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "paramcatalog/funcode.h"

struct tagRunStatusEntry;
#include "portlayer/workerthread.h"
#include "win/msgids.h"
#include "winui/messages.h"
#include "winui/timers.h"

class CDataSrvBase;
class CFunCodeInterface;
class IGetDeviceInfo;
class ISetDeviceInfo;

// WM_NETMAP_PASS_DONE (posted to the view): the worker's results arrived.

struct tagTopoTimings {
  unsigned periodMs = 3000;           // between two passes
  unsigned nameplateTimeoutMs = 500;  // one nameplate read
  unsigned statusTimeoutMs = 200;     // one status read
  unsigned joinBoundMs = 3000;        // the join logs after this long
};

class CDevTopo : public QWidget, public CMsgReceiver {
 public:
  static constexpr int kTemplateId = 20000;
  static constexpr UINT_PTR kPassTimer = 1;
  // Geometry of the drawing (px, from the client's top left).
  static constexpr int kBusLeft = 150;
  static constexpr int kBusTop = 30;
  static constexpr int kModulePitch = 220;
  static constexpr int kDropLength = 20;
  static constexpr int kBoxHalfWidth = 95;
  static constexpr int kBoxTop = 22;      // below the bus
  static constexpr int kBoxBottom = 420;  // below the bus
  static constexpr int kLineStep = 28;
  // Colours (COLORREF).
  static constexpr COLORREF kFrameColour = 0xB7512C;
  static constexpr COLORREF kOfflineColour = 0x5E5E5E;
  static constexpr COLORREF kNameColour = 0x3897FF;
  // Nameplate: registers read, and where the serial number lies.
  static constexpr int kNameplateRegisters = 32;
  static constexpr int kSerialFirstByte = 43;
  static constexpr int kSerialBytes = 6;
  // Texts (TextBank).
  static constexpr int kTextRunStatus = 108;
  static constexpr int kTextFault = 109;
  static constexpr int kTextOnline = 727;
  static constexpr int kTextOffline = 728;

  // What one box shows.
  struct tagBox {
    int moduleId = -1;
    QRect box;
    bool online = false;
    QStringList lines;  // the six head lines, then the status blocks drawn
    QRect text;         // where the status blocks were drawn (inside the box)
  };

  CDevTopo(const QString& device, QWidget* parent, const tagTopoTimings& timings = tagTopoTimings());
  ~CDevTopo() override;

  void SetCurDevName(const QString& device) { m_strDevice = device; }
  bool OnInitDialog();
  // Stops the timer and a running pass (joined).
  void Shutdown();
  // One timer tick: a pass when the view is shown and none runs.
  void OnTimer(UINT_PTR id);

  // The serial number in nameplate bytes: bytes 43..48 up to the first zero, GBK.
  static QString SerialFromNameplate(const BYTE* data, int length);
  // The drop of module i and its box, in a client rectangle.
  static int DropX(const QRect& client, int index) { return client.left() + kBusLeft + kModulePitch * index; }
  static QRect ModuleBox(const QRect& client, int index);
  // Where the status blocks go in a box's text rectangle: one rectangle per
  // block drawn, each below the one before (2 px apart); after a block whose
  // end passes the rectangle's bottom no further block is drawn (the box is
  // drawn as tall as that block needs).
  static std::vector<QRect> LayoutBlocks(const QFontMetrics& fm, QRect text, const QStringList& blocks);

  void SetModuleSN(int module, const QString& text);
  QString GetModuleSN(int module);
  bool GetModuleSNReadState(int module);
  int ModuleCount() const { return static_cast<int>(modules_.size()); }
  int Passes() const { return passes_.load(); }
  bool PassRunning() const { return worker_.IsRunning(); }
  // The boxes the last paint drew.
  std::vector<tagBox> DrawnBoxes() const { return drawn_; }
  win::CTimerSet& Timers() { return timers_; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  struct tagStatus {
    QString number;
    QString name;
    QString value;  // as shown (an option code's meaning); empty until read
    QString unit;   // shown beside the number, so that the value keeps its line
  };
  struct tagModule {
    int id = -1;
    int srvId = -1;
    QString name;
    int fault = 0;
    int faultKind = 0;  // of the fault entry: 1 hexadecimal digits, else decimal
    int runStatus = 0;
    const tagRunStatusEntry* runEntry = nullptr;  // how a run-status value reads (the module's set's)
    std::vector<tagStatus> status;                // the status codes the module's set knows, in order
  };
  // One pass's work and results (the worker's own).
  struct tagPassModule {
    int srvId = -1;
    bool readSerial = false;
    std::vector<CFunCode> status;
    bool hasFault = false, hasRun = false;
    CFunCode fault, run;
    // results
    bool online = false;
    bool serialRead = false;
    QString serial;
    std::vector<bool> statusOk;
    bool faultOk = false, runOk = false;
  };

  void InitSelectedDeviceInfo();
  void RunPass(std::vector<tagPassModule>& work);
  void TakeResults();

  QString m_strDevice;
  const tagTopoTimings timings_;
  const QStringList statusNumbers_;
  IGetDeviceInfo* m_pGetDevice = nullptr;
  ISetDeviceInfo* m_pSetDevice = nullptr;
  CDataSrvBase* m_pDataSrv = nullptr;
  CFunCodeInterface* m_pFunCodes = nullptr;
  std::vector<tagModule> modules_;
  std::map<int, std::pair<QString, bool>> serials_;  // module id -> (text, read)
  std::vector<tagBox> drawn_;
  bool shutDown_ = false;

  CWorkerThread worker_{"netmap-pass"};
  std::atomic<bool> stop_{false};
  std::mutex resultMutex_;
  std::vector<tagPassModule> results_;
  bool hasResults_ = false;
  std::atomic<int> passes_{0};
  win::CTimerSet timers_{this, [this](UINT_PTR id) { OnTimer(id); }};
};
