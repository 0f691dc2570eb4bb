// The WN wizard's access to its device: the binding of one cascade device
// (its data service and the parameter sets of modules 1 to 5), the pages'
// reads and writes of module codes by number text, and the run register
// through which every start of a module goes so that each exit path can send
// the matching stop.
//
// A wizard owns one CWNModules; its pages hold a pointer to it. Nothing is
// process-wide: two wizards never write to each other's device, and a binding
// ends with its wizard (or when the project drops the device).
//
// Module numbers are the bus modules' ids: 1 hoist, 2 crowd, 3 return travel,
// 4 rectifier, 5 the auxiliary drive of step 6. Each module has its own
// parameter set; a code of module 5 is never looked up in module 1's set.
//
// User-interface thread only, except ReadFromDrive, which the step-0 load calls
// from its worker (the link serialises the requests itself).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "paramcatalog/funcode.h"

class CDataSrvBase;
class CFunCodeInterface;

namespace trialrun {

constexpr int kWnModules = 5;  // modules 1 .. 5
constexpr int kWnRectifier = 4;
constexpr int kWnAuxiliary = 5;
constexpr unsigned kWnAccessMs = 1000;  // time-out of one module read or write

// What the wizard needs of a link to the module bus. The production link is
// the device's data service; tests hand in their own.
class IWNLink {
 public:
  virtual ~IWNLink() = default;
  virtual bool Connected() = 0;
  virtual bool ModuleConnected(int module) = 0;
  // 0 read (the code's current value set), else negative.
  virtual int Read(int module, CFunCode* code, unsigned timeoutMs) = 0;
  // Writes the code's amend value: 0 written, else negative.
  virtual int Write(int module, CFunCode* code, unsigned timeoutMs) = 0;
  // Puts the code into the service's real-time monitor.
  virtual void AddMonitor(int module, CFunCode* code) = 0;
  // Takes the code off the service's monitor before its owner frees it.
  virtual void RemoveMonitor(CFunCode* /*code*/) {}
  // Whether the service monitors that register of the module already.
  virtual bool Monitored(int /*module*/, unsigned /*regAddr*/) { return false; }
  // The value the service's monitor last read into another window's code of
  // that module and register (the service monitors each register once, in
  // the code listed first): true and *value when there is one.
  virtual bool MonitoredElsewhere(int /*module*/, const CFunCode& /*own*/, unsigned* /*value*/) { return false; }
  // Leaves a stop that did not get through with the service, which outlives
  // the wizard and writes it once the module answers again; a start of that
  // register drops it.
  virtual void KeepStop(int /*module*/, const CFunCode& /*stop*/) {}
  virtual void DropStop(int /*module*/, unsigned /*regAddr*/) {}
};

// The data service as a link (not owned).
std::shared_ptr<IWNLink> MakeDataSrvLink(CDataSrvBase* srv);

// The runs a wizard can start.
enum class WNRunKind {
  Command,  // "20-00" := 1 (run), stopped by "20-00" := 5
  Check,    // the rectifier's circuit check "AF-15" := 2, stopped by "AF-15" := 0
};

class CWNModules;

// The run register. A start is recorded before it is written, so a start
// whose reply failed is still stopped; a stop that does not get through
// keeps the record, its stop owed until a write of it is accepted.
class CWNRunRegister {
 public:
  // Writes of an owed stop that its module refuses while it answers, at most.
  static constexpr int kStopTries = 3;

  explicit CWNRunRegister(CWNModules& modules) : modules_(modules) {}

  struct Run {
    QPointer<QObject> owner;  // the page that started it
    QObject* ownerKey = nullptr;
    int module = 0;
    WNRunKind kind = WNRunKind::Command;
    bool carried = false;      // outlives the step that started it (the rectifier's run)
    bool stopPending = false;  // the stop did not get through: it is owed
    int refusals = 0;          // writes of the owed stop refused while the module answered
    bool ownerTold = false;    // the page heard that its run ended
  };

  // Records the run (once per owner, module and kind), then writes its start:
  // 0 written, -1 not (the record stays). A stop still owed for that module
  // and kind is void.
  int Start(QObject* owner, int module, WNRunKind kind, bool carried = false);
  // Writes the stop of the owner's run of that module and kind (also when no
  // start was recorded: a stop button always acts). 0 written (the records
  // of that module and kind go), -1 not (they stay, their stop owed).
  int Stop(QObject* owner, int module, WNRunKind kind);
  // Whether a start of the owner is recorded (attempted and not yet stopped).
  bool Started(const QObject* owner) const;
  bool Started(const QObject* owner, int module, WNRunKind kind) const;
  // Stops every recorded run whose owner is `scope` or inside it; carried
  // runs only with `withCarried`. The number of stops that failed (owed).
  int StopWithin(const QObject* scope, bool withCarried);
  // Closing the wizard: every run is stopped; a stop that does not get
  // through (the module or the link offline, refused, unanswered) is left
  // with the device's service (IWNLink::KeepStop). Once one write has taken
  // the request time-out, the rest go to the service without a write, so the
  // close never waits longer than that. The number left with the service.
  int StopAll();
  // One look at the modules (the wizard's watch): a module that stopped
  // answering (or the whole link) ends its runs: a stop is attempted, then
  // owed, and the owners are told. An owed stop is written as soon as its
  // module answers; refused kStopTries times while the module answers, it is
  // given up and onStopRefused says so.
  void Watch();
  const std::vector<Run>& Runs() const { return runs_; }
  // Tells a page that its run ended without its own stop (link loss, leaving,
  // an owed stop written).
  std::function<void(QObject* owner, bool linkLost)> onEnded;
  // An owed stop of the module was refused kStopTries times and given up.
  std::function<void(int module)> onStopRefused;

