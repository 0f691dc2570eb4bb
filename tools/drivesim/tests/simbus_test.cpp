// The simulated module bus over its pty, spoken to with the workbench's own
// frame builders byte for byte.
#include <gtest/gtest.h>

#include "drivesim/bushandlers.h"
#include "drivesim/drivesim.h"
#include "drivesim/simbus.h"
#include "linkhub/prtcunibus.h"
#include "linkhub/prtcunibusbrocast.h"
#include "ptyclient.h"

namespace {

using drivesim::CBusStation;
using Bytes = std::vector<BYTE>;

constexpr int kReplyMs = 10000;  // a reply that comes ends the wait at once
constexpr int kSilenceMs = 150;  // long enough for a reply that would come

Bytes ToBytes(const _AppBuf& b) { return Bytes(b.data, b.data + b.length); }
_AppBuf ToAppBuf(const Bytes& b) {
  _AppBuf a;
  std::copy(b.begin(), b.end(), a.data);
  a.length = static_cast<int>(b.size());
  return a;
}
_RegCmd Cmd(BYTE station, WORD address, WORD count, std::initializer_list<BYTE> data = {}) {
  _RegCmd c;
  c.station = station;
  c.address = address;
  c.count = count;
  std::copy(data.begin(), data.end(), c.data);
  c.dataLength = static_cast<int>(data.size());
  return c;
}

class SimBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.AddStation(3).LoadSampleModel());
    ASSERT_TRUE(bus.AddStation(4).LoadSampleModel());
    bus.AttachTo(line);
    ASSERT_TRUE(line.Start());
    client = std::make_unique<PtyClient>(line.PtyPath());
    ASSERT_TRUE(client->IsOpen());
  }
  void TearDown() override { bus.SetOutput({}); }

  // Sends a frame and reads `expected` reply bytes.
  Bytes Exchange(const _AppBuf& frame, int expected) {
    EXPECT_TRUE(client->Write(ToBytes(frame)));
    return client->Read(static_cast<std::size_t>(expected), kReplyMs);
  }
  CBusStation& S(BYTE station) { return *bus.Station(station); }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::unique_ptr<PtyClient> client;
  CPrtcModBusRTU modbus;
  CPrtcUniBus uni;
  CPrtcUniBusBroCast broadcast;
};

TEST_F(SimBus, StationsAnswerTheirOwnRegistersFromTheDefinitions) {
  _AppBuf frame;
  _EchoData echo;
  // P0-02 of station 4 (default 1000) and the heartbeat register.
  int expected = modbus.BuildReadCmmd(Cmd(4, 0x2002, 1), frame);
  _AppBuf reply = ToAppBuf(Exchange(frame, expected));
  ASSERT_EQ(reply.length, 7);
  ASSERT_EQ(modbus.ParseReadEcho(reply, echo), 0);
  EXPECT_EQ(reply.data[0], 4);
  EXPECT_EQ((echo.data[0] << 8) | echo.data[1], 1000);
  expected = modbus.BuildReadCmmd(Cmd(3, drivesim::kBusHeartbeatRegister, 1), frame);
  reply = ToAppBuf(Exchange(frame, expected));
  ASSERT_EQ(modbus.ParseReadEcho(reply, echo), 0);
  EXPECT_EQ(reply.data[0], 3);

  // A bus write (0x69) to station 3 changes only station 3.
  expected = uni.BuildWriteCmmd(Cmd(3, 0x2002, 1, {0x01, 0xF4}), frame);
  reply = ToAppBuf(Exchange(frame, expected));
  ASSERT_EQ(reply.length, 8);
  EXPECT_EQ(reply.data[1], drivesim::kBusWriteFunction);
  qint64 v = 0;
  ASSERT_TRUE(S(3).Model().GetValue(0x2002, v));
  EXPECT_EQ(v, 500);
  ASSERT_TRUE(S(4).Model().GetValue(0x2002, v));
  EXPECT_EQ(v, 1000);

  // Station 3 silent: station 4 still answers.
  S(3).Faults().Set(drivesim::SimFault::Silence);
  modbus.BuildReadCmmd(Cmd(3, 0x2002, 1), frame);
  EXPECT_TRUE(client->Write(ToBytes(frame)));
  EXPECT_TRUE(client->Read(7, kSilenceMs).empty());
  modbus.BuildReadCmmd(Cmd(4, 0x2002, 1), frame);
  EXPECT_EQ(Exchange(frame, 7).size(), 7u);
}

