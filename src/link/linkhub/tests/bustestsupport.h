// What the bus-service tests share: the sample bus module's codes, an
// observer that keeps what it is told, and the simulated drive's test client
// (waits on conditions, short service periods, the serial line).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "drivesim/busstation.h"
#include "drivesim/drivesim.h"
#include "drivesim/simbus.h"
#include "linkhub/datasrvtypes.h"
#include "linkhub/datasrvunibus.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/iobserver.h"
#include "linkhub/linkpool.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/jadrcom.h"
#include "portlayer/serialportmap.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "win/paths.h"

namespace bustest {

using simclient::DeleteSingletons;
using simclient::kTestBaud;
using simclient::kWaitMs;
using simclient::SerialLine;
using simclient::TestTimings;
using simclient::WaitFor;

// The service periods of these suites: the test client's, and shorter waits
// for a drive or module that does not answer where no test measures them (a
// silent drive's heartbeat, a command's or configuration write's reply, a
// module's own heartbeat code). Each is still many times a reply's round trip
// on a loaded machine; the reply guards stay the product's.
inline DataSrvTimings SuiteTimings() {
  DataSrvTimings t = TestTimings();
  t.servoHeartbeatReadMs = 400;
  t.tq170HeartbeatReadMs = 400;
  t.tq170CommandReplyMs = 400;
  t.busConfigReplyMs = 400;
  t.busHeartbeatCodeReadMs = 400;
  t.busStopPollMs = 10;  // twice the simulated modules' frame period
  return t;
}

// Two modules: module id and bus id of each.
inline std::vector<_ModuleInf> TwoModules(int moduleA, int busA, int moduleB, int busB) {
  _ModuleInf a;
  a.nModuleID = moduleA;
  a.nBusID = busA;
  _ModuleInf b;
  b.nModuleID = moduleB;
  b.nBusID = busB;
  return {a, b};
}

// An oscilloscope configuration that writes the channels only.
inline OSC_CONFIG ChannelConfig(std::initializer_list<WORD> channelAddresses) {
  OSC_CONFIG c;
  int i = 0;
  for (WORD a : channelAddresses) c.wChannelAddr[i++] = a;
  c.dwWriteFlags = OSC_CONFIG::WRITE_CHANNELS;
  return c;
}

// BM-IO16 modules at stations 3 and 4 of a simulated bus on a pty, reached
// through the serial link as COM<port>.
class SerialBusTest : public ::testing::Test {
 protected:
  explicit SerialBusTest(int port) : port_(port) {}
  void SetUp() override {
    CDevExterBusFrame::Instance()->SetSrvTimings(SuiteTimings());
    ASSERT_TRUE(bus.AddStation(3).LoadSampleModel());
    ASSERT_TRUE(bus.AddStation(4).LoadSampleModel());
    bus.SetFramePeriodMs(kTestFramePeriodMs);
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    address = SerialLine(port_, line);
  }
  void TearDown() override {
    bus.SetOutput({});
    line.Stop();
    CSerialPortMap::ClearOverrides();
  }

  static constexpr int kTestFramePeriodMs = 5;
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  _Comm_Address_ address;

 private:
  const int port_;
};

// The sample bus module's parameter set, in the first installed language.
class ModuleCodes {
 public:
  ModuleCodes() {
    if (CFunCodeInterface::GetLanInfoForFCode().empty()) {
      ISysLanServices languages;
      if (const std::vector<tagLanInfo>* installed = languages.GetLanguageList()) {
        CFunCodeInterface::SetLanInfoForFCode(installed);
      }
    }
    loaded_ = set_.InitFunCode(win::ProgramFolder() + QString::fromLatin1(drivesim::kBusModuleDefinition),
                               QString::fromLatin1(drivesim::kBusModuleFamily), QString(), 1, 0, FCLimitAll) == 1;
  }
  bool Loaded() const { return loaded_; }
  CFunCode* operator[](const char* number) const { return set_.GetFunCodePtrByNum(QString::fromLatin1(number)); }
  std::vector<CFunCode*> List(std::initializer_list<const char*> numbers) const {
    std::vector<CFunCode*> out;
    for (const char* n : numbers) out.push_back((*this)[n]);
    return out;
  }

 private:
  CFunCodeInterface set_;
  bool loaded_ = false;
};

// An observer that copies every record it is handed. Attached through
// Attach, it detaches itself when it goes before the service (while the
// owner still holds that service), so that a service's threads never notify
// a recorder that is gone.
class Recorder : public IObServer {
 public:
  explicit Recorder(int type = kObServerWantsOscData) : type_(type) {}
  ~Recorder() override {
    for (const Watched& w : watched_) {
      if (CDevExterBusFrame::Instance()->GetDataSrvPrt(w.device) == w.service) w.service->DetachObServer(this);
    }
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Attaches the recorder to a service the owner holds.
  void Attach(CDataSrvBase* service) {
    service->AttachObServer(this);
    watched_.push_back({service, service->GetDeviceID()});
  }
  void OnOscData(void* record) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back(*static_cast<OSC_DATA*>(record));
    }
    cv_.notify_all();
  }
  int GetObServerType() override { return type_; }

  // Waits until `done` holds for the records.
  bool WaitFor(const std::function<bool(const std::vector<OSC_DATA>&)>& done, int timeoutMs = kWaitMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(records_); });
  }
  std::vector<OSC_DATA> Records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_;
  }
  // Records of one module.
  static int CountOf(const std::vector<OSC_DATA>& records, int module) {
    int n = 0;
    for (const OSC_DATA& r : records) n += r.nModuleID == module && !r.bAbort ? 1 : 0;
    return n;
  }
  static bool AnyAbort(const std::vector<OSC_DATA>& records) {
    for (const OSC_DATA& r : records) {
      if (r.bAbort) return true;
    }
    return false;
  }

 private:
  struct Watched {
    CDataSrvBase* service;
    int device;
  };
  const int type_;
  std::vector<Watched> watched_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<OSC_DATA> records_;
};

}  // namespace bustest