 private:
  int WriteStop(const Run& r);
  void Ended(QObject* owner, bool linkLost);
  CWNModules& modules_;
  std::vector<Run> runs_;
  bool moduleUp_[kWnModules + 1] = {true, true, true, true, true, true};
};

class CWNModules {
 public:
  CWNModules();
  ~CWNModules();
  CWNModules(const CWNModules&) = delete;
  CWNModules& operator=(const CWNModules&) = delete;

  // Binds the device of the open project: 1 when it is a cascade device with
  // exactly five modules, a data service and parameter sets for modules 1 to
  // 4; else 0 and nothing stays bound. Module 5's set is bound when present.
  int Bind(const QString& device);
  // Forgets the device (pages then read "0" and write nothing).
  void Release();
  bool Bound() const { return bound_; }
  QString Device() const { return device_; }
  CDataSrvBase* DataSrv() const { return srv_; }
  CFunCodeInterface* Set(int module) const;
  // The module's name in the project ("WN-M_3_Return"); empty when unbound.
  QString Name(int module) const;
  // The link in use: the device's data service, or the one a test hands in
  // (used by every binding from then on).
  void UseLink(std::shared_ptr<IWNLink> link) {
    testLink_ = link;
    if (bound_) link_ = std::move(link);
  }
  IWNLink* Link() const { return link_.get(); }

  bool Connected() const;
  // The module's code of that number (whole text), or its own element of the
  // command codes "10-00", "20-00", "30-00". Null when not found.
  CFunCode* Find(int module, const QString& number) const;
  // amend value := value, then the write: 0 written, -1 not (offline, unknown
  // code or refused).
  int WriteValue(const QString& number, int value, int module);
  // The text as the code shows its values ("2.50" of a code with two
  // decimals is 250), then WriteValue; -1 also for a text that is no number.
  int WriteText(const QString& number, const QString& text, int module);
  // The code's current value (as the service's monitor last read it).
  unsigned ReadValue(const QString& number, int module) const;
  QString ShowValue(const QString& number, int module) const;
  void SetMonitorState(const QString& number, int on, int module);
  // Puts the code into the service's monitor; the codes the service did not
  // monitor before are taken off again when the binding goes.
  void AddMonitor(const QString& number, int module);
  // Whether the module answers on a connected link.
  bool ModuleUp(int module) const;
  // Reads one code from the drive (any thread): 0 read.
  int ReadFromDrive(int module, CFunCode* code);
  // Writes a code's present amend value (any code of a bound set): 0 written.
  int WriteCode(int module, CFunCode* code);

  CWNRunRegister& Runs() { return runs_; }
  // Period of the pages' polls and of the link watch (tests shorten it).
  int pollMs = 1000;
  int watchMs = 250;

  // Guards the codes' current values while the step-0 load updates them.
  std::mutex& ValuesMutex() { return values_; }

 private:
  // The code, its current value brought up to what the service monitors.
  CFunCode* Current(int module, const QString& number) const;
  // The write of a code on the link; on the window thread within the time
  // it has left of one time-out for what it handles now (-1, no request,
  // when less than kMinWriteMs is left).
  int WriteOnLine(int module, CFunCode* code);
  static constexpr unsigned kMinWriteMs = 50;
  bool windowWork_ = false;  // the window thread handles something that waited on the line
  std::chrono::steady_clock::time_point windowWorkBegin_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the budget's end posted to the event loop
  bool bound_ = false;
  QString device_;
  CDataSrvBase* srv_ = nullptr;
  CFunCodeInterface* sets_[kWnModules + 1] = {};
  QString names_[kWnModules + 1];
  std::shared_ptr<IWNLink> link_;
  std::shared_ptr<IWNLink> testLink_;
  mutable CFunCode commands_[3][kWnModules + 1];
  std::vector<CFunCode*> monitored_;  // put into the service's monitor by this binding
  CWNRunRegister runs_{*this};
  std::mutex values_;
};

// Joins failed code numbers for one message: "F0-08, F1-01".
QString JoinCodes(const QStringList& codes);

}  // namespace trialrun
