// Frames over the real serial link to the simulated drive: what a data
// service sees of each of the drive's fault modes.
#include <gtest/gtest.h>

#include "drivesim/drivesim.h"
#include "linkhub/prtcmodbusrtu.h"
#include "portlayer/jadrcom.h"
#include "portlayer/serialportmap.h"

namespace {

constexpr int kPort = 11;
// The time-out of an exchange whose reply is meant to fail (none, too short,
// too late): waited out whole.
constexpr unsigned kTimeoutMs = 150;
// The time-out of an exchange that is answered: generous, since nothing
// measures it and a loaded machine must not turn an answer that is merely
// late into a failure (it ends when the reply is whole).
constexpr unsigned kAnsweredMs = 3000;
// The time-out of an exchange answered at once with fewer bytes than it
// awaits (a short reply, an error reply): it waits for the rest until then.
constexpr unsigned kShortReplyMs = 600;

class SerialExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(drive.Start());
    CSerialPortMap::SetOverride(kPort, drive.PtyPath());
    ASSERT_EQ(link.OpenCom(kPort, 115200, 8, 0, 2), 0);
  }
  void TearDown() override {
    link.CloseInt();
    CSerialPortMap::ClearOverrides();
  }
  // One request as a data service makes it: empty the ring, write, read the
  // announced reply length within `timeoutMs`. Returns the bytes read (-1: none).
  int Exchange(const _RegCmd& cmd, bool write, _AppBuf& reply, unsigned timeoutMs = kAnsweredMs) {
    _AppBuf frame;
    const int expected = write ? modbus.BuildWriteCmmd(cmd, frame) : modbus.BuildReadCmmd(cmd, frame);
    link.ResetBuf();
    if (link.WriteBuf(frame.data, frame.length) != frame.length) return -2;
    reply = _AppBuf{};
    reply.length = link.ReadBuf(reply.data, expected, timeoutMs);
    return reply.length;
  }
  static _RegCmd Read(WORD address, WORD count) {
    _RegCmd c;
    c.station = 1;
    c.address = address;
    c.count = count;
    return c;
  }

  drivesim::CDriveSim drive;
  CJadrCom link{LinkTimings{0, 0}};  // closes without the settle time
  CPrtcModBusRTU modbus;
};

TEST_F(SerialExchange, ReadAndWriteRoundTrip) {
  _AppBuf reply;
  _EchoData echo;
  ASSERT_EQ(Exchange(Read(0x0203, 1), false, reply), 7);
  ASSERT_EQ(modbus.ParseErrorEcho(reply), 0);
  ASSERT_EQ(modbus.ParseReadEcho(reply, echo), 0);
  EXPECT_EQ(echo.length, 2);
  EXPECT_EQ((echo.data[0] << 8) | echo.data[1], 3000);

  _RegCmd w = Read(0x0201, 2);
  const BYTE value[] = {0x00, 0x0F, 0x42, 0x40};  // 1000000, high word first
  std::copy(std::begin(value), std::end(value), w.data);
  ASSERT_EQ(Exchange(w, true, reply), 8);
  qint64 v = 0;
  ASSERT_TRUE(drive.Model().GetValue(0x0201, v));
  EXPECT_EQ(v, 1000000);

  ASSERT_EQ(Exchange(Read(0x0600, 125), false, reply), 255);
  ASSERT_EQ(modbus.ParseReadEcho(reply, echo), 0);
  EXPECT_EQ(echo.length, 250);
}

TEST_F(SerialExchange, EachFaultEndsAsTheDataServiceExpects) {
  using drivesim::SimFault;
  _AppBuf reply;
  _EchoData echo;
  const _RegCmd read = Read(0x0203, 1);

  drive.Faults().Set(SimFault::Silence, 1);
  EXPECT_EQ(Exchange(read, false, reply, kTimeoutMs), -1);  // time-out

  drive.Faults().Set(SimFault::BadCrc, 1);
  ASSERT_EQ(Exchange(read, false, reply), 7);
  EXPECT_EQ(modbus.ParseReadEcho(reply, echo), -1);

  drive.Faults().Set(SimFault::ShortReply, 1);
  EXPECT_EQ(Exchange(read, false, reply, kShortReplyMs), 6);  // wrong length after the time-out

  drive.Faults().Set(SimFault::LongReply, 1);
  ASSERT_EQ(Exchange(read, false, reply), 7);  // the expected count, but not the frame
  EXPECT_EQ(modbus.ParseReadEcho(reply, echo), -1);
  EXPECT_EQ(link.GetBufLenth(), 2);  // the rest waits until the next request empties the ring

  drive.Faults().Set(SimFault::ErrorReply, 1);
  drive.Faults().SetErrorCode(0x02);
  ASSERT_EQ(Exchange(read, false, reply, kShortReplyMs), 5);
  EXPECT_EQ(modbus.ParseErrorEcho(reply), -1);

  drive.Faults().Set(SimFault::LateReply, 1);
  drive.Faults().SetLateMs(kTimeoutMs + 150);
  EXPECT_EQ(Exchange(read, false, reply, kTimeoutMs), -1);  // too late for this request ...
  BYTE late[7];
  EXPECT_EQ(link.ReadBuf(late, 7, 2000), 7);  // ... though it does come
  // and the next request gets its own reply.
  ASSERT_EQ(Exchange(read, false, reply), 7);
  EXPECT_EQ(modbus.ParseReadEcho(reply, echo), 0);
}

}  // namespace
