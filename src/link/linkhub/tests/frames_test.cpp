/*
 * Checks the wire frames of the serial protocol classes without a port: what the builders write
 * and what the parsers accept. Requests go from a _RegCmd through a builder into an _AppBuf, whose
 * bytes and announced reply length are compared with fixed values. Replies go the other way, from
 * literal bytes through MatchReply, the error parsers and the data parsers. The protocol objects
 * are shared by the tests, and parsers leave their error text and code in the CLog singleton, so
 * the reply tests clear it before they rely on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "frametestsupport.h"
#include "linkhub/prtcmodbusrtu.h"
#include "linkhub/prtcpx.h"
#include "linkhub/prtcservonew.h"
#include "linkhub/prtctq170osc.h"
#include "linkhub/prtcunibus.h"
#include "linkhub/prtcunibusbrocast.h"
#include "log/log.h"
#include "portlayer/jadriobase.h"

namespace {

using Bytes = std::vector<BYTE>;

// Takes just the first b.length bytes, so whatever lies in the buffer behind the frame never
// decides a comparison.
Bytes FrameOf(const _AppBuf& b) { return Bytes(b.data, b.data + b.length); }

// Wraps literal bytes as a received frame. No CRC is added, so a caller either spells it out or
// passes the bytes through WithCrc first. The copy has no bounds check: the list must fit the
// frame buffer.
_AppBuf Reply(const Bytes& bytes) {
  _AppBuf b;
  std::copy(bytes.begin(), bytes.end(), b.data);
  b.length = static_cast<int>(bytes.size());
  return b;
}

using frametest::WithCrc;

// Builds a register request. `count` is in registers and is not derived from `data`, whose size in
// bytes goes to dataLength; the limit tests below use this to ask for many registers without
// supplying any values. `mode` selects the PX command form and stays 0 for the other protocols
// here.
_RegCmd Cmd(BYTE station, WORD address, WORD count, Bytes data = {}, int mode = 0) {
  _RegCmd c;
  c.station = station;
  c.address = address;
  c.count = count;
  std::copy(data.begin(), data.end(), c.data);
  c.dataLength = static_cast<int>(data.size());
  c.mode = mode;
  return c;
}

// 0x4B37 is the published check value of CRC-16/MODBUS for the nine ASCII digits. The length 9
// leaves out the string's terminating zero, which would change the result. If this fails, expect
// the frame tests to fail with it.
TEST(Crc, ModbusCheckValue) {
  CPrtcBase base;
  const char* check = "123456789";
  EXPECT_EQ(base.CalcCRC(reinterpret_cast<const BYTE*>(check), 9), 0x4B37);
}

// Every frame kind, byte for byte, with the reply length its builder announces.
struct Golden {
  // Becomes the suffix of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  // Runs one builder on the given buffer and hands back its return value, the length of the reply
  // to wait for.
  std::function<int(_AppBuf&)> build;
  // The whole expected frame, its two CRC bytes included.
  Bytes frame;
  // Reply length in bytes, CRC included: a Modbus read of 2 registers announces 3 + 2 * 2 + 2 = 9.
  // It is 0 for the Broadcast and DataBlock frames.
  int reply;
};

class GoldenFrames : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenFrames, BuildsExactBytes) {
  const Golden& g = GetParam();
  _AppBuf out;
  // The builder has to run first: the next check reads the frame it leaves in `out`.
  EXPECT_EQ(g.build(out), g.reply);
  EXPECT_EQ(FrameOf(out), g.frame);
}

// These objects have no link, so they work purely on the buffers passed in. Several tests use
// them, so a test that needs a link makes an object of its own instead of attaching one here.
CPrtcModBusRTU modbus;
CPrtcServoNew servo;
CPrtcPX px;
CPrtcUniBus bus;
CPrtcUniBusBroCast broadcast;
CPrtcTQ170Osc tq170;

const Bytes kPxPayload = {0xDE, 0xAD, 0xBE, 0xEF, 0x99, 0x98};  // only the first 4 bytes go out

// Reply lengths follow each protocol's layout. PX repeats the register address in a read reply, so
// one register gives 5 + 2 + 2 = 9 bytes where the bus announces 7. The nameplate read of 32
// registers gives 2 * 32 + 5 = 69. Among the PX command modes, 2 and 6, 3 and 7, and 4 and 8 build
// equal frames; modes 1 and 5 share the command byte 0x31, but mode 1 starts with the station and
// mode 5 with 0xAC.
INSTANTIATE_TEST_SUITE_P(
    Frames, GoldenFrames,
    ::testing::Values(
        Golden{"ModbusRead", [](_AppBuf& o) { return modbus.BuildReadCmmd(Cmd(1, 0x0C26, 2), o); },
               {0x01, 0x03, 0x0C, 0x26, 0x00, 0x02, 0x26, 0x90}, 9},
        Golden{"ModbusWriteOne", [](_AppBuf& o) { return modbus.BuildWriteCmmd(Cmd(1, 0x0200, 1, {0x12, 0x34}), o); },
               {0x01, 0x06, 0x02, 0x00, 0x12, 0x34, 0x85, 0x05}, 8},
        Golden{"ModbusWriteTwo",
               [](_AppBuf& o) { return modbus.BuildWriteCmmd(Cmd(1, 0x0200, 2, {0x00, 0x01, 0x86, 0xA0}), o); },
               {0x01, 0x10, 0x02, 0x00, 0x00, 0x02, 0x04, 0x00, 0x01, 0x86, 0xA0, 0xD9, 0x17}, 8},
        Golden{"ServoRead", [](_AppBuf& o) { return servo.BuildReadCmmd(Cmd(1, 0x0C26, 2), o); },
               {0x01, 0x03, 0x0C, 0x26, 0x00, 0x02, 0x26, 0x90}, 9},
        Golden{"ServoWriteOne", [](_AppBuf& o) { return servo.BuildWriteCmmd(Cmd(1, 0x0200, 1, {0x12, 0x34}), o); },
               {0x01, 0x06, 0x02, 0x00, 0x12, 0x34, 0x85, 0x05}, 8},
        Golden{"BusRead", [](_AppBuf& o) { return bus.BuildReadCmmd(Cmd(5, 0x1000, 1), o); },
               {0x05, 0x6A, 0x10, 0x00, 0x00, 0x01, 0xDD, 0x47}, 7},
        Golden{"BusWriteOne", [](_AppBuf& o) { return bus.BuildWriteCmmd(Cmd(5, 0x1000, 1, {0x12, 0x34}), o); },
               {0x05, 0x69, 0x10, 0x00, 0x00, 0x01, 0x02, 0x12, 0x34, 0x4F, 0x68}, 8},
        Golden{"BroadcastRead", [](_AppBuf& o) { return broadcast.BuildReadCmmd(Cmd(5, 0x1000, 1), o); },
               {0x05, 0x6A, 0x10, 0x00, 0x00, 0x01, 0xDD, 0x47}, 7},
        Golden{"Broadcast", [](_AppBuf& o) { return broadcast.BuildWriteCmmd(Cmd(9, 0x1000, 1, {0x01, 0x03}), o); },
               {0x00, 0x68, 0x01, 0x03, 0xC0, 0x69}, 0},
        Golden{"PxRead", [](_AppBuf& o) { return px.BuildReadCmmd(Cmd(1, 0x0010, 1), o); },
               {0x01, 0x03, 0x00, 0x10, 0x00, 0x01, 0x85, 0xCF}, 9},
        Golden{"PxWriteMode0", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0x0200, 1, {0x12, 0x34}, 0), o); },
               {0x01, 0x06, 0x02, 0x00, 0x12, 0x34, 0x85, 0x05}, 8},
        Golden{"PxMode1", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 1), o); },
               {0x01, 0x31, 0xDE, 0xAD, 0xBE, 0xEF, 0xE7, 0xEB}, 8},
        Golden{"PxMode2", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 2), o); },
               {0xAC, 0x32, 0xDE, 0xAD, 0xBE, 0xEF, 0xBA, 0x56}, 8},
        Golden{"PxMode3", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 3), o); },
               {0xAC, 0x33, 0xDE, 0xAD, 0xBE, 0xEF, 0x87, 0x96}, 8},
        Golden{"PxMode4", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 4), o); },
               {0xAC, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x32, 0x56}, 8},
        Golden{"PxMode5", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 5), o); },
               {0xAC, 0x31, 0xDE, 0xAD, 0xBE, 0xEF, 0xFE, 0x56}, 8},
        Golden{"PxMode6", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 6), o); },
               {0xAC, 0x32, 0xDE, 0xAD, 0xBE, 0xEF, 0xBA, 0x56}, 8},
        Golden{"PxMode7", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 7), o); },
               {0xAC, 0x33, 0xDE, 0xAD, 0xBE, 0xEF, 0x87, 0x96}, 8},
        Golden{"PxMode8", [](_AppBuf& o) { return px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 8), o); },
               {0xAC, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0x32, 0x56}, 8},
        Golden{"Tq170Read", [](_AppBuf& o) { return tq170.BuildReadCmmd(Cmd(1, 0x1234, 1), o); },
               {0xAC, 0x41, 0x34, 0x12, 0x00, 0x00, 0x8A, 0x4D}, 8},
        Golden{"Tq170Write", [](_AppBuf& o) { return tq170.BuildWriteCmmd(Cmd(1, 0x1234, 1, {0x56, 0x78}), o); },
               {0xAC, 0x42, 0x34, 0x12, 0x78, 0x56, 0x6C, 0x73}, 8},
        Golden{"Nameplate", [](_AppBuf& o) { return modbus.BuildElecTagCmmd(o, 3, 32); },
               {0x03, 0x45, 0x00, 0x10, 0x00, 0x20, 0xCD, 0xFA}, 69},
        Golden{"DataBlock", [](_AppBuf& o) { return bus.BuildReadDataCmmd(o, 4, 7, 2); },
               {0x04, 0x6B, 0x00, 0x02, 0x00, 0x07, 0xC4, 0x54}, 0},
        // The clock frame's CRC covers its first 8 bytes only (over all 21 it would be 51 B0).
        Golden{"Clock",
               [](_AppBuf& o) {
                 // A fixed date keeps the frame reproducible. The year goes out as two bytes, 20
                 // and 24 (0x14, 0x18); the month, day, hour, minute and second follow as 16-bit
                 // words, high byte first, with a word of 1 between month and day. That makes 7
                 // words, or 14 bytes, matching the 0x07 and 0x0E ahead of them.
                 return modbus.BuildTimeSyncCmmd(o, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
               },
               {0xF7, 0x46, 0x00, 0x80, 0x00, 0x07, 0x0E, 0x14, 0x18, 0x00, 0x05, 0x00,
                0x01, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x09, 0x9D, 0x1D},
               8},
        Golden{"MultiReadOne", [](_AppBuf& o) { return bus.BuildMultiReadCmmd({Cmd(3, 0x2000, 2)}, o); },
               {0x03, 0x43, 0x01, 0x03, 0x20, 0x00, 0xDB, 0xAD}, 13},
        // Three requests: the CRC still covers only the first 6 bytes, high byte first.
        Golden{"MultiReadThree",
               [](_AppBuf& o) {
                 // Just the first request's station goes out; 4 and 5 do not appear, nor do the
                 // register counts. The counts still matter for the reply length: 4 bytes per
                 // request, 5 fixed bytes and 2 per register, here 12 + 5 + 8 = 25. The single
                 // request above gives 4 + 5 + 4 = 13 by the same sum.
                 return bus.BuildMultiReadCmmd({Cmd(3, 0x2000, 2), Cmd(4, 0x2002, 1), Cmd(5, 0x3010, 1)}, o);
               },
               {0x03, 0x43, 0x03, 0x03, 0x20, 0x00, 0x03, 0x20, 0x02, 0x03, 0x30, 0x10, 0x63, 0xAC},
               4 * 3 + 5 + 4 + 2 + 2},
        // Each request carries two data bytes, also when its byte count says 4.
        Golden{"MultiWrite",
               [](_AppBuf& o) {
                 // The frame takes 6 bytes per request plus 5, here 17, and starts with the first
                 // request's station. The reply takes 3 bytes per request plus 5, here 11.
                 return bus.BuildMultiWriteCmmd(
                     {Cmd(7, 0x2000, 1, {0x12, 0x34}), Cmd(8, 0x2001, 2, {0xAB, 0xCD, 0xEF, 0x01})}, o);
               },
               {0x07, 0x43, 0x02, 0x06, 0x20, 0x00, 0x02, 0x12, 0x34, 0x06, 0x20, 0x01, 0x04, 0xAB, 0xCD, 0x1A, 0xBC},
               3 * 2 + 5}),
    [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

// Refusals come in two forms: the PX builder returns 0 for a mode it does not know, while the
// other refusals here return -1. A caller that tests for -1 alone would take an unknown PX mode
// for a frame without a reply.
TEST(Frames, BuildersRefuseWhatTheyCannotBuild) {
  _AppBuf out;
  // Marker values: a builder that refuses must leave the buffer as it found it, and a changed
  // length or first byte would show that it wrote something.
  out.length = 77;
  out.data[0] = 0x5A;
  EXPECT_EQ(px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, 9), out), 0);  // unknown mode: untouched
  EXPECT_EQ(px.BuildWriteCmmd(Cmd(1, 0, 1, kPxPayload, -1), out), 0);
  // A TQ170 write frame has room for one 16-bit value, so a count of 2 is refused.
  EXPECT_EQ(tq170.BuildWriteCmmd(Cmd(1, 0x1234, 2, {1, 2, 3, 4}), out), -1);
  EXPECT_EQ(bus.BuildMultiReadCmmd({}, out), -1);
  EXPECT_EQ(bus.BuildMultiWriteCmmd({}, out), -1);
  // Has to stay ahead of the limit checks below, since the builds that succeed there overwrite the
  // markers.
  EXPECT_EQ(out.length, 77);
  EXPECT_EQ(out.data[0], 0x5A);

  // A reply that would not fit a frame buffer, or a byte count that does not fit a byte.
  EXPECT_EQ(modbus.BuildReadCmmd(Cmd(1, 0, kMaxReadRegisters + 1), out), -1);
  // The largest read announces 2 * count + 5 = kAppBufSize - 1 bytes. One more register adds two
  // bytes and passes the buffer's size by one, which is why the line above is refused.
  EXPECT_EQ(modbus.BuildReadCmmd(Cmd(1, 0, kMaxReadRegisters), out), kAppBufSize - 1);
  // One register over the limit, then none at all: both ends of the range are refused.
  EXPECT_EQ(modbus.BuildWriteCmmd(Cmd(1, 0, kMaxWriteRegisters + 1), out), -1);
  EXPECT_EQ(modbus.BuildWriteCmmd(Cmd(1, 0, 0), out), -1);
  // The request carries no data, yet it is accepted: the builder sizes the frame by the register
  // count, so supplying enough value bytes is up to the caller.
  EXPECT_EQ(modbus.BuildWriteCmmd(Cmd(1, 0, kMaxWriteRegisters), out), 8);
  // The 9 bytes beside the values are station, function, address (2), count (2), byte count and
  // CRC (2).
  EXPECT_EQ(out.length, 2 * kMaxWriteRegisters + 9);
  // 600 registers would need a reply of 2 * 600 + 5 = 1205 bytes.
  EXPECT_EQ(modbus.BuildElecTagCmmd(out, 1, 600), -1);
  // The request itself would be 3 * 200 + 5 = 605 bytes, but its reply 4 * 200 + 5 + 400 * 2 =
  // 1605, so a multi-read is bounded by its reply.
  EXPECT_EQ(bus.BuildMultiReadCmmd(std::vector<_RegCmd>(200, Cmd(1, 0, 2)), out), -1);
  // A multi-write is bounded by the request: 170 entries need 6 * 170 + 5 = 1025 bytes and are
  // refused, 169 need 1019 and pass.
  EXPECT_EQ(bus.BuildMultiWriteCmmd(std::vector<_RegCmd>(170, Cmd(1, 0, 1)), out), -1);
  EXPECT_EQ(bus.BuildMultiWriteCmmd(std::vector<_RegCmd>(169, Cmd(1, 0, 1)), out), 3 * 169 + 5);
  EXPECT_EQ(out.length, 6 * 169 + 5);
}

// Asks through the common base pointer, so it also shows that each protocol's own codes take
// effect there. The bus reports 0x06 as its write code, although its one-register write frame
// above carries 0x69, the multi-write code.
TEST(Frames, FunctionCodes) {
  struct Row {
    CPrtcModBusRTU* p;
    BYTE read, write, multi;
  };
  for (const Row& r : {Row{&modbus, 0x03, 0x06, 0x10}, Row{&servo, 0x03, 0x06, 0x10}, Row{&px, 0x03, 0x06, 0x10},
                       Row{&bus, 0x6A, 0x06, 0x69}, Row{&broadcast, 0x6A, 0x68, 0x69}}) {
    EXPECT_EQ(r.p->GetReadFuncCode(), r.read);
    EXPECT_EQ(r.p->GetWriteFuncCode(), r.write);
    EXPECT_EQ(r.p->GetMultiWriteFuncCode(), r.multi);
  }
}

// ---------------------------------------------------------------------------
// Reply checks
// ---------------------------------------------------------------------------

class ReplyChecks : public ::testing::Test {
 protected:
  // The last error lives in a singleton and outlasts a test, so without this a text left by an
  // earlier test could satisfy or spoil a check.
  void SetUp() override { CLog::Instance()->SetLastError(0, QString()); }
  static QString LastText() { return CLog::Instance()->GetLastErrorW(); }
  static int LastCode() { return CLog::Instance()->GetLastErrorCode(); }
};

// The parser hands out the value bytes alone, without header and CRC. It does not compare the
// function code with the protocol's own: the bus accepts a 0x03 reply here although it reads with
// 0x6A. Telling whose reply it is falls to MatchReply.
TEST_F(ReplyChecks, ModbusReadReplyGivesItsValues) {
  _EchoData echo;
  ASSERT_EQ(modbus.ParseReadEcho(Reply({0x01, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0xFA, 0x2E}), echo), 0);
  EXPECT_EQ(Bytes(echo.data, echo.data + echo.length), (Bytes{0x00, 0x10, 0x00, 0x20}));
  // Bus and servo replies are checked the same way.
  EXPECT_EQ(bus.ParseReadEcho(Reply({0x01, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0xFA, 0x2E}), echo), 0);
  EXPECT_EQ(servo.ParseReadEcho(Reply({0x01, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0xFA, 0x2E}), echo), 0);
  // A byte count that ends exactly before the CRC.
  ASSERT_EQ(modbus.ParseReadEcho(Reply(WithCrc({0x01, 0x03, 0x02, 0xAB, 0xCD})), echo), 0);
  EXPECT_EQ(Bytes(echo.data, echo.data + echo.length), (Bytes{0xAB, 0xCD}));
}

TEST_F(ReplyChecks, MalformedReadRepliesFail) {
  const Bytes good = {0x01, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0xFA, 0x2E};
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes badCrc = good;
  badCrc[8] ^= 0x01;  // the CRC's high byte
  Bytes flipped = good;
  // Changes the first value from 0x0010 to 0x0090 while the CRC stays that of the good frame.
  flipped[4] ^= 0x80;
  // The WithCrc entries carry a correct CRC so that they get past that check and are rejected for
  // their length. With a byte count of 3 and two value bytes, the first CRC byte would otherwise
  // be returned as data.
  const Case cases[] = {
      {"bad CRC", badCrc},
      {"corrupt value", flipped},
      {"empty", {}},
      {"one byte", {0x01}},
      // Valid CRC but a byte count pointing far past the bytes received.
      {"byte count too large", WithCrc({0x01, 0x03, 0xFF, 0x00, 0x10})},
      {"byte count one too large", WithCrc({0x01, 0x03, 0x03, 0x00, 0x10})},
      {"no byte count", WithCrc({0x01, 0x03})},
  };
  for (const Case& c : cases) {
    _EchoData echo;
    EXPECT_EQ(modbus.ParseReadEcho(Reply(c.bytes), echo), -1) << c.what;
  }
  // Here the length field itself is out of range, above the buffer and then negative. The parsers
  // have to check it before they use it to find the CRC. The error parsers answer 0, which means
  // no error reply was recognised, not that the frame is good.
  _AppBuf huge;
  huge.length = kAppBufSize + 1;
  _EchoData echo;
  EXPECT_EQ(modbus.ParseReadEcho(huge, echo), -1);
  huge.length = -5;
  EXPECT_EQ(modbus.ParseReadEcho(huge, echo), -1);
  EXPECT_EQ(modbus.ParseErrorEcho(huge), 0);
  EXPECT_EQ(servo.ParseErrorEcho(huge), 0);
}

// An exception reply is 5 bytes: station, function with 0x80 added, code, CRC. The parser returns
// -1 when it recognises one and leaves the text in the log; 0 means the frame is something else.
TEST_F(ReplyChecks, ModbusExceptionReplies) {
  EXPECT_EQ(modbus.ParseErrorEcho(Reply({0x01, 0x83, 0x02, 0xC0, 0xF1})), -1);
  EXPECT_EQ(LastText(), QString::fromUtf8("Illegal address"));
  const std::pair<BYTE, const char*> texts[] = {{1, "Illegal function"},
                                                {2, "Illegal address"},
                                                {3, "Illegal data value"},
                                                {4, "Device failure"},
                                                {6, "Device busy"}};
  for (const auto& [code, text] : texts) {
    // The CRC bytes are zeros and the reply still counts, so the error parser does not verify the
    // CRC itself.
    EXPECT_EQ(px.ParseErrorEcho(Reply({0x01, 0x83, code, 0, 0})), -1);
    EXPECT_EQ(LastText(), QString::fromUtf8(text));
  }
  // Empties the text so that the check after the next three replies proves that none of them wrote
  // one.
  CLog::Instance()->SetLastError(QString());
  EXPECT_EQ(modbus.ParseErrorEcho(Reply({0x01, 0x83, 0x05, 0x81, 0x33})), 0);  // code 5 is not an error here
  EXPECT_EQ(modbus.ParseErrorEcho(Reply({0x01, 0x83, 0x02, 0xC0})), 0);        // only 5-byte replies count
  EXPECT_EQ(modbus.ParseErrorEcho(Reply({0x01, 0x03, 0x02, 0x00, 0x10, 0x00})), 0);
  EXPECT_EQ(LastText(), QString());
  // A Modbus write echo must be whole (its content is matched with the request).
  _EchoData echo;
  EXPECT_EQ(modbus.ParseWriteEcho(Reply({0xFF}), echo), -1);
  EXPECT_EQ(modbus.ParseWriteEcho(Reply(WithCrc({0x01, 0x06, 0x02, 0x29, 0x12, 0x34})), echo), 0);
  // Right length and content, but the CRC does not fit: the servo's write echo is refused as well.
  EXPECT_EQ(servo.ParseWriteEcho(Reply({0x01, 0x06, 0x02, 0x29, 0x12, 0x34, 0x00, 0x00}), echo), -1);
}

// A reply is taken only for the request it answers.
struct MatchCase {
  const char* what;
  // Points to one of the shared protocol objects; the case does not own it.
  CPrtcBase* prtc;
  Bytes request;  // without its CRC
  Bytes reply;    // without its CRC
  // True also for error replies from the right station: a refusal is an answer to the request, and
  // the error parser then turns it into a failure.
  bool matches;
};

// A reply has to agree with its request in station and function, and then in whatever else it
// repeats: the byte count for reads (2 registers need 4), address and value for a one-register
// write, address and count for a several-register one. PX and TQ170 read replies carry the address
// too, so a reply for another register can be told apart there; a plain Modbus read reply has no
// address, and another register's reply of equal length would match.
TEST_F(ReplyChecks, RepliesAreMatchedWithTheirRequest) {
  const Bytes read2 = {0x01, 0x03, 0x0C, 0x26, 0x00, 0x02};
  const Bytes write1 = {0x01, 0x06, 0x02, 0x29, 0x12, 0x34};
  const Bytes write2 = {0x01, 0x10, 0x1F, 0x00, 0x00, 0x02, 0x04, 1, 2, 3, 4};
  const MatchCase cases[] = {
      {"read reply", &modbus, read2, {0x01, 0x03, 0x04, 1, 2, 3, 4}, true},
      {"read reply of another station", &modbus, read2, {0x02, 0x03, 0x04, 1, 2, 3, 4}, false},
      {"another function's reply", &modbus, read2, {0x01, 0x06, 0x0C, 0x26, 0x00, 0x02}, false},
      {"read reply of another count", &modbus, read2, {0x01, 0x03, 0x02, 1, 2}, false},
      {"exception reply", &modbus, read2, {0x01, 0x83, 0x02}, true},
      {"another station's exception reply", &modbus, read2, {0x03, 0x83, 0x02}, false},
      {"write echo", &modbus, write1, write1, true},
      {"echo of another value", &modbus, write1, {0x01, 0x06, 0x02, 0x29, 0x12, 0x35}, false},
      {"echo of another address", &modbus, write1, {0x01, 0x06, 0x02, 0x28, 0x12, 0x34}, false},
      {"read reply to a write", &modbus, write1, {0x01, 0x03, 0x04, 1, 2, 3, 4}, false},
      {"several-register echo", &modbus, write2, {0x01, 0x10, 0x1F, 0x00, 0x00, 0x02}, true},
      {"several-register echo of another count", &modbus, write2, {0x01, 0x10, 0x1F, 0x00, 0x00, 0x01}, false},
      {"servo error frame", &servo, read2, {0x01, 0x03, 0x80, 0x01, 0x00, 0x04}, true},
      {"another station's servo error frame", &servo, read2, {0x02, 0x03, 0x80, 0x01, 0x00, 0x04}, false},
      {"servo write echo of another value", &servo, write1, {0x01, 0x06, 0x02, 0x29, 0x00, 0x00}, false},
      {"bus read reply", &bus, {0x03, 0x6A, 0x20, 0x00, 0x00, 0x01}, {0x03, 0x6A, 0x02, 0x12, 0x34}, true},
      {"bus write echo",
       &bus,
       {0x03, 0x69, 0x20, 0x00, 0x00, 0x01, 0x02, 0x12, 0x34},
       {0x03, 0x69, 0x20, 0x00, 0x00, 0x01},
       true},
      {"bus write echo of another module",
       &bus,
       {0x03, 0x69, 0x20, 0x00, 0x00, 0x01, 0x02, 0x12, 0x34},
       {0x04, 0x69, 0x20, 0x00, 0x00, 0x01},
       false},
      {"nameplate of another length", &bus, {0x03, 0x45, 0x00, 0x10, 0x00, 0x20}, {0x03, 0x45, 0x20, 0}, false},
      {"PX read reply", &px, read2, {0x01, 0x03, 0x0C, 0x26, 0x04, 1, 2, 3, 4}, true},
      {"PX read reply of another address", &px, read2, {0x01, 0x03, 0x0C, 0x27, 0x04, 1, 2, 3, 4}, false},
      {"PX command echo", &px, {0xAC, 0x33, 1, 0, 0, 0}, {0xAC, 0x33, 1, 0, 0, 0}, true},
      {"PX command echo of another command", &px, {0xAC, 0x33, 1, 0, 0, 0}, {0xAC, 0x34, 1, 0, 0, 0}, false},
      {"TQ170 read reply", &tq170, {0xAC, 0x41, 0x34, 0x12, 0, 0}, {0xAC, 0x41, 0x34, 0x12, 0x78, 0x56}, true},
      {"TQ170 read reply of another address",
       &tq170,
       {0xAC, 0x41, 0x34, 0x12, 0, 0},
       {0xAC, 0x41, 0x35, 0x12, 0x78, 0x56},
       false},
      {"TQ170 error frame", &tq170, {0xAC, 0x41, 0x34, 0x12, 0, 0}, {0xAC, 0xC1, 0x34, 0x12, 0x02, 0}, true},
      {"TQ170 write echo of another value",
       &tq170,
       {0xAC, 0x42, 0x34, 0x12, 0x78, 0x56},
       {0xAC, 0x42, 0x34, 0x12, 0x78, 0x57},
       false},
      {"TQ170 reply of another station", &tq170, {0xAC, 0x41, 0x34, 0x12, 0, 0}, {0xAD, 0x41, 0x34, 0x12, 0, 0}, false},
      {"nothing", &modbus, read2, {}, false},
  };
  for (const MatchCase& c : cases) {
    const _AppBuf request = Reply(WithCrc(c.request));
    // An empty reply must stay at length 0; running it through WithCrc would turn it into a frame
    // made of a CRC alone.
    const _AppBuf reply = Reply(c.reply.empty() ? Bytes{} : WithCrc(c.reply));
    EXPECT_EQ(c.prtc->MatchReply(request, reply), c.matches) << c.what;
  }
}

// A servo error frame has 8 bytes: 0x80 0x01 stands where a read reply has its byte count, and the
// code follows in the next word, so 0x0004 gives "Invalid address". An unlisted code such as 9
// still fails, with a general text.
TEST_F(ReplyChecks, ServoErrorReplies) {
  EXPECT_EQ(servo.ParseErrorEcho(Reply({0x01, 0x03, 0x80, 0x01, 0x00, 0x04, 0x3C, 0x09})), -1);
  EXPECT_EQ(LastCode(), kLastErrorServoErrorReply);
  EXPECT_EQ(LastText(), QString::fromUtf8("Invalid address"));
  EXPECT_EQ(servo.ParseErrorEcho(Reply({0x01, 0x03, 0x80, 0x01, 0x00, 0x09, 0, 0})), -1);
  EXPECT_EQ(LastText(), QString::fromUtf8("Undefined error"));
  // Removes the "Undefined error" left by the reply above; otherwise the empty text expected for
  // code 0 could not be seen.
  CLog::Instance()->SetLastError(QString());
  EXPECT_EQ(servo.ParseErrorEcho(Reply({0x01, 0x03, 0x80, 0x01, 0x00, 0x00, 0, 0})), -1);
  EXPECT_EQ(LastText(), QString());  // code 0: no text
  // A normal read reply has its byte count, 0x04, in the place of the 0x80 and is let through.
  EXPECT_EQ(servo.ParseErrorEcho(Reply({0x01, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0xFA, 0x2E})), 0);
  // A plain Modbus exception reply is a servo's refusal too, named by its code.
  CLog::Instance()->SetLastError(QString());
  EXPECT_EQ(servo.ParseErrorEcho(Reply({0x01, 0x83, 0x02, 0xC0, 0xF1})), -1);
  EXPECT_FALSE(LastText().isEmpty());
  EXPECT_EQ(servo.ParseErrorEcho(Reply({0x01, 0x03, 0x02, 0xC0, 0xF1})), 0);  // no exception flag
  // A short error frame without a link to complete it from still fails.
  EXPECT_EQ(servo.ParseErrorEcho(Reply({0x01, 0x03, 0x80, 0x01})), -1);
}

// A link that holds some bytes in its application ring.
class HeldBytesLink : public CJadrIOBase {
 public:
  // Puts the bytes into the ring that GetBufLenth and the reads below look at; no port is opened.
  explicit HeldBytesLink(const Bytes& held) { m_AppRing.Write(static_cast<int>(held.size()), held.data()); }
  // Returns at once with what the ring gives, up to `len` bytes, or -1 when it gives none. The
  // third argument is ignored, so a test never waits for bytes that will not come.
  int ReadBuf(BYTE* out, int len, unsigned) override {
    const int n = m_AppRing.Read(len, out);
    return n > 0 ? n : -1;
  }
};

TEST_F(ReplyChecks, ShortServoErrorReplyIsCompletedFromTheLink) {
  // A 1-register read expects 7 bytes; the servo's error frame is 8, so its
  // last byte (and here the code) still waits on the link.
  HeldBytesLink link({0x02, 0x3C, 0x09, 0x55});
  // An object of its own, so that the shared `servo` stays without a link. The reply passed in has
  // 5 of the 8 bytes; the parser fetches 0x02, 0x3C and 0x09, reads code 0x0002 from the completed
  // frame and leaves the 0x55, which belongs to whatever comes next.
  CPrtcServoNew linked(&link);
  EXPECT_EQ(linked.ParseErrorEcho(Reply({0x01, 0x03, 0x80, 0x01, 0x00})), -1);
  EXPECT_EQ(LastCode(), kLastErrorServoErrorReply);
  EXPECT_EQ(LastText(), QString::fromUtf8("Wrong command code"));
  EXPECT_EQ(link.GetBufLenth(), 1);  // only the missing bytes were taken

  // When the link holds fewer bytes than are missing, none are taken.
  HeldBytesLink shortLink({0x04});
  linked.SetLinker(&shortLink);
  // Three bytes are needed and one is held. Had the 0x04 been taken, the text would be "Invalid
  // address"; the parser still fails, but with the general text, and the byte stays on the link.
  EXPECT_EQ(linked.ParseErrorEcho(Reply({0x01, 0x03, 0x80, 0x01, 0x00})), -1);
  EXPECT_EQ(LastText(), QString::fromUtf8("Undefined error"));
  EXPECT_EQ(shortLink.GetBufLenth(), 1);
}

// The address stands between function and byte count, so the byte count is at index 4 and the
// values start at index 5, two places later than in a Modbus reply.
TEST_F(ReplyChecks, PxReadReplyEchoesTheAddress) {
  _EchoData echo;
  ASSERT_EQ(px.ParseReadEcho(Reply({0x01, 0x03, 0x00, 0x10, 0x02, 0x12, 0x34, 0xA3, 0x84}), echo), 0);
  EXPECT_EQ(Bytes(echo.data, echo.data + echo.length), (Bytes{0x12, 0x34}));
  EXPECT_EQ(px.ParseReadEcho(Reply({0x01, 0x03, 0x00, 0x10, 0x02, 0x12, 0x34, 0xA3, 0x85}), echo), -1);
}

// TQ170 sends address and value low byte first, so 0x78 0x56 on the wire is handed out as 0x56
// 0x78, the order the other protocols deliver. A bad CRC and an error reply both return -1; the
// code in the log tells them apart.
TEST_F(ReplyChecks, Tq170Replies) {
  _EchoData echo;
  ASSERT_EQ(tq170.ParseReadEcho(Reply({0xAC, 0x41, 0x34, 0x12, 0x78, 0x56, 0x28, 0x73}), echo), 0);
  EXPECT_EQ(Bytes(echo.data, echo.data + echo.length), (Bytes{0x56, 0x78}));  // high byte first
  EXPECT_EQ(tq170.ParseReadEcho(Reply({0xAC, 0x41, 0x34, 0x12, 0x78, 0x56, 0x28, 0x74}), echo), -1);
  EXPECT_EQ(LastCode(), kLastErrorTq170BadCrc);
  // 0xC1 is the read command 0x41 with 0x80 added.
  EXPECT_EQ(tq170.ParseReadEcho(Reply({0xAC, 0xC1, 0x34, 0x12, 0x00, 0x00, 0x8B, 0x93}), echo), -1);
  EXPECT_EQ(LastCode(), kLastErrorTq170ErrorReply);

  // Clears the code of the error reply above before the write echoes are checked.
  CLog::Instance()->SetLastError(0);
  EXPECT_EQ(tq170.ParseWriteEcho(Reply({0xAC, 0x42, 0x34, 0x12, 0x78, 0x56, 0x6C, 0x73}), echo), 0);
  EXPECT_EQ(tq170.ParseWriteEcho(Reply({0xAC, 0x42, 0x34, 0x12, 0x78, 0x56, 0x6C, 0x74}), echo), -1);
  EXPECT_EQ(LastCode(), kLastErrorTq170BadCrc);
  _AppBuf writeError;
  writeError.data[0] = 0xAC;
  writeError.data[1] = 0xC2;
  // The CRC covers the first 6 bytes, whatever the four unset ones hold, so the frame passes the
  // CRC check and is refused for its 0xC2 (0x42 with 0x80 added).
  CPrtcBase::AppendCrc(writeError, 6);
  EXPECT_EQ(tq170.ParseWriteEcho(writeError, echo), -1);
  EXPECT_EQ(LastCode(), kLastErrorTq170ErrorReply);
  // For TQ170 the error shows up in the read and write parsers; the separate error parser answers
  // 0 even for this frame, so a caller cannot rely on it alone.
  EXPECT_EQ(tq170.ParseErrorEcho(writeError), 0);
}

// The refusal is 0x43 with 0x80 added and code 1, in exactly 5 bytes. Another code or a sixth byte
// gives 0, meaning not this error. The zero CRC bytes show that the CRC is not verified here.
TEST_F(ReplyChecks, MultiCommandErrorReply) {
  EXPECT_EQ(bus.ParseMultiCmmdErrorEcho(Reply({0x03, 0xC3, 0x01, 0, 0})), -1);
  EXPECT_EQ(LastText(), QString::fromUtf8("The device does not support command 0x43"));
  EXPECT_EQ(broadcast.ParseMultiCmmdErrorEcho(Reply({0x03, 0xC3, 0x01, 0, 0})), -1);
  EXPECT_EQ(bus.ParseMultiCmmdErrorEcho(Reply({0x03, 0xC3, 0x02, 0, 0})), 0);
  EXPECT_EQ(bus.ParseMultiCmmdErrorEcho(Reply({0x03, 0xC3, 0x01, 0, 0, 0})), 0);
  // Only the bus implements it; the other protocols refuse.
  EXPECT_EQ(modbus.ParseMultiCmmdErrorEcho(Reply({0x03, 0xC3, 0x01, 0, 0})), -1);
  _AppBuf out;
  // The Modbus class refuses to build the request as well, even though the list is valid, so a
  // caller needs a bus protocol object for multi-reads.
  EXPECT_EQ(modbus.BuildMultiReadCmmd({Cmd(1, 0, 1)}, out), -1);
}

}  // namespace
