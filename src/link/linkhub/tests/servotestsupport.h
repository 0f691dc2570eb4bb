// What the servo-service tests share (the TQ170 service is a servo service):
// a simulated drive on a pty reached as a serial port, services made by the
// data-service owner, and the simulated servo drive (the sample servo's
// definitions plus two signed test codes).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bustestsupport.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadrcom.h"
#include "portlayer/serialportmap.h"

namespace servotest {

using bustest::kWaitMs;
using bustest::Recorder;
using bustest::WaitFor;

// A signed 32-bit code and a signed 16-bit code right after it, which the
// sample definitions lack (their 32-bit signed codes are read only), clear
// of the simulated cam table (0x1E00-0x2E5F).
constexpr WORD kWideAddress = 0x3F00;
constexpr WORD kNarrowAddress = 0x3F02;
// A signed 16-bit code of the sample definitions (H06-03, -6000..6000).
constexpr WORD kSpeedAddress = 0x0603;

// A scratch code of the service's caller.
using simclient::Code;

// A simulated drive on `line`, reached as COM<port>, and services of
// `Service` for protocol `kProtocol`. A fixture's SetUp loads the model,
// puts its drive on the line (a member after this base: destroyed first)
// and starts it; every service created is detached and destroyed at the end.
template <class Service, _EPRTC kProtocol>
class DriveTest : public ::testing::Test {
 protected:
  explicit DriveTest(int port) : port_(port) {}

  // Loads the drive's definitions (`definition` relative to the program folder).
  void LoadModel(const char* definition, const char* family) {
    ASSERT_TRUE(simclient::LoadModel(line, definition, family));
  }
  // Starts the line and maps the serial port to its pty.
  void StartLine() {
    owner()->SetSrvTimings(ServiceTimings());
    ASSERT_TRUE(line.Start());
    address = bustest::SerialLine(port_, line);
  }

  void TearDown() override {
    for (int id : created) {
      if (CDataSrvBase* srv = owner()->GetDataSrvPrt(id)) srv->DetachObServer(nullptr);
      owner()->DesDataSrv(id);
    }
    created.clear();
    line.Stop();
    CSerialPortMap::ClearOverrides();
  }

  static CDevExterBusFrame* owner() { return CDevExterBusFrame::Instance(); }
  // The periods of the services the fixture makes.
  virtual DataSrvTimings ServiceTimings() const { return bustest::TestTimings(); }

  Service* Create(int id, CFunCode* heartbeat = nullptr, _EPRTC protocol = kProtocol) {
    created.push_back(id);
    return dynamic_cast<Service*>(owner()->CreateDataSrv(id, protocol, address, kStation, heartbeat, false));
  }
  Service* Connected(int id) {
    Service* srv = Create(id);
    EXPECT_NE(srv, nullptr);
    if (srv) {
      EXPECT_EQ(srv->OpenConnect(), kSrvOk);
    }
    return srv;
  }
  // Connected, with the monitor paused: the drive's faults then meet the
  // test's own requests, not a heartbeat.
  Service* Quiet(int id) {
    Service* srv = Connected(id);
    if (srv) {
      EXPECT_EQ(srv->SusPendSrvThread(), kSrvOk);
    }
    return srv;
  }
  // Destroys the service (joining all its threads) and checks it is gone.
  void Destroy(int id) {
    if (CDataSrvBase* srv = owner()->GetDataSrvPrt(id)) srv->DetachObServer(nullptr);
    owner()->DesDataSrv(id);
    created.erase(std::remove(created.begin(), created.end(), id), created.end());
    EXPECT_EQ(owner()->GetDataSrvPrt(id), nullptr);
  }
  // The drive's raw value of a model code.
  qint64 SimValue(WORD a) {
    qint64 v = 0;
    EXPECT_TRUE(line.Model().GetValue(a, v));
    return v;
  }

  static constexpr int kStation = 1;
  drivesim::CDriveSim line;
  _Comm_Address_ address;
  std::vector<int> created;

 private:
  const int port_;
};

// The simulated servo drive.
class ServoTest : public DriveTest<CDataSrvServoNew, PRTC_SERVO> {
 protected:
  explicit ServoTest(int port) : DriveTest(port) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadModel(drivesim::kServoDefinition, drivesim::kServoFamily));
    drivesim::tagSimCode wide;
    wide.name = "T1F-00";
    wide.address = kWideAddress;
    wide.width = 32;
    wide.isSigned = true;
    wide.minimum = INT32_MIN;
    wide.maximum = INT32_MAX;
    ASSERT_TRUE(line.Model().AddCode(wide));
    drivesim::tagSimCode narrow;
    narrow.name = "T1F-02";
    narrow.address = kNarrowAddress;
    narrow.isSigned = true;
    narrow.minimum = -32768;
    narrow.maximum = 32767;
    ASSERT_TRUE(line.Model().AddCode(narrow));
    servo = std::make_unique<drivesim::CServoDrive>(line);  // before the line runs
    ASSERT_NO_FATAL_FAILURE(StartLine());
  }

  // The servo register's writes since `from`.
  std::vector<int> WritesSince(WORD a, std::size_t from) {
    const std::vector<int> all = servo->Writes(a);
    return from >= all.size() ? std::vector<int>() : std::vector<int>(all.begin() + static_cast<long>(from), all.end());
  }

  std::unique_ptr<drivesim::CServoDrive> servo;  // destroyed before the line
};

}  // namespace servotest