// A write to a register the station's definitions lack is refused with
// exception 0x02 and changes nothing: the module command register 0x7001,
// which the BM-IO16 definitions do not hold, among them.
TEST_F(SimBus, AWriteToARegisterTheDefinitionsLackIsRefused) {
  _AppBuf frame;
  for (const WORD address : {drivesim::kModuleCommandRegister, WORD{0x2FFF}}) {
    SCOPED_TRACE(address);
    uni.BuildWriteCmmd(Cmd(3, address, 1, {0x00, 0x01}), frame);
    const Bytes reply = Exchange(frame, 5);
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(reply[0], 3);
    EXPECT_EQ(reply[1], drivesim::kBusWriteFunction | 0x80);
    EXPECT_EQ(reply[2], drivesim::kExceptionIllegalAddress);
    qint64 v = 0;
    EXPECT_FALSE(S(3).Model().GetValue(address, v)) << "no such register";
  }
}

TEST_F(SimBus, NameplateAndDataBlocks) {
  _AppBuf frame;
  int expected = uni.BuildElecTagCmmd(frame, 3, 32);
  ASSERT_EQ(expected, 69);
  Bytes reply = Exchange(frame, expected);
  ASSERT_EQ(reply.size(), 69u);
  EXPECT_TRUE(CPrtcBase::HasValidCrc(ToAppBuf(reply)));
  const Bytes head(reply.begin() + 3, reply.begin() + 19);
  EXPECT_EQ(head,
            (Bytes{0x00, 0x01, 0x00, 0x0B, 0x01, 0x12, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x19, 0x00, 0x02}));
  EXPECT_EQ(reply[66], 0xFF);

  Bytes block(200);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i);
  S(4).SetDataBlock(2, block);
  struct Case {
    int block, frame;
    Bytes head;  // reply bytes before the data and CRC
    std::size_t data;
  } cases[] = {
      {2, 0, {4, 0x6B, 0, 0, 120}, 120},
      {2, 1, {4, 0x6B, 0, 1, 80}, 80},
      {2, 2, {4, 0x6B, 0, 2, 0}, 0},
      {7, 0, {4, 0xEB, drivesim::kDataBlockNoSuchBlock}, 0},
  };
  for (const Case& c : cases) {
    uni.BuildReadDataCmmd(frame, 4, c.frame, c.block);
    reply = Exchange(frame, static_cast<int>(c.head.size() + c.data + 2));
    ASSERT_EQ(reply.size(), c.head.size() + c.data + 2) << c.block << "/" << c.frame;
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
    EXPECT_TRUE(CPrtcBase::HasValidCrc(ToAppBuf(reply)));
    if (c.data == 80) {
      EXPECT_EQ(reply[5], 120);  // frame 1 starts at byte 120 of the block
    }
  }
}

