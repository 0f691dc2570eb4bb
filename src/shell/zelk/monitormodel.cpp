#include "monitormodel.h"

#include <QStringList>
#include <algorithm>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/commandregisters.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"

namespace monitor {

namespace {
constexpr int kCellsPerCode = 4;
constexpr int kValueColumn = 3;
}  // namespace

QString NodeLabel(const tagMonitorDevice& device, const tagMonitorModule& node) { return " " + NodeKey(device, node); }

QString NodeKey(const tagMonitorDevice& device, const tagMonitorModule& node) {
  return device.moduleCount == 0 || node.name.isEmpty() ? device.name : device.name + "_" + node.name;
}

EHold HoldOf(CDataSrvBase* srv) {
  if (!srv) return EHold::None;
  // A service that keeps its monitor while it samples (a module bus) is
  // held by neither.
  if (srv->GetOscRunnigState() && (!srv->IsReady() || srv->IsMonitorSuspended())) return EHold::Sampling;
  return srv->IsMonitorSuspended() ? EHold::Page : EHold::None;
}

std::vector<tagNodeRef> Nodes(MonitorModel& model) {
  std::vector<tagNodeRef> out;
  for (tagMonitorDevice& d : model) {
    for (tagMonitorModule& m : d.modules) out.push_back({&d, &m});
  }
  return out;
}

namespace {
// The registers that start drives, the values that do, and the stop of each.
struct tagRunRegister {
  unsigned address;
  std::initializer_list<unsigned> starts;
  unsigned stop;
};
constexpr unsigned kInverterRunCommand = 0x2000;  // 1, 2 run, 3, 4 jog; 6 ramp stop
constexpr unsigned kServoOnCommand = 0x0C32;      // H0C-50: 1 servo on, 0 off
constexpr unsigned kModuleCommand = 0x7001;       // H70-01: 5 run, 3 stop
const char* const kWnModuleKind = "WNModule";
constexpr unsigned kWnModuleStop = 5;
const tagRunRegister kRunRegisters[] = {
    {kInverterRunCommand, {1, 2, 3, 4}, 6},
    {kServoOnCommand, {1}, 0},
    {kModuleCommand, {5}, 3},
};
}  // namespace

bool IsStartWrite(unsigned address, unsigned value, tagStopWrite* stop) {
  for (const tagRunRegister& r : kRunRegisters) {
    if (r.address != address) continue;
    for (unsigned v : r.starts) {
      if (v != value) continue;
      if (stop) *stop = {r.address, r.stop};
      return true;
    }
  }
  return false;
}

tagStopWrite StopWriteOf(const tagMonitorModule& node) {
  // Module families with a stop of their own: a WN module stops on its run
  // command register (5).
  if (node.kindText == QLatin1String(kWnModuleKind)) return {kInverterRunCommand, kWnModuleStop};
  tagStopWrite stop;
  if (node.commands) {
    for (const tagMonitorCommand& c : *node.commands) {
      if (c.kind >= kKindWriteFirst && c.kind <= kKindWriteLast &&
          IsStartWrite(c.regAddr, static_cast<unsigned>(c.value), &stop))
        return stop;
    }
  }
  return {};
}

std::vector<unsigned> GuardedRunCommands(const tagMonitorModule& node) {
  std::vector<unsigned> out;
  std::vector<CFunCode>* controls = node.funSet ? node.funSet->GetDevControlPar() : nullptr;
  if (!controls) return out;
  for (const CFunCode& c : *controls)
    if (cmdreg::IsGuardedRunCommand(c.regAddr) && std::find(out.begin(), out.end(), c.regAddr) == out.end())
      out.push_back(c.regAddr);
  return out;
}

tagCodeRows BuildCodeRows(const MonitorModel& model) {
  tagCodeRows out;
  for (const tagMonitorDevice& d : model) {
    for (const tagMonitorModule& m : d.modules) {
      if (!m.monitorList) continue;
      QStringList pending;
      const QString label = NodeLabel(d, m);
      for (const _GlobalsVariable_& e : *m.monitorList) {
        if (!e.byActive || !e.pFunCode) continue;
        const int column = pending.isEmpty() ? kValueColumn : kValueColumn + kCellsPerCode;
        out.values.push_back({static_cast<int>(out.rows.size()), column, e.pFunCode, &m, d.srv});
        pending << label << e.pFunCode->number << " " + e.pFunCode->name << QString();
        if (pending.size() == 2 * kCellsPerCode) {
          out.rows.push_back(pending);
          pending.clear();
        }
      }
      // A node with an odd number of shown codes leaves its last row half empty.
      if (!pending.isEmpty()) out.rows.push_back(pending);
    }
  }
  return out;
}

QString ValueText(const CFunCode& code) {
  // A code not read (yet, or its last read failed) shows no value rather
  // than its default as if the drive had said it.
  return code.IsReadOk() ? code.GetFCodeShowValue(1) + code.unit : QString();
}

std::vector<int> FirstCommandIds(const MonitorModel& model) {
  std::vector<int> out;
  int next = kFirstCommandId;
  for (const tagMonitorDevice& d : model) {
    for (const tagMonitorModule& m : d.modules) {
      out.push_back(next);
      next += m.commands ? static_cast<int>(m.commands->size()) : 0;
    }
  }
  return out;
}

const tagMonitorCommand* CommandOf(const MonitorModel& model, int row, int id) {
  if (row < 0) return nullptr;
  const std::vector<int> first = FirstCommandIds(model);
  if (row >= static_cast<int>(first.size())) return nullptr;
  int r = 0;
  for (const tagMonitorDevice& d : model) {
    for (const tagMonitorModule& m : d.modules) {
      if (r++ != row) continue;
      const int index = id - first[static_cast<std::size_t>(row)];
      if (!m.commands || index < 0 || index >= static_cast<int>(m.commands->size())) return nullptr;
      return &(*m.commands)[static_cast<std::size_t>(index)];
    }
  }
  return nullptr;
}

}  // namespace monitor
