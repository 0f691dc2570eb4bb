// The monitor pane alone, on a model the test builds, reaching its nodes
// through a recording link instead of data services.
#pragma once

#include <QTest>
#include <map>
#include <mutex>
#include <set>

#include "modalrun.h"
#include "monitorcommands.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "paramcatalog/funcode.h"
#include "shellfixture.h"

namespace monitortest {

// Stands for a data service: the link tells nodes apart by it.
inline CDataSrvBase* Service(int n) { return reinterpret_cast<CDataSrvBase*>(static_cast<std::intptr_t>(0x1000 * n)); }

// One record shape serves writes, reads and watches; the latter two store 0 as the value, so
// compare them against 0.
struct tagWrite {
  CDataSrvBase* srv;
  int module;
  unsigned address;
  unsigned value;
  bool operator==(const tagWrite& o) const {
    return srv == o.srv && module == o.module && address == o.address && value == o.value;
  }
};

// Each override and Writes() lock mutex_, but the public containers can also be reached without
// it. Fill offline, failing and values before commands run, and read reads or watched directly
// only once the pane is idle.
class RecordingLink : public monitor::IMonitorLink {
 public:
  bool Online(const monitor::tagMonitorDevice& d, const monitor::tagMonitorModule& m) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keyed by service and srvModule, not by moduleId; a node not listed counts as online.
    return !offline.count({d.srv, m.srvModule});
  }
  int Write(CDataSrvBase* srv, int module, CFunCode* code) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before the result is chosen, so a write that fails still appears in writes.
    writes.push_back({srv, module, code->regAddr, code->GetAmendValue()});
    // failing rejects every write to one node, failingAddresses rejects one address on all nodes;
    // either gives -2.
    return failing.count({srv, module}) || failingAddresses.count(code->regAddr) ? -2 : 0;
  }
  int Read(CDataSrvBase* srv, int module, CFunCode* code) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reads.push_back({srv, module, code->regAddr, 0});
    auto it = values.find(code->regAddr);
    // An address without an entry in values fails with -2 and leaves the code's value and read
    // flag untouched, though the attempt is already logged.
    if (it == values.end()) return -2;
    code->SetCurValue(it->second);
    code->SetReadOk(true);
    return 0;
  }
  void Watch(CDataSrvBase* srv, int module, CFunCode* code) override {
    std::lock_guard<std::mutex> lock(mutex_);
    watched.push_back({srv, module, code->regAddr, 0});
  }
  std::vector<tagWrite> Writes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes;
  }
  std::set<std::pair<CDataSrvBase*, int>> offline;
  std::set<std::pair<CDataSrvBase*, int>> failing;
  std::set<unsigned> failingAddresses;
  std::map<unsigned, unsigned> values;  // what reads answer, by address
  std::vector<tagWrite> writes;
  std::vector<tagWrite> reads;
  std::vector<tagWrite> watched;

 private:
  std::mutex mutex_;
};

inline tagMonitorCommand MonitorCommand(unsigned address, int value, int kind = 1) {
  tagMonitorCommand c;
  c.regAddr = address;
  c.value = value;
  c.kind = kind;
  // The address is written in hex: 0x2800 gives "cmd2800".
  c.name = QStringLiteral("cmd%1").arg(address, 0, 16);
  c.width = 80;
  c.height = 24;
  return c;
}

class MonitorPane : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    pane = std::make_unique<CRealMonitorWnd>();
    pane->SetLink(&link);
    pane->resize(1200, 200);
  }
  void TearDown() override {
    // The pane holds a pointer to link, so it goes first, while link and the shell set up by
    // ShellTest still exist.
    pane.reset();
    // The hook is global and would otherwise carry over into the next test.
    shell::g_modalHook = nullptr;
    ShellTest::TearDown();
  }
  // A device: module count 0 makes it an integration device of one node.
  monitor::tagMonitorDevice& AddDevice(const QString& name, int service, int modules) {
    monitor::tagMonitorDevice d;
    d.name = name;
    d.deviceType = modules == 0 ? 0 : 1;
    d.moduleCount = modules;
    d.srv = Service(service);
    // With modules 0 the loop still runs once, adding a single node that keeps its default name
    // and ids.
    for (int i = 0; i < std::max(1, modules); ++i) {
      monitor::tagMonitorModule m;
      if (modules) {
        m.name = QStringLiteral("M%1").arg(i);
        // The two id ranges differ so that a mix-up shows: module 1 is "M1" with moduleId 11 and
        // srvModule 21.
        m.moduleId = 10 + i;
        m.srvModule = 20 + i;
      }
      d.modules.push_back(m);
    }
    pane->Model().push_back(d);
    // Refers to the element in the pane's model, not to the local d, so changes made through it
    // before Show() are what the lists are built from.
    return pane->Model().back();
  }
  // Builds the lists and buttons from the model (no project: the model stays).
  void Show() {
    pane->RebuildMonitor(false);
    pane->RefillMonitor(false);
    pane->RefreshStatus();
    pane->show();
  }
  bool Idle() {
    return shelltest::WaitFor([&] { return pane->CommandsIdle(); });
  }

  RecordingLink link;
  std::unique_ptr<CRealMonitorWnd> pane;
};

}  // namespace monitortest
