// What the servo-service tests share: a simulated servo drive (the sample
// servo's definitions plus two signed test codes) on a pty reached as a
// serial port, and services made by the data-service owner.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bustestsupport.h"
#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "linkhub/datasrvservonew.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcode.h"
#include "portlayer/jadrcom.h"
#include "portlayer/serialportmap.h"
#include "win/paths.h"

namespace servotest {

using bustest::kWaitMs;
using bustest::Recorder;
using bustest::WaitFor;

// A signed 32-bit code and a signed 16-bit code right after it, which the
// sample definitions lack (their 32-bit signed codes are read only).
constexpr WORD kWideAddress = 0x1F00;
constexpr WORD kNarrowAddress = 0x1F02;
// A signed 16-bit code of the sample definitions (H06-03, -6000..6000).
constexpr WORD kSpeedAddress = 0x0603;

// A scratch code of the service's caller.
inline std::unique_ptr<CFunCode> Code(const char* number, WORD address, int width, bool isSigned) {
  auto c = std::make_unique<CFunCode>();
  c->number = QString::fromLatin1(number);
  c->regAddr = address;
  c->width = width;
  c->signedFlag = isSigned ? 1 : 0;
  return c;
}

class ServoTest : public ::testing::Test {
 protected:
  explicit ServoTest(int port) : port_(port) {}

  void SetUp() override {
    CJadrCom::SetCloseSettleMs(0);
    drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily);
    QString error;
    ASSERT_TRUE(line.LoadModel(loader, &error)) << error.toStdString();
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
    ASSERT_TRUE(line.Start());
    CSerialPortMap::SetOverride(port_, line.PtyPath());
    address.nType = COMM_TYPE_SERIAL;
    address.nComPort = port_;
    address.nBaudRate = kBaud;
  }

  void TearDown() override {
    for (int id : created) owner()->DesDataSrv(id);
    created.clear();
    servo.reset();
    line.Stop();
    CSerialPortMap::ClearOverrides();
  }

  static CDevExterBusFrame* owner() { return CDevExterBusFrame::Instance(); }

  CDataSrvServoNew* Create(int id, CFunCode* heartbeat = nullptr) {
    created.push_back(id);
    return dynamic_cast<CDataSrvServoNew*>(owner()->CreateDataSrv(id, PRTC_SERVO, address, kStation, heartbeat, false));
  }
  CDataSrvServoNew* Connected(int id) {
    CDataSrvServoNew* srv = Create(id);
    EXPECT_NE(srv, nullptr);
    if (srv) {
      EXPECT_EQ(srv->OpenConnect(), kSrvOk);
    }
    return srv;
  }
  // Connected, with the monitor paused: the drive's faults then meet the
  // test's own requests, not a heartbeat.
  CDataSrvServoNew* Quiet(int id) {
    CDataSrvServoNew* srv = Connected(id);
    if (srv) {
      EXPECT_EQ(srv->SusPendSrvThread(), kSrvOk);
    }
    return srv;
  }
  // The drive's raw value of a model code.
  qint64 SimValue(WORD a) {
    qint64 v = 0;
    EXPECT_TRUE(line.Model().GetValue(a, v));
    return v;
  }
  // The servo register's writes since `from`.
  std::vector<int> WritesSince(WORD a, std::size_t from) {
    const std::vector<int> all = servo->Writes(a);
    return from >= all.size() ? std::vector<int>() : std::vector<int>(all.begin() + static_cast<long>(from), all.end());
  }

  static constexpr int kBaud = 115200;
  static constexpr int kStation = 1;
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;  // destroyed before the line
  _Comm_Address_ address;
  std::vector<int> created;

 private:
  const int port_;
};

}  // namespace servotest
