/*
 * Tests the serial link CJadrCom over a pseudo-terminal instead of real hardware. The test holds
 * the master end and plays the remote device, while the link opens the slave end through a port
 * override. Results are checked on several sides: the bytes at the master, the return values, the
 * completions seen by the observer and the log lines. The last test needs no link and checks only
 * how port numbers turn into device paths.
 */
#include "portlayer/jadrcom.h"

#include <fcntl.h>
#include <termios.h>

#include <QDir>
#include <thread>

#include "linktestsupport.h"
#include "portlayer/serialportmap.h"
#include "win/paths.h"

using linktest::kQuickLink;
using linktest::LinkTest;
using linktest::ReadExactly;

namespace {

constexpr int kPort = 7;  // the test's COM7 is a pseudo-terminal

// The override must be in place before a test calls OpenCom, so SetUp installs it once the slave's
// path is known.
class SerialTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    slavePath = name;
    CSerialPortMap::SetOverride(kPort, slavePath);
  }
  void TearDown() override {
    CSerialPortMap::ClearOverrides();
    // A test that closes the master itself sets it to -1, so that it is not closed a second time
    // here.
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
    LinkTest::TearDown();
  }
  void PeerWrite(const std::vector<unsigned char>& bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master = -1;
  int slave = -1;  // held by the test so the pseudo-terminal outlives the link's opens
  QString slavePath;
};

}  // namespace

TEST_F(SerialTest, RequestAndReplyOverAPseudoTerminal) {
  CJadrCom com(kQuickLink);
  EXPECT_EQ(com.GetIOObjType(), IOOBJ_COM);
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  EXPECT_TRUE(com.GetIntState());

  const BYTE request[8] = {0x01, 0x03, 0x0C, 0x26, 0x00, 0x02, 0x26, 0x9C};
  EXPECT_EQ(com.WriteBuf(request, 8), 8);
  EXPECT_EQ(ReadExactly(master, 8), std::vector<unsigned char>(request, request + 8));
  EXPECT_TRUE(observer.WaitFor(&com, IOCP_WRITE));

  const std::vector<unsigned char> reply = {0x01, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0xFA, 0x3B};
  // The reply comes from a second thread, so it can arrive while ReadBuf is already waiting. The
  // join comes before reply goes out of scope, since the thread holds a reference to it.
  std::thread peer([&] { PeerWrite(reply); });
  BYTE got[9] = {};
  EXPECT_EQ(com.ReadBuf(got, 9, 3000), 9);
  peer.join();
  EXPECT_EQ(std::vector<unsigned char>(got, got + 9), reply);
  EXPECT_TRUE(observer.WaitFor(&com, IOCP_READ));

  EXPECT_TRUE(LogHas("打开串口com7,波特率19200 成功"));
  EXPECT_TRUE(LogHas("Com7 IO_Write  (Len=  8 Byte): 01 03 0C 26 00 02 26 9C"));
  EXPECT_TRUE(LogHas("Com7 IO_Read   (Len="));
  EXPECT_TRUE(com.CloseInt());
  EXPECT_FALSE(com.GetIntState());
  EXPECT_TRUE(LogHas("关闭串口com7,波特率19200 成功"));
  // Closing the link from this side must not be reported as the peer having closed.
  EXPECT_EQ(observer.Count(&com, IOCP_PEER_CLOSED), 0);
}

TEST_F(SerialTest, PeerSilenceAndShortRepliesEndByTheTimeOut) {
  CJadrCom com(kQuickLink);
  ASSERT_EQ(com.OpenCom(kPort, 9600, 8, 0, 2), 0);
  BYTE got[8] = {};
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(com.ReadBuf(got, 8, 40), -1);
  // Shows that the read waited its full time and did not give up early.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(40));
  EXPECT_TRUE(LogHas("读接收缓冲区数据超时"));

  PeerWrite({1, 2, 3, 4, 5});
  // Waiting for the completion first means the five bytes have arrived before the short read
  // starts. That read asks for 8 and returns the 5 it has, where silence gave -1.
  ASSERT_TRUE(observer.WaitFor(&com, IOCP_READ));
  EXPECT_EQ(com.ReadBuf(got, 8, 40), 5);
  EXPECT_EQ(got[4], 5);
}

