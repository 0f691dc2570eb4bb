/*
 * Checks that the CAN link turns RTU frames into CAN frames and back. The CanLink tests open the
 * link on one adapter and play the drive on a second one, both mapped to the same loopback bus, so
 * frames pass through the driver calls and the link's receive thread. The CanReassembly tests
 * leave the link closed and hand frames to ProcessFrames, so they need no waiting and can look at
 * the ring straight afterwards. The helpers build the drive's frames and the RTU bytes the
 * application should see.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "busadapter/zlgcan.h"
#include "controlcan/canchannelmap.h"
#include "portlayer/crc16.h"

namespace {

using Bytes = std::vector<BYTE>;

constexpr DWORD kType = CAN_DEV_USBCAN2;
constexpr DWORD kLinkDevice = 0;   // the link's adapter
constexpr DWORD kDriveDevice = 1;  // the test's drive, on the same loopback bus
constexpr BYTE kPcNode = 127;
// Upper limit for one wait; DriveReceives returns as soon as it has enough frames.
constexpr int kWaitMs = 2000;

// Appends the CRC over all given bytes, low byte first, so six bytes become an RTU frame of eight.
Bytes WithCrc(Bytes b) {
  const std::uint16_t crc = portlayer::Crc16Modbus(b.data(), b.size());
  b.push_back(static_cast<BYTE>(crc & 0xFF));
  b.push_back(static_cast<BYTE>(crc >> 8));
  return b;
}

// The data must not exceed 8 bytes, the size of the frame's Data array. frameFlag keeps its
// default, which the link expects of frames it accepts.
VCI_CAN_OBJ DriveFrame(BYTE from, BYTE funIndex, bool dataFlag, Bytes data, BYTE to = kPcNode) {
  _CANID id;
  id.source = from;
  id.destination = to;
  id.funIndex = funIndex;
  id.dataFlag = dataFlag;
  id.toDrive = false;
  VCI_CAN_OBJ f{};
  f.ID = id.ToRaw();
  // Marks an extended 29-bit identifier; the packed fields do not fit into the 11 bits of a
  // standard one.
  f.ExternFlag = 1;
  f.DataLen = static_cast<BYTE>(data.size());
  std::copy(data.begin(), data.end(), f.Data);
  return f;
}

// The frames a drive sends for one payload: single, or first/data/end.
std::vector<VCI_CAN_OBJ> DriveTransfer(BYTE from, const Bytes& payload) {
  if (payload.size() <= 8) return {DriveFrame(from, kCanSingleFrame, false, payload)};
  const auto n = static_cast<std::uint32_t>(payload.size());
  // The length is big-endian in bytes 4 to 7: for 42 payload bytes they are 0, 0, 0, 42.
  std::vector<VCI_CAN_OBJ> frames = {DriveFrame(from, kCanFirstFrame, false,
                                                {0, 0, 0, 0, static_cast<BYTE>(n >> 24), static_cast<BYTE>(n >> 16),
                                                 static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)})};
  // 42 bytes give six data frames, five of 8 bytes and one of 2, numbered 0 to 5. The number has
  // seven bits, so frame 128 starts again at 0.
  for (std::size_t at = 0, seq = 0; at < payload.size(); at += 8, ++seq) {
    const std::size_t end = std::min(payload.size(), at + 8);
    frames.push_back(
        DriveFrame(from, static_cast<BYTE>(seq & 0x7F), true, Bytes(payload.begin() + at, payload.begin() + end)));
  }
  frames.push_back(DriveFrame(from, kCanEndFrame, false, {}));
  return frames;
}

// Link and drive on a shared bus, both opened anew for each test.
class CanLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the bus name, which keeps the traffic of different tests apart.
    const QString bus =
        QStringLiteral("loopback-zlg-%1").arg(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The mapping has to precede opening: OpenCan fails for a channel without an interface, as
    // CanLinkOpen shows.
    controlcan::SetChannelInterface(kType, kLinkDevice, 0, bus);
    controlcan::SetChannelInterface(kType, kDriveDevice, 0, bus);
    // The timing values 0x00 and 0x1C are the ones put into rate below, so both ends use the same
    // bit rate.
    const VCI_INIT_CONFIG config{0, 0xFFFFFFFF, 0, 1, 0, 0x1C, 0};
    ASSERT_EQ(VCI_OpenDevice(kType, kDriveDevice, 0), 1u);
    ASSERT_EQ(VCI_InitCAN(kType, kDriveDevice, 0, &config), 1u);
    ASSERT_EQ(VCI_StartCAN(kType, kDriveDevice, 0), 1u);
    // OpenCan takes the type by non-const reference, so a variable is needed.
    _ECanDevType type = static_cast<_ECanDevType>(kType);
    rate.nRateKbps = 500;
    rate.bytes[1] = 0x00;
    rate.bytes[2] = 0x1C;
    ASSERT_EQ(link.OpenCan(type, kLinkDevice, 0, rate, kPcNode), 0);
  }
  void TearDown() override {
    // The link closes first, which ends its receive thread before the channel mappings are
    // removed.
    link.CloseInt();
    VCI_CloseDevice(kType, kDriveDevice);
    controlcan::ClearChannelInterfaces();
  }
  // What the drive receives within the wait, up to `n` frames.
  std::vector<VCI_CAN_OBJ> DriveReceives(std::size_t n) {
    // Returns fewer than n frames when the time runs out, and can return more, because one receive
    // call may bring several.
    std::vector<VCI_CAN_OBJ> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
      VCI_CAN_OBJ f[kCanFrameObjects];
      // The short wait of 20 ms lets the loop check its deadline often. A negative result adds
      // nothing, as the copy loop is then skipped.
      const int r = VCI_Receive(kType, kDriveDevice, 0, f, kCanFrameObjects, 20);
      for (int i = 0; i < r; ++i) got.push_back(f[i]);
    }
    return got;
  }
  void DriveSends(const std::vector<VCI_CAN_OBJ>& frames) {
    // A failed ASSERT_EQ leaves only this helper; the calling test carries on.
    ASSERT_EQ(VCI_Transmit(kType, kDriveDevice, 0, frames.data(), static_cast<ULONG>(frames.size())),
              static_cast<int>(frames.size()));
  }
  Bytes ReadApp(int n) {
    Bytes b(static_cast<std::size_t>(n));
    const int got = link.ReadBuf(b.data(), n, kWaitMs);
    // A read that returns -1 becomes an empty vector, so the comparison in the test fails instead
    // of resize getting a huge size.
    b.resize(static_cast<std::size_t>(std::max(got, 0)));
    return b;
  }

  CZLGCan link;
  _CanBaudrate rate;
};

TEST(CanId, FieldsRoundTrip) {
  _CANID id;
  id.source = 127;
  id.destination = 1;
  id.funIndex = kCanSingleFrame;
  id.toDrive = true;
  // The low byte 0x7F is source 127 and the next byte 0x01 the destination. toDrive is bit 24, the
  // bit a later test sets to make a drive's frame look like a PC's.
  EXPECT_EQ(id.ToRaw(), 0x1F30017Fu);
  const _CANID back = _CANID::FromRaw(0x1F30017F);
  EXPECT_EQ(back.source, 127);
  EXPECT_EQ(back.destination, 1);
  EXPECT_EQ(back.funIndex, kCanSingleFrame);
  EXPECT_FALSE(back.dataFlag);
  EXPECT_TRUE(back.toDrive);
  EXPECT_EQ(back.frameFlag, kCanFrameMark);
}

TEST_F(CanLink, ShortFrameGoesAsOneSingleFrame) {
  const Bytes rtu = WithCrc({0x01, 0x03, 0x02, 0x00, 0x00, 0x01});  // 8 bytes, payload 5
  // WriteBuf reports the RTU length it was given, not the 5 bytes that travel as CAN data.
  ASSERT_EQ(link.WriteBuf(rtu.data(), static_cast<int>(rtu.size())), 8);
  const auto frames = DriveReceives(1);
  ASSERT_EQ(frames.size(), 1u);
  const _CANID id = _CANID::FromRaw(frames[0].ID);
  EXPECT_EQ(frames[0].ExternFlag, 1);
  EXPECT_EQ(id.source, kPcNode);
  EXPECT_EQ(id.destination, 1);
  EXPECT_EQ(id.funIndex, kCanSingleFrame);
  EXPECT_FALSE(id.dataFlag);
  EXPECT_TRUE(id.toDrive);
  EXPECT_EQ(id.frameFlag, kCanFrameMark);
  // The station address travels as the destination in the identifier and the CRC is not sent, so
  // only the payload is left.
  EXPECT_EQ(Bytes(frames[0].Data, frames[0].Data + frames[0].DataLen), (Bytes{0x03, 0x02, 0x00, 0x00, 0x01}));
}

TEST_F(CanLink, LongFrameGoesAsFirstDataAndEndFrames) {
  Bytes rtu = {0x05};
  for (BYTE i = 0; i < 20; ++i) rtu.push_back(static_cast<BYTE>(0xA0 + i));
  rtu = WithCrc(rtu);  // payload 20
  ASSERT_EQ(link.WriteBuf(rtu.data(), static_cast<int>(rtu.size())), static_cast<int>(rtu.size()));
  // 20 payload bytes take a first frame, three data frames of 8, 8 and 4 bytes, and an end frame.
  const auto frames = DriveReceives(5);
  ASSERT_EQ(frames.size(), 5u);
  const _CANID first = _CANID::FromRaw(frames[0].ID);
  EXPECT_EQ(first.funIndex, kCanFirstFrame);
  EXPECT_FALSE(first.dataFlag);
  EXPECT_EQ(Bytes(frames[0].Data, frames[0].Data + 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 20}));
  const int sizes[] = {8, 8, 4};
  for (int i = 0; i < 3; ++i) {
    const _CANID d = _CANID::FromRaw(frames[1 + i].ID);
    EXPECT_TRUE(d.dataFlag);
    EXPECT_EQ(d.funIndex, i);
    EXPECT_EQ(d.destination, 5);
    ASSERT_EQ(frames[1 + i].DataLen, sizes[i]);
    // The data frames start with 0xA0, 0xA8 and 0xB0, which shows that each continues 8 bytes
    // after the one before.
    EXPECT_EQ(frames[1 + i].Data[0], 0xA0 + 8 * i);
  }
  const _CANID end = _CANID::FromRaw(frames[4].ID);
  EXPECT_EQ(end.funIndex, kCanEndFrame);
  EXPECT_FALSE(end.dataFlag);
  EXPECT_EQ(frames[4].DataLen, 0);
}

TEST_F(CanLink, SendRefusesWhatDoesNotFitOneTransfer) {
  // The 3 extra bytes are station and CRC, so this is the largest payload allowed; with its first
  // and end frames it fills exactly kCanFrameObjects frames.
  Bytes rtu(kCanMaxSendPayload + 3, 0x11);
  EXPECT_EQ(link.WriteBuf(rtu.data(), static_cast<int>(rtu.size())), static_cast<int>(rtu.size()));
  EXPECT_EQ(DriveReceives(kCanFrameObjects).size(), static_cast<std::size_t>(kCanFrameObjects));
  rtu.push_back(0x11);
  EXPECT_EQ(link.WriteBuf(rtu.data(), static_cast<int>(rtu.size())), -1);
  // Two bytes cannot hold even a station and a CRC.
  const BYTE two[] = {1, 2};
  EXPECT_EQ(link.WriteBuf(two, 2), -1);
}

TEST_F(CanLink, SingleFrameBecomesAnRtuReplyWithItsCrc) {
  DriveSends({DriveFrame(1, kCanSingleFrame, false, {0x03, 0x04, 0x00, 0x10, 0x00, 0x20})});
  // Nine bytes: the source node as station, six data bytes and two of CRC.
  EXPECT_EQ(ReadApp(9), WithCrc({0x01, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20}));
}

TEST_F(CanLink, TransfersAreReassembledIntoTheirRing) {
  Bytes reply = {0x03, 0x28};  // a 20-register read reply: 42 payload bytes
  for (int i = 0; i < 40; ++i) reply.push_back(static_cast<BYTE>(i));
  DriveSends(DriveTransfer(2, reply));
  Bytes expected = {0x02};
  expected.insert(expected.end(), reply.begin(), reply.end());
  EXPECT_EQ(ReadApp(static_cast<int>(expected.size()) + 2), WithCrc(expected));

  // The first payload byte selects the ring, so this reply must be read with ReadOscBuf. Its 125
  // bytes need 16 data frames and come out as 128 with station and CRC.
  Bytes osc = {kCanOscDataFunction};
  for (int i = 0; i < 124; ++i) osc.push_back(static_cast<BYTE>(i));
  DriveSends(DriveTransfer(3, osc));
  Bytes oscExpected = {0x03};
  oscExpected.insert(oscExpected.end(), osc.begin(), osc.end());
  oscExpected = WithCrc(oscExpected);
  Bytes got(oscExpected.size());
  ASSERT_EQ(link.ReadOscBuf(got.data(), static_cast<int>(got.size()), kWaitMs), static_cast<int>(got.size()));
  EXPECT_EQ(got, oscExpected);
  EXPECT_EQ(link.GetBufLenth(), 0);
}

TEST_F(CanLink, ForeignAndBrokenFramesAreDropped) {
  DriveSends({
      DriveFrame(1, kCanSingleFrame, false, {0xEE}, 42),  // to another node
      [] {
        VCI_CAN_OBJ f = DriveFrame(1, kCanSingleFrame, false, {0xEE});
        f.ID |= 1u << 24;  // from a PC, not a drive
        return f;
      }(),
      DriveFrame(1, kCanErrorFrame, false, {0x01}),
  });
  // A transfer missing a data frame is dropped; the next complete one arrives.
  auto broken = DriveTransfer(4, Bytes(20, 0x55));
  // Index 2 is the second data frame, after the first frame and data frame 0. That leaves 12 of
  // the 20 announced bytes.
  broken.erase(broken.begin() + 2);
  DriveSends(broken);
  // Frames are handled in order, so once this reply can be read, the ones before it have been
  // dealt with; an empty ring afterwards proves they left nothing.
  DriveSends({DriveFrame(1, kCanSingleFrame, false, {0x06, 0x00, 0x09, 0x00, 0x00})});
  EXPECT_EQ(ReadApp(8), WithCrc({0x01, 0x06, 0x00, 0x09, 0x00, 0x00}));
  EXPECT_EQ(link.GetBufLenth(), 0);
}

TEST_F(CanLink, ClosingEndsTheLinkAndReopeningWorks) {
  EXPECT_TRUE(link.CloseInt());
  EXPECT_FALSE(link.GetIntState());
  const Bytes rtu = WithCrc({0x01, 0x03, 0x02, 0x00, 0x00, 0x01});
  EXPECT_EQ(link.WriteBuf(rtu.data(), static_cast<int>(rtu.size())), -1);
  // Closing a link that is already closed counts as success.
  EXPECT_TRUE(link.CloseInt());
  _ECanDevType type = static_cast<_ECanDevType>(kType);
  ASSERT_EQ(link.OpenCan(type, kLinkDevice, 0, rate, kPcNode), 0);
  ASSERT_EQ(link.OpenCan(type, kLinkDevice, 0, rate, kPcNode), 0);  // an open link is closed and opened again
  DriveSends({DriveFrame(1, kCanSingleFrame, false, {0x03, 0x02, 0x00, 0x07})});
  EXPECT_EQ(ReadApp(7), WithCrc({0x01, 0x03, 0x02, 0x00, 0x07}));
}

TEST(CanLinkOpen, FailsCleanlyWithoutAnAdapterChannel) {
  CZLGCan link;
  _ECanDevType type = CAN_DEV_USBCAN1;
  _CanBaudrate rate;
  EXPECT_EQ(link.OpenCan(type, 9, 0, rate, kPcNode), -1);  // no interface configured
  EXPECT_FALSE(link.GetIntState());
  EXPECT_EQ(link.GetIOObjType(), IOOBJ_CAN);
  BYTE b[4];
  EXPECT_EQ(link.ReadBuf(b, 4, 10), -1);
}

// The receive side driven directly, as the fuzz target does.
class CanReassembly : public ::testing::Test {
 protected:
  // Takes at most kCanFrameObjects frames, since ProcessFrames cuts off the rest; longer transfers
  // must be fed in pieces.
  void Feed(const std::vector<VCI_CAN_OBJ>& frames) {
    link.ProcessFrames(frames.data(), static_cast<int>(frames.size()));
  }
  CZLGCan link;  // never opened: node 127
};

TEST_F(CanReassembly, AnnouncedLengthsAreBounded) {
  // A first frame announcing 4 GB, then an end frame: refused, nothing copied.
  Feed({DriveFrame(1, kCanFirstFrame, false, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
        DriveFrame(1, kCanEndFrame, false, {})});
  EXPECT_EQ(link.GetBufLenth(), 0);
  // 200 data frames (1600 bytes) for a transfer announcing 1600: data beyond
  // the frame buffer is dropped and the transfer refused.
  auto big = DriveTransfer(1, Bytes(1600, 0x33));
  // The unfinished transfer is kept in the link between calls, so the pieces join up.
  for (std::size_t at = 0; at < big.size(); at += kCanFrameObjects) {
    Feed(std::vector<VCI_CAN_OBJ>(big.begin() + at, big.begin() + std::min(big.size(), at + kCanFrameObjects)));
  }
  EXPECT_EQ(link.GetBufLenth(), 0);
  // The largest transfer that fits is delivered whole.
  auto fits = DriveTransfer(1, Bytes(kCanMaxTransferPayload, 0x44));
  for (std::size_t at = 0; at < fits.size(); at += kCanFrameObjects) {
    Feed(std::vector<VCI_CAN_OBJ>(fits.begin() + at, fits.begin() + std::min(fits.size(), at + kCanFrameObjects)));
  }
  // The source node and the two CRC bytes fill the rest of the frame buffer exactly.
  EXPECT_EQ(link.GetBufLenth(), kCanFrameBufSize);
}

TEST_F(CanReassembly, DataWithoutAFirstFrameIsNotAFrame) {
  // With no first frame the transfer has length 0, so the data frame is ignored and the end frame
  // is refused.
  Feed({DriveFrame(1, 0, true, {0x03, 0x02, 0x00, 0x07}), DriveFrame(1, kCanEndFrame, false, {})});
  EXPECT_EQ(link.GetBufLenth(), 0);
  // A data length above 8 never reads past the frame's data.
  VCI_CAN_OBJ odd = DriveFrame(1, kCanSingleFrame, false, {1, 2, 3});
  odd.DataLen = 255;
  Feed({odd});
  EXPECT_EQ(link.GetBufLenth(), 11);  // source, 8 data bytes, CRC
}

}  // namespace
