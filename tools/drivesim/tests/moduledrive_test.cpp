// The drive modules of the simulated rack under a clock of the test's own:
// the inverter's ramp, current and temperature, the rectifier's bus, the
// module command, the monitor's stop command, the communication watchdog and
// the serial number.
#include <gtest/gtest.h>

#include <atomic>

#include "drivesim/busstation.h"
#include "drivesim/moduledrive.h"

namespace {

using namespace drivesim;

// Holds a station, its drive and the time they live in. The drive is built on the station and its
// clock reads t, so both must be declared before it. The clock captures this, so a Rack has to
// stay where it was built. The first Update fills the registers for t = 100.
struct Rack {
  std::atomic<double> t{100.0};
  CBusStation station{3};
  CModuleDrive drive;
  explicit Rack(EModuleKind kind) : drive(station, kind) {
    drive.SetClock([this] { return t.load(); });
    drive.Update();
  }
  // The -1 stands unless GetValue fills in a value; no test expects it, so a register that was not
  // found cannot pass for a good reading.
  qint64 At(WORD address) {
    qint64 v = -1;
    station.Model().GetValue(address, v);
    return v;
  }
  // Goes through WriteRegisters as a request from the line would. A failed ASSERT here leaves just
  // this helper, and the test goes on.
  void Command(WORD value) { ASSERT_EQ(station.Model().WriteRegisters(kModuleCommand, {value}), 0); }
  // Time moves before Update, which brings the registers up to the new time; reading them without
  // it would show the old state.
  void To(double seconds) {
    t = seconds;
    drive.Update();
  }
};

TEST(ModuleDrive, AnInverterRampsAt10HzPerSecondAndDrawsCurrentByFrequency) {
  Rack r(EModuleKind::Inverter);
  ASSERT_TRUE(r.drive.Loaded());
  // 1000 s, far beyond the time jumps below, which would otherwise trip the communication
  // watchdog.
  r.drive.SetWatchdogMs(1000000);
  EXPECT_EQ(r.At(0x3001), 5000) << "50.00 Hz reference";
  EXPECT_EQ(r.At(0x3002), 0) << "stopped: no output";
  r.Command(kModuleRun);
  struct Row {
    double t;
    qint64 hz, amps, temperature, state;  // raw: 0.01 Hz, 0.1 A, C
  } rows[] = {
      {101.0, 1000, 30, 30, kModuleRunning},  // 10 Hz: 2.0 + 1.0 A, 25 + 4.5 C
      {102.5, 2500, 45, 32, kModuleRunning},  // 25 Hz: 4.5 A, 31.75 C
      {110.0, 5000, 70, 36, kModuleRunning},  // held at 50 Hz: 7.0 A, 35.5 C
  };
  // Current is 2.0 A plus 0.1 A per Hz, and temperature 25 C plus 1.5 C per ampere, rounded to
  // whole degrees. At 25 Hz: 4.5 A reads 45, and 31.75 C reads 32.
  for (const Row& row : rows) {
    r.To(row.t);
    EXPECT_EQ(r.At(0x3000), row.hz) << row.t;
    EXPECT_EQ(r.At(0x3002), row.amps) << row.t;
    EXPECT_EQ(r.At(0x3004), row.temperature) << row.t;
    EXPECT_EQ(r.At(kModuleRunState), row.state) << row.t;
    EXPECT_EQ(r.At(0x3003), 5374);
  }
  r.Command(kModuleStop);
  // Two seconds at 10 Hz per second leave 30 Hz. At 116 s the ramp would be at -10 Hz, so it has
  // to end at 0.
  r.To(112.0);
  EXPECT_EQ(r.At(0x3000), 3000) << "ramping down";
  EXPECT_EQ(r.At(kModuleRunState), kModuleRunning);
  r.To(116.0);
  EXPECT_EQ(r.At(0x3000), 0);
  EXPECT_EQ(r.At(0x3002), 0);
  EXPECT_EQ(r.At(kModuleRunState), kModuleStopped);
  // A call is counted but must not start the module.
  r.Command(kModuleCall);
  EXPECT_EQ(r.drive.Calls(), 1);
  EXPECT_FALSE(r.drive.Running());
}

TEST(ModuleDrive, ARectifierFeedsTheBusWhileRunning) {
  Rack r(EModuleKind::Rectifier);
  ASSERT_TRUE(r.drive.Loaded());
  r.drive.SetWatchdogMs(1000000);
  EXPECT_EQ(r.At(0x3000), 0);
  r.Command(kModuleRun);
  r.To(101.0);
  EXPECT_EQ(r.At(0x3000), 5374);
  EXPECT_EQ(r.At(0x3001), 3);
  EXPECT_EQ(r.At(0x3002), 380);
  EXPECT_EQ(r.At(0x3003), 2);
  EXPECT_EQ(r.At(0x3004), 27);
  EXPECT_EQ(r.At(kModuleRunState), kModuleRunning);
}

TEST(ModuleDrive, ASilentLineTripsTheWatchdogAndResetClearsIt) {
  Rack r(EModuleKind::Servo);
  r.drive.SetWatchdogMs(500);
  r.Command(kModuleRun);
  r.To(100.4);
  EXPECT_TRUE(r.drive.Running());
  r.To(100.6);  // no request for 600 ms
  EXPECT_FALSE(r.drive.Running());
  EXPECT_EQ(r.At(kModuleFaultCode), kFaultCommLost);
  EXPECT_EQ(r.At(kModuleRunState), kModuleFaulted);
  EXPECT_EQ(r.At(0x3000), 0) << "the output goes off at once";
  // The write itself is accepted, since Command expects 0, but it has no effect until a reset. The
  // reset in turn leaves the module stopped and does not resume the run.
  r.Command(kModuleRun);
  r.To(100.7);
  EXPECT_FALSE(r.drive.Running()) << "no run while faulted";
  r.Command(kModuleReset);
  r.To(100.8);
  EXPECT_EQ(r.At(kModuleFaultCode), 0);
  EXPECT_EQ(r.At(kModuleRunState), kModuleStopped);
}

// The monitor's stop command: 0 stops every kind, another value moves nothing.
TEST(ModuleDrive, TheStopCommandOfTheMonitorStopsARunningModule) {
  for (EModuleKind kind : {EModuleKind::Inverter, EModuleKind::Servo, EModuleKind::Rectifier}) {
    Rack r(kind);
    r.drive.SetWatchdogMs(1000000);
    r.Command(kModuleRun);
    r.To(101.0);
    ASSERT_EQ(r.station.Model().WriteRegisters(kModuleStopAll, {1}), 0);
    r.To(101.5);
    EXPECT_TRUE(r.drive.Running()) << static_cast<int>(kind);
    ASSERT_EQ(r.station.Model().WriteRegisters(kModuleStopAll, {0}), 0);
    // The stop acts within the write, before any Update. The run state is read later because an
    // inverter still reports running while its output ramps down.
    EXPECT_FALSE(r.drive.Running()) << static_cast<int>(kind);
    r.To(120.0);
    EXPECT_EQ(r.At(kModuleRunState), kModuleStopped) << static_cast<int>(kind);
  }
}

TEST(ModuleDrive, TheNameplateCarriesTheSerialNumber) {
  Rack r(EModuleKind::Inverter);
  const std::vector<BYTE> plate = r.station.NameplateBytes(32);
  // Six characters from offset 43 end at byte 48, so a shorter plate must stop the test before it
  // is read past its end.
  ASSERT_GE(plate.size(), 49u);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&plate[43]), 6), QByteArray("470003"));
}

}  // namespace