TEST_F(SerialTest, LineIsRawEightBitsNoParityTwoStopBitsWhateverIsAsked) {
  CJadrCom com(kQuickLink);
  ASSERT_EQ(com.OpenCom(kPort, 9600, 8, 2, 1), 0);  // parity 2 and stop bits 1 are only stored
  termios tio{};
  // Line settings belong to the terminal and not to one descriptor, so the test's own slave handle
  // shows what the link has set.
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & PARENB, 0u);
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);

  // Open again: 0 without touching the port (the new baud is only stored).
  EXPECT_EQ(com.OpenCom(kPort, 115200, 8, 0, 2), 0);
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  // GetBaud gives the stored number, which now differs from the speed the line runs at.
  EXPECT_EQ(com.GetBaud(), 115200);
}

// The second link fails while the first holds the port and succeeds on the same port once it is
// closed, so the failure came from the holding and not from the settings.
TEST_F(SerialTest, APortIsHeldExclusively) {
  CJadrCom first(kQuickLink), second(kQuickLink);
  ASSERT_EQ(first.OpenCom(kPort, 19200, 8, 0, 2), 0);
  EXPECT_EQ(second.OpenCom(kPort, 115200, 8, 0, 2), -1);
  EXPECT_TRUE(LogHas("串口com7打开错误,波特率115200,错误码:"));
  ASSERT_TRUE(first.CloseInt());
  EXPECT_EQ(second.OpenCom(kPort, 115200, 8, 0, 2), 0);
}

// The first two cases fail on the device, the last two on the line settings. Those two share
// kPort, so a failed open must also let go of the port for the next case to reach its own error.
TEST_F(SerialTest, OpenFailures) {
  struct Case {
    const char* what;
    int port;
    int baud;
    int byteSize;
    const char* line;
  } cases[] = {
      {"no device for the port", 250, 9600, 8, "串口com250打开错误,波特率9600,错误码:"},
      {"a file that is not a terminal", 8, 9600, 8, "串口com8打开错误,波特率9600,错误码:25"},
      {"a baud the line cannot run", kPort, 12345, 8, "串口配置发生错误"},
      {"a byte size the line cannot run", kPort, 9600, 9, "串口配置发生错误"},
  };
  QFile plain(dir.filePath("plain.txt"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // Port 8 leads to an ordinary file, which exists but has no terminal settings.
  CSerialPortMap::SetOverride(8, plain.fileName());
  for (const Case& c : cases) {
    CJadrCom com(kQuickLink);
    EXPECT_EQ(com.OpenCom(c.port, c.baud, c.byteSize, 0, 2), -1) << c.what;
    EXPECT_FALSE(com.GetIntState()) << c.what;
    EXPECT_TRUE(LogHas(c.line)) << c.what;
    EXPECT_TRUE(com.CloseInt()) << c.what;  // closed: true at once
  }
}

TEST_F(SerialTest, EchoModeWritesEveryBlockBack) {
  CJadrCom com(kQuickLink);
  com.SetTestEcho(true);
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  // No ReadBuf call follows: the bytes must come back from the link's own receiving.
  PeerWrite({0x11, 0x22, 0x33});
  EXPECT_EQ(ReadExactly(master, 3), (std::vector<unsigned char>{0x11, 0x22, 0x33}));
}

TEST_F(SerialTest, ZeroByteCompletionLogsAndReadsOn) {
  CJadrCom com(kQuickLink);
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  // What the reactor does when a read ends without data: the handler logs it
  // and posts the next read, and the link keeps receiving.
  server->Unbind(&com);
  ASSERT_TRUE(server->BindIO2Comport(&com));
  // A completion without data is staged by hand by setting the count to zero and calling the
  // handler directly. The byte sent afterwards arrives only if the handler has posted another
  // read.
  com.ReadContext().transferred = 0;
  com.OnReadComplete();
  EXPECT_TRUE(LogHas("串口读数据总超时到了,再抛异步读操作"));
  PeerWrite({0x42});
  BYTE b = 0;
  EXPECT_EQ(com.ReadBuf(&b, 1, 3000), 1);
  EXPECT_EQ(b, 0x42);
}

TEST_F(SerialTest, HangUpStopsReadingWithoutHarmingOtherLinks) {
  CJadrCom com(kQuickLink);
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  ::close(master);
  // Closing the master is the hang-up; TearDown must not close that number again, as it may belong
  // to another file by then.
  master = -1;
  BYTE b[4];
  EXPECT_EQ(com.ReadBuf(b, 4, 30), -1);
  EXPECT_TRUE(com.GetIntState());  // the link stays open until it is closed
  EXPECT_TRUE(com.CloseInt());

  // The server still serves another link.
  int m2 = -1, s2 = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&m2, &s2, name, nullptr, nullptr), 0);
  // A second pseudo-terminal on its own port, since the first has lost its master.
  CSerialPortMap::SetOverride(9, name);
  CJadrCom other(kQuickLink);
  ASSERT_EQ(other.OpenCom(9, 19200, 8, 0, 2), 0);
  ASSERT_EQ(::write(m2, "\x05", 1), 1);
  EXPECT_EQ(other.ReadBuf(b, 1, 3000), 1);
  other.CloseInt();
  ::close(m2);
  ::close(s2);
}

