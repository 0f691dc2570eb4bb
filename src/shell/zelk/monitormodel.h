// The real-time monitor's model: one record per device of the project, one
// per monitored node (a module of a cascade device, or the integration device
// itself), and what the pane's two lists make of them.
//
// Every node carries its own device's data service and the id under which
// that service knows it, so that a command, a stop or a registration always
// reaches the node of the row it came from, whatever the number of devices.
// All pointers are borrowed from the device database or the parameter sets.
#pragma once

#include <QString>
#include <vector>

#include "defstore/paramrecords.h"
#include "modelcatalog/devicerecords.h"
#include "win/types.h"

class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;

namespace monitor {

// Register and value of the stop command every online module gets.
constexpr unsigned kStopAllAddress = 0x2800;
constexpr unsigned kStopAllValue = 0;
// Time-out of every command and stop write (ms).
constexpr unsigned kWriteTimeoutMs = 1000;
// Control ids: the stop button, the tab control, the command buttons (the
// n-th button of the panel has kFirstCommandId + n) and the group box.
constexpr int kStopButtonId = 8548;
constexpr int kTabId = 0x3300;
constexpr int kFirstCommandId = 0x2100;
constexpr int kLastCommandId = 0x23FF;
constexpr int kGroupBoxId = 18533;
// Command kinds: a direct write, or the tuning run.
constexpr int kKindWriteFirst = 1;
constexpr int kKindWriteLast = 3;
constexpr int kKindTune = 4;
// The kind text of modules that never get the stop command.
inline const char* const kRectifierKind = "Rectifier";
// State colours (COLORREF).
constexpr COLORREF kColourGood = 0x00FA00;   // RGB(0,250,0)
constexpr COLORREF kColourBad = 0x0000FF;    // RGB(255,0,0)
constexpr COLORREF kColourStale = 0x969696;  // RGB(150,150,150): a value that is not current
constexpr COLORREF kColourText = 0x5D412D;   // RGB(45,65,93): the lists' text
// A state that is not known: the node is offline, or its state code was not read.
inline const char* const kStateNotKnown = "-";
// Texts: online, offline; a state the monitor does not read now ("%1" the
// last one read) because a page holds the monitor, or an oscilloscope samples.
constexpr int kTextOnline = 116;
constexpr int kTextOffline = 113;
constexpr int kTextHeldByPage = 60650;
constexpr int kTextHeldBySampling = 60651;

// Why the monitor does not read a node's codes now, while the node is online.
enum class EHold { None, Page, Sampling };
// An oscilloscope that holds the link, or a page that paused the monitor
// (the jog page while its servo is on).
EHold HoldOf(CDataSrvBase* srv);

// Where a tuning run of a node stands (the result is shown once per run).
enum class TuneWatch { Idle, Started, Running };

struct tagMonitorModule {
  QString name;        // module name; empty for an integration device
  QString iconPath;    // the node's large picture; empty for an integration device
  QString kindText;    // the module's kind ("Inverter", "Servo", "Rectifier"); empty for a device
  int moduleId = -1;   // unique id in the device database (-1: the device itself)
  int srvModule = -1;  // the id the data service knows the module by (-1: the device itself)
  std::vector<_GlobalsVariable_>* monitorList = nullptr;
  QString onlineText;
  COLORREF onlineColour = kColourBad;
  QString runText;
  COLORREF runColour = kColourText;
  QString faultText;
  COLORREF faultColour = kColourGood;
  QString versionText;
  CFunCode* runStatusCode = nullptr;
  CFunCode* faultCode = nullptr;
  CFunCode* faultSubCode = nullptr;
  CFunCode* versionCode = nullptr;
  std::vector<tagMonitorCommand>* commands = nullptr;
  CFunCodeInterface* funSet = nullptr;
  bool online = false;
  TuneWatch tune = TuneWatch::Idle;
};

struct tagMonitorDevice {
  QString name;
  int deviceType = 0;   // 0 integration, 1 cascade
  int moduleCount = 0;  // 0: the device is addressed as itself
  CDataSrvBase* srv = nullptr;
  std::vector<tagMonitorModule> modules;
};

using MonitorModel = std::vector<tagMonitorDevice>;

// The node's name as both lists show it: " device" or " device_module".
QString NodeLabel(const tagMonitorDevice& device, const tagMonitorModule& node);
// The key a code list row is found by: the label without its leading blank.
QString NodeKey(const tagMonitorDevice& device, const tagMonitorModule& node);

// One node of the model in row order (the state list has one row per node).
struct tagNodeRef {
  tagMonitorDevice* device = nullptr;
  tagMonitorModule* node = nullptr;
};
std::vector<tagNodeRef> Nodes(MonitorModel& model);

// The code list: rows of eight cells (two codes of one node to a row), and
// where each shown code's value goes.
struct tagValueCell {
  int row = 0;
  int column = 0;  // 3 or 7
  CFunCode* code = nullptr;
  const tagMonitorModule* node = nullptr;  // whose online state tells whether the value is current
  CDataSrvBase* srv = nullptr;             // whose oscilloscope may hold the node's reads
};
struct tagCodeRows {
  std::vector<QStringList> rows;
  std::vector<tagValueCell> values;
};
tagCodeRows BuildCodeRows(const MonitorModel& model);
// The value cell's text: the shown value followed by the unit; empty while
// the code has no value read from the drive.
QString ValueText(const CFunCode& code);

// A write that stops a node.
struct tagStopWrite {
  unsigned address = kStopAllAddress;
  unsigned value = kStopAllValue;
  bool operator==(const tagStopWrite& o) const { return address == o.address && value == o.value; }
};
// Whether writing `value` to `address` sets a drive going (an inverter's run
// or jog through its run command register, a servo's servo on, a module's
// run); `stop` then receives the write that stops it again.
bool IsStartWrite(unsigned address, unsigned value, tagStopWrite* stop = nullptr);
// The write that stops `node`: a module family's own stop (a WN module's),
// the stop that goes with a start among its own commands (an inverter's ramp
// stop, a servo's servo off), else the stop command every module takes.
tagStopWrite StopWriteOf(const tagMonitorModule& node);
// The guarded run commands of `node` (a Kelq module's run command, 0x0D05 of
// an axis, among its home-page commands): a stop leaves each at 0 and then
// strobes, so that no later strobe acts on a run command the module kept.
std::vector<unsigned> GuardedRunCommands(const tagMonitorModule& node);

// The command buttons: the first id of each node's group (nodes in row
// order), numbered on through all nodes of all devices.
std::vector<int> FirstCommandIds(const MonitorModel& model);
// The command a button of `row`'s group stands for; null when the id is not
// one of that group's.
const tagMonitorCommand* CommandOf(const MonitorModel& model, int row, int id);

}  // namespace monitor
