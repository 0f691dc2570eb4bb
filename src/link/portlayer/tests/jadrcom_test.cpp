/*
 * Drives CJadrCom over a pseudo-terminal instead of a real serial port. The fixture maps a COM
 * number to the slave's path through CSerialPortMap, the link opens that path, and the test plays
 * the peer on the master end. Results are checked in three places: the values returned, the
 * completions the observer saw, and the log text. Waiting for a completion before the next step is
 * what keeps the timing tests steady. The last test checks the port map alone.
 */
#include "portlayer/jadrcom.h"

#include <fcntl.h>
#include <termios.h>

#include <QDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "linktestsupport.h"
#include "portlayer/serialportmap.h"
#include "win/paths.h"

using linktest::kQuickLink;
using linktest::LinkTest;
using linktest::ReadExactly;

namespace {

constexpr int kPort = 7;  // the test's COM7 is a pseudo-terminal

class SerialTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    slavePath = name;
    // From here OpenCom(kPort) resolves to this pseudo-terminal, so the override must be in place
    // before a test opens its link.
    CSerialPortMap::SetOverride(kPort, slavePath);
  }
  // Overrides are static and would otherwise leak into the next test. A test that closes the
  // master itself sets it to -1, so it is not closed a second time here.
  void TearDown() override {
    CSerialPortMap::ClearOverrides();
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
  // The peer writes from its own thread, so the reply may arrive before or during ReadBuf. The
  // 3000 ms are only an upper limit.
  std::thread peer([&] { PeerWrite(reply); });
  BYTE got[9] = {};
  EXPECT_EQ(com.ReadBuf(got, 9, 3000), 9);
  peer.join();
  EXPECT_EQ(std::vector<unsigned char>(got, got + 9), reply);
  EXPECT_TRUE(observer.WaitFor(&com, IOCP_READ));

  EXPECT_TRUE(LogHas("打开串口com7,波特率19200 成功"));
  EXPECT_TRUE(LogHas("Com7 IO_Write  (Len=  8 Byte): 01 03 0C 26 00 02 26 9C"));
  // No length is checked, because the nine bytes may arrive in more than one read.
  EXPECT_TRUE(LogHas("Com7 IO_Read   (Len="));
  EXPECT_TRUE(com.CloseInt());
  EXPECT_FALSE(com.GetIntState());
  EXPECT_TRUE(LogHas("关闭串口com7,波特率19200 成功"));
  // Closing the link from this side must not be reported as the peer closing it.
  EXPECT_EQ(observer.Count(&com, IOCP_PEER_CLOSED), 0);
}

TEST_F(SerialTest, PeerSilenceAndShortRepliesEndByTheTimeOut) {
  CJadrCom com(kQuickLink);
  ASSERT_EQ(com.OpenCom(kPort, 9600, 8, 0, 2), 0);
  BYTE got[8] = {};
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(com.ReadBuf(got, 8, 40), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(40));
  EXPECT_TRUE(LogHas("读接收缓冲区数据超时"));

  PeerWrite({1, 2, 3, 4, 5});
  // Once the completion is seen the five bytes have arrived, so the short time-out below is spent
  // waiting for the missing three. A partial reply then returns its count, 5, where silence
  // returned -1.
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
  // In canonical mode input would be held back until a line end, and with echo on the terminal
  // would send the peer's bytes back by itself.
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);

  // Open again: 0 without touching the port (nor the values it runs with).
  EXPECT_EQ(com.OpenCom(kPort, 115200, 8, 0, 2), 0);
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(com.GetBaud(), 9600);
}

TEST_F(SerialTest, APortIsHeldExclusively) {
  CJadrCom first(kQuickLink), second(kQuickLink);
  ASSERT_EQ(first.OpenCom(kPort, 19200, 8, 0, 2), 0);
  EXPECT_EQ(second.OpenCom(kPort, 115200, 8, 0, 2), -1);
  EXPECT_TRUE(LogHas("串口com7打开错误,波特率115200,错误码:"));
  ASSERT_TRUE(first.CloseInt());
  // The first link's close gives the port up. The slave descriptor held by the fixture does not
  // block either open.
  EXPECT_EQ(second.OpenCom(kPort, 115200, 8, 0, 2), 0);
}