// Two attaches need two detaches: the link stays open after the first and closes with the second.
// The byte read at the end shows that the reopened link receives and is not merely marked open.
TEST_F(SerialTest, LastDetachClosesAndTheNextOpenReopens) {
  CJadrCom com(kQuickLink);
  com.InitAttachCount();
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  com.AttachDataSrv();
  com.AttachDataSrv();
  com.DetachDataSrv();
  EXPECT_TRUE(com.GetIntState());
  com.DetachDataSrv();
  EXPECT_FALSE(com.GetIntState());
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  PeerWrite({0x7E});
  BYTE b = 0;
  EXPECT_EQ(com.ReadBuf(&b, 1, 3000), 1);
}

// The order is override, then ports.ini, then a rule by number: 1 gives ttyS0, 101 gives ttyUSB0
// and 205 gives ttyACM4, so the last two ranges count from 101 and 201. Ports 0 and 301 have no
// device and give an empty path.
TEST(SerialPortMap, OverrideThenPortsFileThenFixedRule) {
  QTemporaryDir prog;
  ASSERT_TRUE(QDir(prog.path()).mkpath("config"));
  QFile ini(prog.filePath("config/ports.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The second entry is in lower case with blanks around '=', so both spellings must be accepted.
  ini.write("; comment\r\n[Ports]\r\nCOM3=/dev/pts/5\r\ncom4 = /dev/ttyUSB7\r\n");
  ini.close();
  win::SetProgramFolder(prog.path());
  EXPECT_EQ(CSerialPortMap::DevicePath(3), "/dev/pts/5");
  EXPECT_EQ(CSerialPortMap::DevicePath(4), "/dev/ttyUSB7");
  EXPECT_EQ(CSerialPortMap::DevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(CSerialPortMap::DevicePath(101), "/dev/ttyUSB0");
  EXPECT_EQ(CSerialPortMap::DevicePath(205), "/dev/ttyACM4");
  EXPECT_EQ(CSerialPortMap::DevicePath(301), "");
  EXPECT_EQ(CSerialPortMap::DevicePath(0), "");
  CSerialPortMap::SetOverride(3, "/dev/pts/9");
  EXPECT_EQ(CSerialPortMap::DevicePath(3), "/dev/pts/9");
  // A null path removes the override, and the entry from the file applies again.
  CSerialPortMap::SetOverride(3, QString());
  EXPECT_EQ(CSerialPortMap::DevicePath(3), "/dev/pts/5");
  // The program folder is shared by the whole process, so it is reset before the temporary one is
  // deleted.
  win::SetProgramFolder(QString());
}