TEST_F(SimBus, MultiCommandReadsWritesSubErrorsAndRefusal) {
  _AppBuf frame;
  // P0-02 (16 bit), P3-01 (32 bit), 0x2FFF (no code).
  S(3).Model().SetValue(0x2301, 0x01020304);
  int expected = uni.BuildMultiReadCmmd({Cmd(3, 0x2002, 1), Cmd(3, 0x2301, 2), Cmd(3, 0x2FFF, 1)}, frame);
  ASSERT_EQ(expected, 4 * 3 + 5 + 2 + 4 + 2);
  Bytes reply = Exchange(frame, expected - 2);  // the error entry is two bytes shorter than a value
  ASSERT_EQ(reply.size(), static_cast<std::size_t>(expected - 2));
  EXPECT_EQ(reply, ([] {
              Bytes b = {3,    0x43, 3, 0x03, 0x20, 0x02, 2,    0x03, 0xE8, 0x03, 0x23,
                         0x01, 4,    1, 2,    3,    4,    0x83, 0x2F, 0xFF, 0x02};
              drivesim::AppendModbusCrc(b);
              return b;
            }()));

  // Writes: one register done, a read-only code refused, a two-register entry refused.
  expected = uni.BuildMultiWriteCmmd(
      {Cmd(3, 0x2002, 1, {0x00, 0x64}), Cmd(3, 0x3000, 1, {0, 1}), Cmd(3, 0x2301, 2, {0, 0, 0, 9})}, frame);
  reply = Exchange(frame, expected + 2);
  Bytes want = {3, 0x43, 3, 0x06, 0x20, 0x02, 0x86, 0x30, 0x00, 0x04, 0x86, 0x23, 0x01, 0x03};
  drivesim::AppendModbusCrc(want);
  EXPECT_EQ(reply, want);
  qint64 v = 0;
  ASSERT_TRUE(S(3).Model().GetValue(0x2002, v));
  EXPECT_EQ(v, 100);

  // A station without the frame refuses it; the check of the workbench reads
  // the refusal.
  S(4).SetMultiCommandSupported(false);
  uni.BuildMultiReadCmmd({Cmd(4, 0x2002, 1)}, frame);
  reply = Exchange(frame, 5);
  ASSERT_EQ(reply.size(), 5u);
  EXPECT_EQ(uni.ParseMultiCmmdErrorEcho(ToAppBuf(reply)), -1);
}

TEST_F(SimBus, PanelTakesTheClockFrame) {
  _AppBuf frame;
  const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
  const int expected = uni.BuildTimeSyncCmmd(frame, when);
  const Bytes reply = Exchange(frame, expected);
  ASSERT_EQ(reply.size(), 8u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), (Bytes{0xF7, 0x46, 0x00, 0x80, 0x00, 0x07}));
  EXPECT_EQ(bus.Panel().LastClock(), when);
  EXPECT_EQ(bus.Panel().ClockCount(), 1);
}

TEST_F(SimBus, OscilloscopeStreamsAnnouncedFramesOfEveryRunningStation) {
  bus.SetFramePeriodMs(2);
  _AppBuf frame;
  // Station 3: channels 1 and 3; station 4: channel 2 only.
  uni.BuildWriteCmmd(Cmd(3, drivesim::kOscChannelRegister, 6, {0, 0x10, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0}), frame);
  ASSERT_EQ(Exchange(frame, 8).size(), 8u);
  uni.BuildWriteCmmd(Cmd(4, drivesim::kOscChannelRegister + 1, 1, {0, 0x20}), frame);
  ASSERT_EQ(Exchange(frame, 8).size(), 8u);
  EXPECT_EQ(bus.Station(3)->EnabledChannels(), (std::vector<int>{1, 3}));

  for (WORD command : {drivesim::kBroadcastOscClear, drivesim::kBroadcastOscStart}) {
    _RegCmd c;
    c.data[0] = HIBYTE(command);
    c.data[1] = LOBYTE(command);
    broadcast.BuildWriteCmmd(c, frame);
    EXPECT_TRUE(client->Write(ToBytes(frame)));
  }
  ASSERT_TRUE(line.WaitUntil([&] { return S(4).OscRunning() && S(3).OscRunning(); }, kReplyMs));

  // Announcement, then the data frame; both stations take turns.
  std::map<int, int> framesOf;
  for (int i = 0; i < 6; ++i) {
    const Bytes announce = client->Read(drivesim::kOscAnnounceBytes, kReplyMs);
    ASSERT_EQ(announce.size(), 6u);
    EXPECT_EQ(announce[1], drivesim::kOscDataTag);
    const Bytes data = client->Read(drivesim::kOscFrameBytes, kReplyMs);
    ASSERT_EQ(data.size(), 126u);
    EXPECT_TRUE(CPrtcBase::HasValidCrc(ToAppBuf(data)));
    EXPECT_EQ(data[0], announce[0]);
    EXPECT_EQ(Bytes(data.begin() + 2, data.begin() + 4), Bytes(announce.begin() + 2, announce.begin() + 4));
    const int n = framesOf[data[0]]++;
    EXPECT_EQ((data[2] << 8) | data[3], n);
    if (data[0] == 3) {  // 30 samples per channel: 0x1000 + k, 0x3000 + k interleaved
      EXPECT_EQ(data[4] | (data[5] << 8), 0x1000 + 30 * n);
      EXPECT_EQ(data[6] | (data[7] << 8), 0x3000 + 30 * n);
      EXPECT_EQ(data[122] | (data[123] << 8), 0x3000 + 30 * n + 29);
    } else {
      EXPECT_EQ(data[4] | (data[5] << 8), 0x2000 + 60 * n);
    }
  }
  EXPECT_GE(framesOf[3], 2);
  EXPECT_GE(framesOf[4], 2);

  _RegCmd stop;
  stop.data[0] = HIBYTE(drivesim::kBroadcastOscStop);
  stop.data[1] = LOBYTE(drivesim::kBroadcastOscStop);
  broadcast.BuildWriteCmmd(stop, frame);
  EXPECT_TRUE(client->Write(ToBytes(frame)));
  ASSERT_TRUE(line.WaitUntil([&] { return !S(3).OscRunning() && !S(4).OscRunning(); }, kReplyMs));
  EXPECT_EQ(S(3).BroadcastCount(drivesim::kBroadcastOscStop), 1);
}