TEST_F(SerialTest, OpenFailures) {
  struct Case {
    const char* what;
    int port;
    int baud;
    int byteSize;
    // Text the log must contain. In the row for the plain file, 25 is ENOTTY on Linux: the file
    // opens but is not a terminal.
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
  // COM8 now leads to an ordinary file. COM250 gets no override, so that row relies on the path
  // from the map not existing on the machine.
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
  // Switched on before the open, so that the first block received is already echoed.
  com.SetTestEcho(true);
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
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
  // The handler is called by hand on the test's thread and takes this count as the result of the
  // read, so it must be set first.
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
  // Marks the descriptor as closed, so that TearDown does not close a number that may have been
  // reused.
  master = -1;
  BYTE b[4];
  EXPECT_EQ(com.ReadBuf(b, 4, 30), -1);
  EXPECT_TRUE(com.GetIntState());  // the link stays open until it is closed
  // ... and says that it hung up, until it is opened again.
  EXPECT_TRUE(linktest::WaitUntil([&] { return com.HasHungUp(); }));
  EXPECT_TRUE(com.CloseInt());

  // The server still serves another link.
  int m2 = -1, s2 = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&m2, &s2, name, nullptr, nullptr), 0);
  CSerialPortMap::SetOverride(9, name);
  CJadrCom other(kQuickLink);
  ASSERT_EQ(other.OpenCom(9, 19200, 8, 0, 2), 0);
  // The hang-up mark belongs to one link: a different link on the same server starts without it.
  EXPECT_FALSE(other.HasHungUp());
  ASSERT_EQ(::write(m2, "\x05", 1), 1);
  EXPECT_EQ(other.ReadBuf(b, 1, 3000), 1);
  other.CloseInt();
  ::close(m2);
  ::close(s2);
}

// Once the line hangs up nothing more can come: a read already waiting for a
// reply ends then, and every later read and wait ends at once, whatever
// their time-outs (each here far longer than the test is given).
TEST_F(SerialTest, AHangUpEndsEveryWaitForTheLineAtOnce) {
  using Clock = std::chrono::steady_clock;
  // The wait is six times the 20 s limit, so finishing within the limit shows that the hang-up
  // ended it and not the time-out.
  constexpr unsigned kLongMs = 120000;
  constexpr auto kPrompt = std::chrono::seconds(20);
  CJadrCom com(kQuickLink);
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  // ReadBuf is expected to give -1, so -2 stands for a thread that has not stored a result yet.
  std::atomic<int> waiting{-2};
  std::atomic<bool> started{false};
  std::thread reader([&] {
    BYTE b[4];
    started.store(true);
    waiting.store(com.ReadBuf(b, 4, kLongMs));
  });
  // The flag is set just before ReadBuf is called, so the hang-up may come shortly before the wait
  // or in the middle of it. Both must give -1.
  ASSERT_TRUE(linktest::WaitUntil([&] { return started.load(); }));
  const auto t0 = Clock::now();
  ::close(master);
  master = -1;
  reader.join();
  EXPECT_EQ(waiting.load(), -1);
  EXPECT_LT(Clock::now() - t0, kPrompt);
  ASSERT_TRUE(com.HasHungUp());

  const auto t1 = Clock::now();
  BYTE b[4];
  EXPECT_EQ(com.ReadBuf(b, 4, kLongMs), -1);
  EXPECT_FALSE(com.WaitBufCount(1, kLongMs));
  EXPECT_LT(Clock::now() - t1, kPrompt);
  EXPECT_TRUE(com.CloseInt());
}

