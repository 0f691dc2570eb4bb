// The simulated servo's stream as the bytes on its line: every frame of a
// long stream, those around the wraps of the one-byte frame number too,
// carries its number, its samples and the sum of its bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "drivesim/drivesim.h"
#include "drivesim/framestream.h"
#include "drivesim/servodrive.h"
#include "eventwait.h"
#include "ptyclient.h"
#include "simtestsupport.h"

namespace drivesim {
namespace {

constexpr int kFrameBytes = 137;  // station, mark, frame number, 128 data bytes, check sum
constexpr BYTE kMark[] = {0x7B, 0xAA, 0x0F, 0x55, 0xF0};

// Writes one servo register and takes the echo.
bool WriteRegister(PtyClient& c, WORD address, WORD value) {
  const Bytes request = WithCrc({1, 0x06, static_cast<BYTE>(address >> 8), static_cast<BYTE>(address),
                                 static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)});
  return c.Write(request) && c.Read(request.size(), 2000) == request;
}

TEST(ServoStream, EveryFrameOfAStreamCarriesItsNumberSamplesAndSum) {
  constexpr int kFrames = 300;  // past frame 127 and frame 255
  for (const char* source : {"counter", "axis"}) {
    SCOPED_TRACE(source);
    CDriveSim line;
    CServoDrive servo(line);
    ASSERT_TRUE(servo.SetSignals(source));
    // The frames are read first and their samples checked after: working out
    // an axis sample is slow enough that a reader doing it frame by frame
    // falls behind, and a line nobody reads loses what does not fit. The
    // reader allows the drive a batch of frames at a time, fewer than the
    // line holds, so a reader that a loaded machine stalls loses none.
    constexpr int kBatch = 16;  // 16 x 137 bytes: well within the line's room
    servo.SetFramePeriodUs(2000);
    servo.AllowStreamFrames(kBatch);
    ASSERT_TRUE(line.Start());
    PtyClient c(line.PtyPath());
    ASSERT_TRUE(c.IsOpen());
    ASSERT_TRUE(WriteRegister(c, kServoUnlockRegister, kServoDefaultUnlockWord));
    ASSERT_TRUE(WriteRegister(c, kServoModeRegister, 5));  // four 16-bit channels, 16 samples each
    ASSERT_TRUE(WriteRegister(c, kServoOscControlRegister, 1));
    std::vector<Bytes> frames;
    for (int f = 0; f < kFrames; ++f) {
      if (f > 0 && f % kBatch == 0) servo.AllowStreamFrames(kBatch);  // the last batch was taken whole
      frames.push_back(c.Read(kFrameBytes, 10000));                   // a bound that ends only a wait for nothing
      ASSERT_EQ(frames.back().size(), static_cast<std::size_t>(kFrameBytes))
          << "frame " << f << ": the drive sent " << servo.StreamFramesSent() << ", the line lost "
          << line.FramesLost();
    }
    EXPECT_EQ(line.FramesLost(), 0u);
    for (int f = 0; f < kFrames; ++f) {
      const Bytes& frame = frames[static_cast<std::size_t>(f)];
      ASSERT_EQ(frame[0], 1) << f;
      ASSERT_TRUE(std::equal(std::begin(kMark), std::end(kMark), frame.begin() + 1)) << f;
      ASSERT_EQ(frame[6], static_cast<BYTE>(f)) << f;
      WORD sum = 0;
      for (int b = 0; b < kFrameBytes - 2; ++b) sum = static_cast<WORD>(sum + frame[static_cast<std::size_t>(b)]);
      ASSERT_EQ(frame[kFrameBytes - 2] | frame[kFrameBytes - 1] << 8, sum) << f;
      for (int ch = 0; ch < 4; ++ch) {
        for (int i = 0; i < 16; ++i) {
          const std::size_t at = 7 + static_cast<std::size_t>(ch * 16 + i) * 2;
          const int word = frame[at] | frame[at + 1] << 8;
          ASSERT_EQ(word, servo.StreamSample(f, ch, i) & 0xFFFF) << "frame " << f << " channel " << ch << " " << i;
        }
      }
    }
    line.Stop();
  }
}

// A reader that pauses lets the line fill: the frames it cannot take are
// lost whole, so what the reader finds after each pause is still a run of
// whole frames, each with its mark and sum, numbered upwards.
TEST(ServoStream, AReaderThatPausesGetsWholeFramesOnly) {
  CDriveSim line;
  CServoDrive servo(line);
  ASSERT_TRUE(servo.SetSignals("counter"));
  servo.SetFramePeriodUs(kMinFramePeriodUs);  // far faster than the line is read
  ASSERT_TRUE(line.Start());
  PtyClient c(line.PtyPath());
  ASSERT_TRUE(c.IsOpen());
  ASSERT_TRUE(WriteRegister(c, kServoUnlockRegister, kServoDefaultUnlockWord));
  ASSERT_TRUE(WriteRegister(c, kServoModeRegister, 5));
  ASSERT_TRUE(WriteRegister(c, kServoOscControlRegister, 1));
  constexpr int kPauses = 4;
  constexpr int kFramesBetween = 200;  // more than the line holds
  int previous = -1;
  int skipped = 0;
  for (int pause = 0; pause <= kPauses; ++pause) {
    for (int f = 0; f < kFramesBetween; ++f) {
      const Bytes frame = c.Read(kFrameBytes, 5000);
      ASSERT_EQ(frame.size(), static_cast<std::size_t>(kFrameBytes)) << "pause " << pause << " frame " << f;
      ASSERT_EQ(frame[0], 1) << "pause " << pause << " frame " << f;
      ASSERT_TRUE(std::equal(std::begin(kMark), std::end(kMark), frame.begin() + 1))
          << "pause " << pause << " frame " << f;
      WORD sum = 0;
      for (int b = 0; b < kFrameBytes - 2; ++b) sum = static_cast<WORD>(sum + frame[static_cast<std::size_t>(b)]);
      ASSERT_EQ(frame[kFrameBytes - 2] | frame[kFrameBytes - 1] << 8, sum) << "pause " << pause << " frame " << f;
      if (previous >= 0 && frame[6] != static_cast<BYTE>(previous + 1)) ++skipped;
      previous = frame[6];
    }
    // The reader pauses until the drive had to lose a frame whole: the line is full.
    const std::uint64_t lost = line.FramesLost();
    if (pause < kPauses)
      ASSERT_TRUE(zelktest::WaitUntil([&] { return line.FramesLost() > lost; }, 5000)) << "pause " << pause;
  }
  // The pauses did make the line drop frames (else the test shows nothing).
  EXPECT_GT(skipped, 0);
  EXPECT_GE(line.FramesLost(), static_cast<std::uint64_t>(kPauses));
  line.Stop();
}

}  // namespace
}  // namespace drivesim
