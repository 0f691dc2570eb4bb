// The simulated RZ330's oscilloscope as the bytes on its line: its samples
// are its registers (motor speed is the shaft's speed H0B-00), not the
// plain servo's counter pattern: at rest every sample is 0, while a
// calibration turns the shaft every sample is its speed.
#include <gtest/gtest.h>

#include <vector>

#include "drivesim/drivesim.h"
#include "drivesim/rz330drive.h"
#include "drivesim/servodrive.h"
#include "ptyclient.h"
#include "simclient.h"
#include "simtestsupport.h"

namespace drivesim {
namespace {

constexpr int kFrameBytes = 137;      // station, mark, frame number, 128 data bytes, check sum
constexpr WORD kChannels01 = 0x320C;  // H3212: the variables of channels 1 and 2
constexpr WORD kChannels23 = 0x320D;  // H3213: channels 3 and 4
constexpr WORD kMotorSpeed = 3;       // the variable "Motor speed"

bool WriteRegister(PtyClient& c, WORD address, WORD value) {
  const Bytes request = WithCrc({1, 0x06, static_cast<BYTE>(address >> 8), static_cast<BYTE>(address),
                                 static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)});
  return c.Write(request) && c.Read(request.size(), 2000) == request;
}

// The motor-speed samples of `frames` stream frames (four 16-bit channels of 16 samples).
std::vector<int> SpeedSamples(PtyClient& c, int frames) {
  std::vector<int> samples;
  for (int f = 0; f < frames; ++f) {
    const Bytes frame = c.Read(kFrameBytes, 2000);
    if (frame.size() != static_cast<std::size_t>(kFrameBytes)) return {};
    for (int i = 0; i < 4 * 16; ++i) {
      const std::size_t at = 7 + static_cast<std::size_t>(i) * 2;
      samples.push_back(static_cast<std::int16_t>(frame[at] | frame[at + 1] << 8));
    }
  }
  return samples;
}

TEST(RZ330Scope, TheSamplesAreTheShaftsSpeed) {
  for (const bool turning : {false, true}) {
    SCOPED_TRACE(turning ? "turning" : "at rest");
    CDriveSim line;
    ASSERT_TRUE(simclient::LoadModel(line, kRZ330Definition, kServoFamily));
    CRZ330Drive rz(line);
    rz.SetCalibrationMs(60000);
    rz.Servo().SetFramePeriodUs(2000);
    ASSERT_TRUE(line.Start());
    PtyClient c(line.PtyPath());
    ASSERT_TRUE(c.IsOpen());
    ASSERT_TRUE(WriteRegister(c, kServoUnlockRegister, kServoDefaultUnlockWord));
    if (turning) {
      ASSERT_TRUE(WriteRegister(c, kRZ330InitCommand, 1));  // the electrical-angle run turns the shaft
      ASSERT_TRUE(simclient::WaitFor([&] { return rz.ShaftRpm() == CRZ330Drive::kCalibrationRpm; }));
    }
    const int expected = turning ? static_cast<int>(CRZ330Drive::kCalibrationRpm) : 0;
    ASSERT_EQ(rz.Register(kRZ330Speed), expected);
    ASSERT_TRUE(WriteRegister(c, kServoModeRegister, 5));  // four 16-bit channels, 16 samples each
    ASSERT_TRUE(WriteRegister(c, kChannels01, kMotorSpeed << 8 | kMotorSpeed));
    ASSERT_TRUE(WriteRegister(c, kChannels23, kMotorSpeed << 8 | kMotorSpeed));
    ASSERT_TRUE(WriteRegister(c, kServoOscControlRegister, 1));
    const std::vector<int> samples = SpeedSamples(c, 20);
    ASSERT_EQ(samples.size(), 20u * 64u);
    for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], expected) << "sample " << i;
    line.Stop();
  }
}

}  // namespace
}  // namespace drivesim