// The drive's echo of the access-word write arriving in two reads: the word
// is masked in both the arrival dumps and the application's reads, wherever
// the line splits it.
TEST_F(SerialTest, ASecretSplitBetweenTwoReadsIsMaskedInEveryDump) {
  // The four bytes after the sequence 06 02 29 are to be masked. In the echo 01 06 02 29 2F 5D 84
  // 73 these are 2F 5D 84 73.
  CLog::Instance()->AddDumpSecret({0x06, 0x02, 0x29}, 4);
  CJadrCom com;
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  PeerWrite({0x01, 0x06, 0x02});
  BYTE head[2] = {};
  // Taking two of the three bytes leaves 02 in the buffer. The application's reads thus split the
  // sequence after 06, while the arrivals split it after 02.
  ASSERT_EQ(com.ReadBuf(head, 2, 3000), 2);
  ASSERT_TRUE(observer.WaitFor(&com, IOCP_READ, 1));  // the first piece is dumped before the rest arrives
  PeerWrite({0x29, 0x2F, 0x5D, 0x84, 0x73});
  BYTE rest[6] = {};
  ASSERT_EQ(com.ReadBuf(rest, 6, 3000), 6);
  EXPECT_TRUE(observer.WaitFor(&com, IOCP_READ, 2));
  const QString log = LogText();
  EXPECT_TRUE(log.contains("Com7 IO_Read   (Len=  3 Byte): 01 06 02\n")) << log.toStdString();
  // This piece holds only the last byte of the sequence, so masking it depends on remembering 06
  // 02 from the dump before.
  EXPECT_TRUE(log.contains("Com7 IO_Read   (Len=  5 Byte): 29 ** ** ** **\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("(Len=  2 Byte): 01 06\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("(Len=  6 Byte): 02 29 ** ** ** **\n")) << log.toStdString();
  EXPECT_FALSE(log.contains("2F 5D")) << log.toStdString();
}

// An open of a link that is already open changes nothing: the port and baud
// stay those the link runs with (the I/O thread reads them meanwhile).
TEST_F(SerialTest, OpeningAnOpenLinkAgainKeepsItsSettings) {
  CJadrCom com;
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  std::atomic<bool> stop{false};
  // A steady stream of bytes keeps the I/O thread busy with the link while the second open runs.
  // The loop also ends if a write fails.
  std::thread peer([&] {
    while (!stop.load()) {
      const unsigned char b = 0x55;
      if (::write(master, &b, 1) != 1) break;
      std::this_thread::yield();
    }
  });
  // Port, baud, byte size, parity and stop bits all differ from the running ones, and the call
  // still returns 0.
  EXPECT_EQ(com.OpenCom(9, 9600, 7, 1, 1), 0);
  stop.store(true);
  // The peer must be finished before TearDown closes the master it writes to.
  peer.join();
  EXPECT_EQ(com.GetPort(), kPort);
  EXPECT_EQ(com.GetBaud(), 19200);
  EXPECT_TRUE(com.CloseInt());
  EXPECT_TRUE(LogHas("关闭串口com7,波特率19200 成功"));
}

TEST_F(SerialTest, LastDetachClosesAndTheNextOpenReopens) {
  CJadrCom com(kQuickLink);
  com.InitAttachCount();
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  com.AttachDataSrv();
  com.AttachDataSrv();
  // One of the two attachments is left, so the link stays open. The next detach brings the count
  // to 0 and closes it.
  com.DetachDataSrv();
  EXPECT_TRUE(com.GetIntState());
  com.DetachDataSrv();
  EXPECT_FALSE(com.GetIntState());
  // The same object can be opened again after such a close, and the read below shows that it
  // receives again.
  ASSERT_EQ(com.OpenCom(kPort, 19200, 8, 0, 2), 0);
  PeerWrite({0x7E});
  BYTE b = 0;
  EXPECT_EQ(com.ReadBuf(&b, 1, 3000), 1);
}

TEST(SerialPortMap, OverrideThenPortsFileThenFixedRule) {
  QTemporaryDir prog;
  ASSERT_TRUE(QDir(prog.path()).mkpath("config"));
  QFile ini(prog.filePath("config/ports.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The mixed case, the spaces around the equals sign, the comment line and the CRLF ends are
  // deliberate: both entries must still be found.
  ini.write("; comment\r\n[Ports]\r\nCOM3=/dev/pts/5\r\ncom4 = /dev/ttyUSB7\r\n");
  // Closing flushes the text to disk before the map looks for the file.
  ini.close();
  win::SetProgramFolder(prog.path());
  EXPECT_EQ(CSerialPortMap::DevicePath(3), "/dev/pts/5");
  EXPECT_EQ(CSerialPortMap::DevicePath(4), "/dev/ttyUSB7");
  // Ports missing from the file follow a fixed rule. COM1 is ttyS0, COM101 is ttyUSB0, and COM205
  // is ttyACM4, the fifth in a range that counts from 201. Numbers outside the ranges, such as 0
  // and 301, give an empty path.
  EXPECT_EQ(CSerialPortMap::DevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(CSerialPortMap::DevicePath(101), "/dev/ttyUSB0");
  EXPECT_EQ(CSerialPortMap::DevicePath(205), "/dev/ttyACM4");
  EXPECT_EQ(CSerialPortMap::DevicePath(301), "");
  EXPECT_EQ(CSerialPortMap::DevicePath(0), "");
  CSerialPortMap::SetOverride(3, "/dev/pts/9");
  EXPECT_EQ(CSerialPortMap::DevicePath(3), "/dev/pts/9");
  // An empty path removes the override, so the entry from the file applies again.
  CSerialPortMap::SetOverride(3, QString());
  EXPECT_EQ(CSerialPortMap::DevicePath(3), "/dev/pts/5");
  // The program folder outlives this test, so it is reset before the temporary directory
  // disappears.
  win::SetProgramFolder(QString());
}