TEST_F(SimBus, StreamFaultsCorruptNotReadyAndStrayBytes) {
  bus.SetFramePeriodMs(2);
  bus.SetAnnounceFrames(false);
  S(3).Model().SetValue(drivesim::kOscChannelRegister, 0x10);
  bus.CorruptNextFrames(1);
  bus.NotReadyNext(1);
  bus.StrayBytesNext(3);
  S(3).OnBroadcast(drivesim::kBroadcastOscStart);
  const Bytes got = client->Read(3 + 5 + 126 + 126, kReplyMs);
  ASSERT_EQ(got.size(), 260u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), Bytes(3, 0x5A));
  EXPECT_EQ(got[4], drivesim::kOscNotReadyTag);
  const Bytes first(got.begin() + 8, got.begin() + 134);
  const Bytes second(got.begin() + 134, got.end());
  EXPECT_FALSE(CPrtcBase::HasValidCrc(ToAppBuf(first)));
  EXPECT_TRUE(CPrtcBase::HasValidCrc(ToAppBuf(second)));
  S(3).OnBroadcast(drivesim::kBroadcastOscStop);
}

// A bus destroyed while its line still runs takes its stations off the line:
// the line's thread never serves them again (and nobody answers for them).
TEST(SimBusLifetime, ABusDestroyedWhileItsLineRunsLeavesTheLine) {
  drivesim::CDriveSim line;
  auto bus = std::make_unique<drivesim::CSimBus>();
  ASSERT_TRUE(bus->AddStation(3).LoadSampleModel());
  bus->SetFramePeriodMs(1);
  bus->AttachTo(line);
  ASSERT_TRUE(line.Start());
  PtyClient client(line.PtyPath());
  ASSERT_TRUE(client.IsOpen());
  CPrtcModBusRTU modbus;
  _AppBuf frame;
  const int expected = modbus.BuildReadCmmd(Cmd(3, 0x2002, 1), frame);
  const Bytes request = ToBytes(frame);
  ASSERT_TRUE(client.Write(request));
  EXPECT_EQ(client.Read(static_cast<std::size_t>(expected), kReplyMs).size(), static_cast<std::size_t>(expected));

  // Half a request is with the station when the bus goes.
  ASSERT_TRUE(client.Write(Bytes(request.begin(), request.begin() + 3)));
  bus.reset();
  ASSERT_TRUE(client.Write(Bytes(request.begin() + 3, request.end())));
  ASSERT_TRUE(client.Write(request));
  EXPECT_TRUE(client.Read(static_cast<std::size_t>(expected), kSilenceMs).empty());
  line.Stop();
}

}  // namespace
