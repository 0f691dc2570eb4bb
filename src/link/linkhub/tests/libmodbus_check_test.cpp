// Independent check: our Modbus frames against libmodbus, a Modbus RTU
// implementation of its own, acting as the server on a pseudo-terminal; and
// libmodbus as the client of our simulated drive.
#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "drivesim/drivesim.h"
#include "linkhub/prtcmodbusrtu.h"
#include "log/log.h"

namespace {

constexpr int kStation = 1;
constexpr int kRegisters = 200;
// One deadline for a whole reply, however many reads it takes to collect it.
constexpr int kReplyWaitMs = 2000;

// libmodbus serving holding registers 0..199 on the slave side of a pty; the
// test speaks to it through the master side.
class LibmodbusServer : public ::testing::Test {
 protected:
  // The server thread starts last, because it uses ctx_ and map_ from its first pass on. A failed
  // ASSERT leaves the later members at their initial values, which TearDown checks for.
  void SetUp() override {
    char name[128] = {};
    int slave = -1;
    ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
    // Raw mode keeps the terminal from echoing, translating or line-buffering the bytes, as a
    // binary frame may hold any value.
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::close(slave);  // libmodbus opens the slave by its path
    ctx_ = modbus_new_rtu(name, 115200, 'N', 8, 1);
    ASSERT_NE(ctx_, nullptr);
    modbus_set_slave(ctx_, kStation);
    ASSERT_EQ(modbus_connect(ctx_), 0) << modbus_strerror(errno);
    modbus_set_indication_timeout(ctx_, 0, 50000);  // lets the server look at its stop flag
    map_ = modbus_mapping_new(0, 0, kRegisters, 0);
    ASSERT_NE(map_, nullptr);
    // Neighbouring registers differ, so a read from a shifted address shows: register 17 holds
    // 0x1000 + 119 = 0x1077.
    for (int i = 0; i < kRegisters; ++i) map_->tab_registers[i] = static_cast<uint16_t>(0x1000 + 7 * i);
    server_ = std::thread([this] {
      uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
      while (!stop_.load()) {
        // An indication timeout returns -1, so after 50 ms without a query the loop comes round to
        // stop_ again. Only a positive length is a query to answer.
        const int rc = modbus_receive(ctx_, query);
        if (rc > 0) modbus_reply(ctx_, query, rc, map_);
      }
    });
  }
  // The thread must be joined before the map and the context are freed, since it may still be
  // inside modbus_receive or modbus_reply.
  void TearDown() override {
    stop_.store(true);
    if (server_.joinable()) server_.join();
    if (map_) modbus_mapping_free(map_);
    if (ctx_) {
      modbus_close(ctx_);
      modbus_free(ctx_);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Sends our frame and reads `expected` reply bytes (fewer when only an
  // exception comes).
  _AppBuf Exchange(const _AppBuf& frame, int expected) {
    EXPECT_EQ(::write(master_, frame.data, static_cast<std::size_t>(frame.length)), frame.length);
    _AppBuf reply;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    while (reply.length < expected) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      pollfd p{master_, POLLIN, 0};
      // After an exception reply (5 bytes) nothing more comes; a short quiet spell ends the read.
      const int wait = reply.length >= kModbusErrorReplyLen ? 100 : static_cast<int>(left);
      // The deadline is tested before poll runs, as a negative wait would block without end. On a
      // time-out the bytes read so far are returned, and the callers find the short length.
      if (left <= 0 || ::poll(&p, 1, wait) <= 0) break;
      // A reply may arrive in pieces. Each read appends and asks only for what is still missing,
      // so reply.length never passes expected.
      const ssize_t n = ::read(master_, reply.data + reply.length, static_cast<std::size_t>(expected - reply.length));
      if (n <= 0) break;
      reply.length += static_cast<int>(n);
    }
    return reply;
  }

  static _RegCmd Cmd(WORD address, WORD count) {
    _RegCmd c;
    c.station = kStation;
    c.address = address;
    c.count = count;
    return c;
  }

  CPrtcModBusRTU modbus_;
  int master_ = -1;
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* map_ = nullptr;
  std::thread server_;
  std::atomic<bool> stop_{false};
};

TEST_F(LibmodbusServer, ReadsOfOneAnd125RegistersAgree) {
  for (const auto& [address, count] : {std::pair<WORD, WORD>{17, 1}, {3, 125}}) {
    _AppBuf frame;
    const int expected = modbus_.BuildReadCmmd(Cmd(address, count), frame);
    // Station, function, byte count and two CRC bytes surround the data: 125 registers give 250 +
    // 5 = 255 bytes.
    ASSERT_EQ(expected, 2 * count + 5);
    const _AppBuf reply = Exchange(frame, expected);
    ASSERT_EQ(reply.length, expected) << "count " << count;
    EXPECT_EQ(modbus_.ParseErrorEcho(reply), 0);
    _EchoData echo;
    ASSERT_EQ(modbus_.ParseReadEcho(reply, echo), 0);
    ASSERT_EQ(echo.length, 2 * count);
    for (int i = 0; i < count; ++i) {
      // Registers travel high byte first, so 0x10 0x77 is 0x1077.
      EXPECT_EQ((echo.data[2 * i] << 8) | echo.data[2 * i + 1], map_->tab_registers[address + i]) << i;
    }
  }
}

TEST_F(LibmodbusServer, SingleAndMultipleWritesAgree) {
  _RegCmd one = Cmd(40, 1);
  one.data[0] = 0xBE;
  one.data[1] = 0xEF;
  _AppBuf frame;
  ASSERT_EQ(modbus_.BuildWriteCmmd(one, frame), 8);
  _AppBuf reply = Exchange(frame, 8);
  ASSERT_EQ(reply.length, 8);
  EXPECT_TRUE(std::equal(frame.data, frame.data + 8, reply.data));  // a single write is echoed whole
  // modbus_reply stores the value before it sends the echo, so the map is looked at only after the
  // whole reply is in.
  EXPECT_EQ(map_->tab_registers[40], 0xBEEF);

  _RegCmd many = Cmd(100, 10);
  // Two bytes fill one register: 100 gets 0xA0A1 and 109, the last, gets 0xB2B3.
  for (int i = 0; i < 20; ++i) many.data[i] = static_cast<BYTE>(0xA0 + i);
  ASSERT_EQ(modbus_.BuildWriteCmmd(many, frame), 8);
  reply = Exchange(frame, 8);
  ASSERT_EQ(reply.length, 8);
  // The reply repeats only station, function, address and count. Its own CRC follows where the
  // request has its byte count, so the comparison stops at six bytes.
  EXPECT_TRUE(std::equal(frame.data, frame.data + 6, reply.data));
  EXPECT_TRUE(CPrtcBase::HasValidCrc(reply));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(map_->tab_registers[100 + i], ((0xA0 + 2 * i) << 8) | (0xA1 + 2 * i));
  }
}

TEST_F(LibmodbusServer, ExceptionReplyIsRecognised) {
  _AppBuf frame;
  // Registers 199 and 200 are asked for and the map ends at 199. A good reply would have 9 bytes,
  // so Exchange stops on the quiet spell after 5.
  const int expected = modbus_.BuildReadCmmd(Cmd(kRegisters - 1, 2), frame);  // runs past the map
  const _AppBuf reply = Exchange(frame, expected);
  ASSERT_EQ(reply.length, kModbusErrorReplyLen);
  // An exception reply carries the function code with its top bit set: 0x03 becomes 0x83.
  EXPECT_EQ(reply.data[1], 0x83);
  EXPECT_TRUE(CPrtcBase::HasValidCrc(reply));
  EXPECT_EQ(modbus_.ParseErrorEcho(reply), -1);
  EXPECT_EQ(CLog::Instance()->GetLastErrorW(), QString::fromUtf8("Illegal address"));
}

// The other direction: libmodbus's client against our simulated drive.
TEST(LibmodbusClient, AgreesWithTheSimulatedDrive) {
  drivesim::CDriveSim drive;
  ASSERT_TRUE(drive.Start());
  modbus_t* ctx = modbus_new_rtu(drive.PtyPath().toLocal8Bit().constData(), 115200, 'N', 8, 1);
  ASSERT_NE(ctx, nullptr);
  modbus_set_slave(ctx, kStation);
  ASSERT_EQ(modbus_connect(ctx), 0);
  uint16_t regs[125] = {};
  ASSERT_EQ(modbus_read_registers(ctx, 0x0203, 1, regs), 1);
  EXPECT_EQ(regs[0], 3000);
  ASSERT_EQ(modbus_read_registers(ctx, 0x0600, 125, regs), 125);
  EXPECT_EQ(regs[124], 124);
  ASSERT_EQ(modbus_write_register(ctx, 0x0200, 5), 1);
  const uint16_t pair[2] = {0xFFF0, 0xBDC0};  // -1000000
  ASSERT_EQ(modbus_write_registers(ctx, 0x0201, 2, pair), 2);
  qint64 v = 0;
  // The two words are read back as one signed value, high word at the lower address: 0xFFF0BDC0 is
  // -1000000.
  ASSERT_TRUE(drive.Model().GetValue(0x0201, v));
  EXPECT_EQ(v, -1000000);
  EXPECT_EQ(modbus_read_registers(ctx, 0x0999, 1, regs), -1);
  EXPECT_EQ(errno, EMBXILADD);
  // The same register took 5 above, so here it is the value that is refused, not the address.
  EXPECT_EQ(modbus_write_register(ctx, 0x0200, 99), -1);
  EXPECT_EQ(errno, EMBXILVAL);
  modbus_close(ctx);
  modbus_free(ctx);
}

}  // namespace
