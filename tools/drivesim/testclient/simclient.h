// The test client of the simulated drive: what the end-to-end suites share
// to reach a simulated drive through a data service. A drive's model loaded
// from its definitions, the drive's pty named as a serial port, short service
// periods, a data service connected to it, waits on conditions, and the
// data-service owner and link pool freed at the end of a test program.
//
//   const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);
//   ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
//   drivesim::CServoDrive servo(line);
//   ASSERT_TRUE(line.Start());
//   CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
//   CDataSrvBase* srv = simclient::ConnectedService(4100, PRTC_SERVO, simclient::SerialLine(41, line));
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/requestlog.h"
#include "eventwait.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvtimings.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "paramcatalog/funcode.h"
#include "portlayer/serialportmap.h"
#include "win/paths.h"

namespace simclient {

// The bound of a wait on a condition: generous, since CI machines are slow;
// a wait ends as soon as its condition holds.
constexpr int kWaitMs = 20000;
constexpr int kTestBaud = 115200;
constexpr int kStation = 1;

// Deletes the data-service owner and the link pool at the end of a test
// program, so that the leak check sees every service and link freed.
class DeleteSingletons : public ::testing::Environment {
 public:
  void TearDown() override {
    CDevExterBusFrame::DeleteSingleton();
    CLinkPool::DeleteSingleton();
  }
};

// Short waiting periods for the services under test, so that the tests wait
// on conditions and never on production periods. The pause wait stays a
// generous bound: it only ends early. A reply to a stop command that comes
// after the short gap is waited for by the next request that awaits a reply.
inline DataSrvTimings TestTimings() {
  DataSrvTimings t;
  t.monitorCycleMs = 50;
  t.monitorDeviceGapMs = 10;
  t.monitorModuleGapMs = 2;
  t.monitorModuleGapSamplingMs = 20;
  t.connectSettleMs = 10;
  t.busConfigSettleMs = 2;
  t.busStopPollMs = 20;  // the stop's look for a silent line
  t.busParseIdleLimitMs = 1000;
  t.servoHeartbeatReadMs = 500;
  t.servoBeatPeriodMs = 60;
  t.servoBeatFailPauseMs = 40;
  t.servoAnalysisSettleMs = 10;
  t.servoBlockPollMs = 20;
  t.servoSectorAnswerMs = 500;  // a sector's answer is 137 bytes: milliseconds at 115200 baud
  t.servoSectorSettleMs = 1;
  t.stopCommandGapMs = 10;
  t.servoAnalysisPollMs = 30;
  t.streamIdleLimitMs = 1000;
  t.link.closeSettleMs = 0;
  t.link.usbCloseSettleMs = 0;
  return t;
}

// Waits until `done` holds, looking every few ms (and handling the thread's
// events meanwhile when there is an application); false after limitMs.
inline bool WaitFor(const std::function<bool()>& done, int limitMs = kWaitMs) {
  return zelktest::WaitUntil(done, limitMs);
}

// Loads a drive's model from its definitions (`definition` relative to the
// program folder) onto the line, before the line runs.
inline ::testing::AssertionResult LoadModel(drivesim::CDriveSim& line, const char* definition, const char* family) {
  drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + definition, family);
  QString error;
  if (line.LoadModel(loader, &error)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << definition << ": " << error.toStdString();
}

// Names the running line's pty as COM<port>; the address of that serial port.
inline _Comm_Address_ SerialLine(int port, const drivesim::CDriveSim& line, int baud = kTestBaud) {
  CSerialPortMap::SetOverride(port, line.PtyPath());
  _Comm_Address_ address;
  address.nType = COMM_TYPE_SERIAL;
  address.nComPort = port;
  address.nBaudRate = baud;
  return address;
}

// How many requests a drive took, from entry `from` of its request log on,
// before the first write of `address` (a single write of it, or a block
// write that covers it) that `is` accepts; -1 when no such write came. A
// bound of the product's ("a stop within one request time-out") is judged
// so, by the order of the drive's requests rather than by the clock of a
// machine that may be loaded.
template <class Is>
int RequestsBeforeWrite(const drivesim::CRequestLog& log, std::size_t from, WORD address, Is is) {
  const std::vector<drivesim::tagLoggedRequest> requests = log.Entries();
  for (std::size_t i = from; i < requests.size(); ++i) {
    const drivesim::tagLoggedRequest& r = requests[i];
    if ((r.function != 0x06 && r.function != 0x10) || address < r.address ||
        static_cast<std::size_t>(address - r.address) >= r.values.size())
      continue;
    if (is(r.values[address - r.address])) return static_cast<int>(i - from);
  }
  return -1;
}
inline int RequestsBeforeWrite(const drivesim::CRequestLog& log, std::size_t from, WORD address) {
  return RequestsBeforeWrite(log, from, address, [](WORD) { return true; });
}

// Whether the requests a drive took from entry `from` of its request log on,
// ahead of the first write of `address` that `is` accepts, are at most one
// pass of reads of another thread: no write among them, and no register read
// more than twice (a read and the read that confirms it). So a stop that
// must not wait longer than the request on the line is judged by the drive's
// own order of requests.
template <class Is>
::testing::AssertionResult AtMostOnePassOfReadsBefore(const drivesim::CRequestLog& log, std::size_t from, WORD address,
                                                      Is is) {
  const int ahead = RequestsBeforeWrite(log, from, address, is);
  const QStringList lines = log.Lines();
  const auto listed = [&] {
    return lines.mid(static_cast<int>(from), ahead < 0 ? -1 : ahead + 1).join("\n").toStdString();
  };
  if (ahead < 0) return ::testing::AssertionFailure() << "no such write among:\n" << listed();
  const std::vector<drivesim::tagLoggedRequest> requests = log.Entries();
  std::map<WORD, int> reads;
  for (std::size_t i = from; i < from + static_cast<std::size_t>(ahead); ++i) {
    const drivesim::tagLoggedRequest& r = requests[i];
    if (r.function != 0x03 || ++reads[r.address] > 2)
      return ::testing::AssertionFailure() << ahead << " requests ahead of the write, more than a pass of reads:\n"
                                           << listed();
  }
  return ::testing::AssertionSuccess();
}

// A scratch code of a service's caller: a register of the drive by its
// number, address, width and sign.
inline std::unique_ptr<CFunCode> Code(const char* number, WORD address, int width, bool isSigned) {
  auto c = std::make_unique<CFunCode>();
  c->number = QString::fromLatin1(number);
  c->regAddr = address;
  c->width = width;
  c->signedFlag = isSigned ? 1 : 0;
  return c;
}

// Connects a service to a drive that runs, trying again within the wait's
// bound: on a loaded machine the simulated drive may miss the first
// heartbeat's time-out. The last attempt's result.
inline int Connect(CDataSrvBase& srv, int limitMs = kWaitMs) {
  int connected = srv.OpenConnect();
  WaitFor([&] { return connected == kSrvOk || (connected = srv.OpenConnect()) == kSrvOk; }, limitMs);
  return connected;
}

// A service of the data-service owner for a station at the address, online;
// null (and the test failed) when it cannot be made or does not connect.
inline CDataSrvBase* ConnectedService(int id, _EPRTC protocol, const _Comm_Address_& address, int station = kStation) {
  CDataSrvBase* srv = CDevExterBusFrame::Instance()->CreateDataSrv(id, protocol, address, station, nullptr, false);
  EXPECT_NE(srv, nullptr) << "service " << id;
  if (!srv) return nullptr;
  const int connected = Connect(*srv);
  EXPECT_EQ(connected, kSrvOk) << "service " << id;
  return connected == kSrvOk ? srv : nullptr;
}

}  // namespace simclient
