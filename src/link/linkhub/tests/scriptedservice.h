// A data service whose protocol operations send nothing and answer from a
// script, for tests of the request pattern, the group reads, the monitor and
// the observers of CDataSrvBase. Its address names a TCP link that is never
// opened, so no peer is needed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcode.h"
#include "simclient.h"

class CScriptedService : public CDataSrvBase {
 public:
  // A distinct link per `linkKey`; services with the same key share a link.
  CScriptedService(int deviceId, int linkKey, bool keepMonitor = true,
                   const DataSrvTimings& timings = simclient::TestTimings())
      : CDataSrvBase(deviceId, keepMonitor, AddressOf(linkKey), timings) {}
  ~CScriptedService() override { ShutdownService(); }

  static _Comm_Address_ AddressOf(int linkKey) {
    _Comm_Address_ a;
    a.nType = COMM_TYPE_TCP;
    a.tcpAddr.strIP = QStringLiteral("192.0.2.%1").arg(linkKey);
    a.tcpAddr.nPort = 502;
    return a;
  }

  // ---- script -------------------------------------------------------------------
  std::atomic<bool> alive{true};           // heartbeat answer
  std::atomic<bool> beatTakesLink{false};  // the heartbeat is an exchange under the link lock
  // While set, a heartbeat does not return (a long exchange); Hold(false) lets it go.
  void Hold(bool on) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hold_ = on;
    }
    changed_.notify_all();
  }
  std::atomic<bool> moduleAlive{true};  // module heartbeat answer
  std::atomic<bool> ready{true};        // IsReady
  std::atomic<int> runResult{kSrvOk};   // contiguous reads
  std::atomic<int> writeResult{kSrvOk};
  std::map<unsigned, int> readResult;   // by register address (default 0)
  std::map<unsigned, unsigned> values;  // what reads deliver, by address
  std::atomic<int> startResult{kSrvOk};
  std::atomic<int> stopResult{kSrvOk};

  // ---- what happened ------------------------------------------------------------
  struct Calls {
    std::vector<unsigned> singleReads;        // addresses
    std::vector<std::vector<unsigned>> runs;  // addresses of each contiguous read
    std::vector<unsigned> writes;
    int heartbeats = 0;
    int heartbeatsDone = 0;  // returned
    int moduleHeartbeats = 0;
    int starts = 0;
  };
  Calls Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Waits until `pred(calls)` holds; false after timeoutMs.
  template <class Pred>
  bool WaitFor(Pred pred, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(calls_); });
  }

  using CDataSrvBase::NotifyOscData;
  using CDataSrvBase::PauseMonitor;
  using CDataSrvBase::PauseWaiters;
  using CDataSrvBase::SetOscRunning;
  OSC_DATA& Record() { return m_OscData; }

  // ---- protocol -----------------------------------------------------------------
  bool HeartBeat() override {
    Note([](Calls& c) { ++c.heartbeats; });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return !hold_; });
    }
    struct Done {
      CScriptedService* s;
      ~Done() {
        s->Note([](Calls& c) { ++c.heartbeatsDone; });
      }
    } done{this};
    if (beatTakesLink.load() &&
        LockedExchange("HeartBeat Lock\n", "HeartBeat unLock\n", [] { return kSrvOk; }) != kSrvOk)
      return false;
    return alive.load();
  }
  bool ModuleHeartBeat(int) override {
    Note([](Calls& c) { ++c.moduleHeartbeats; });
    return moduleAlive.load();
  }
  bool IsReady() override { return ready.load(); }
  int DoReadFunCode(CFunCode* code, unsigned) override { return ReadOne(code); }
  int DoReadModuleFunCode(int, CFunCode* code, unsigned) override { return ReadOne(code); }
  int DoReadContinuFunCode(std::vector<CFunCode*> codes, unsigned) override { return ReadRun(codes); }
  int DoReadModuleContinuFunCode(int, std::vector<CFunCode*> codes, unsigned) override { return ReadRun(codes); }
  int DoWriteFunCode(CFunCode* code, unsigned, bool) override { return WriteOne(code); }
  int DoWriteModuleFunCode(int, CFunCode* code, unsigned, bool) override { return WriteOne(code); }
  int DoStartOsc() override {
    Note([](Calls& c) { ++c.starts; });
    return startResult.load();
  }
  int DoStopOsc(bool) override { return stopResult.load(); }

 private:
  template <class F>
  void Note(F f) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      f(calls_);
    }
    changed_.notify_all();
  }
  int ReadOne(CFunCode* code) {
    int result = kSrvOk;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.singleReads.push_back(code->regAddr);
      auto r = readResult.find(code->regAddr);
      if (r != readResult.end()) result = r->second;
      auto v = values.find(code->regAddr);
      if (result == kSrvOk) code->SetCurValue(v != values.end() ? v->second : code->regAddr);
    }
    changed_.notify_all();
    return result;
  }
  int ReadRun(const std::vector<CFunCode*>& codes) {
    std::vector<unsigned> addresses;
    for (const CFunCode* c : codes) addresses.push_back(c->regAddr);
    Note([&](Calls& c) { c.runs.push_back(addresses); });
    const int result = runResult.load();
    if (result == kSrvOk) {
      for (CFunCode* c : codes) {
        c->SetCurValue(c->regAddr);
        c->SetAmendValue(c->regAddr);
        c->SetReadOk(true);
      }
    }
    return result;
  }
  int WriteOne(CFunCode* code) {
    Note([&](Calls& c) { c.writes.push_back(code->regAddr); });
    return writeResult.load();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Calls calls_;
  bool hold_ = false;
};
