#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "portlayer/jadrtcpsrvcli.h"

namespace {

// A stream link whose receive path the test drives by hand.
class HandLink : public CJadrTcpSrvCli {
 public:
  HandLink() { SetIntState(true); }
  void Receive(const std::vector<BYTE>& bytes) { m_AppRing.Write(static_cast<int>(bytes.size()), bytes.data()); }
  bool CloseInt() override {
    ++closes;
    SetIntState(false);
    return true;
  }
  void Reopen() { SetIntState(true); }
  int closes = 0;
};

class LinkBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CLog::Instance()->SetLogFilePath(dir.filePath("link.log")));
    CLog::Instance()->SetLevel(CLog::LevelDump);
  }
  QString LogText() {
    QFile f(dir.filePath("link.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(LinkBaseTest, BaseDefaultsFailOrDoNothing) {
  CJadrIOBase base;
  _ECanDevType type = CAN_DEV_USBCAN1;
  _CanBaudrate rate;
  BYTE b[4] = {};
  EXPECT_EQ(base.OpenCom(1, 9600, 8, 0, 2), -1);
  EXPECT_EQ(base.OpenTcpSrv(502, "0.0.0.0"), -1);
  EXPECT_EQ(base.OpenTcpSrvForCli(502), -1);
  EXPECT_EQ(base.OpenTcpCli("127.0.0.1", 502, 0, false), -1);
  EXPECT_EQ(base.OpenUdpSingle(0), -1);
  EXPECT_EQ(base.OpenUdpBroCast(0, 1, "127.0.0.1"), -1);
  EXPECT_EQ(base.OpenCan(type, 0, 0, rate, 127), -1);
  EXPECT_EQ(base.OpenUSB(), -1);
  EXPECT_FALSE(base.CloseInt());
  EXPECT_EQ(base.GetPeerIP(), QString());
  EXPECT_EQ(base.GetPeerPort(), 0);
  EXPECT_EQ(base.IsTavraLinker(), 0);
  EXPECT_EQ(base.WriteBuf(b, 4), -1);
  EXPECT_EQ(base.ReadBuf(b, 4, 0), -1);
  EXPECT_EQ(base.PeekBuf(b, 4), -1);
  EXPECT_EQ(base.GetBufLenth(), 0);
  EXPECT_EQ(base.WriteDgram(b, 4, nullptr), -1);
  const _UDPDGRAM d = base.ReadDgram(nullptr);
  EXPECT_EQ(d.len, 0);
  EXPECT_FALSE(d.truncated);
  EXPECT_FALSE(base.PostFisrtAsynBuf());
  EXPECT_EQ(base.GetIOObjType(), IOOBJ_NONE);
  EXPECT_EQ(base.GetLocalPort(), -1);
  EXPECT_EQ(base.GetHandle(), -1);
  EXPECT_FALSE(base.GetIntState());
  base.SetTestEcho(true);
  EXPECT_TRUE(base.GetTestEcho());
}

TEST_F(LinkBaseTest, AttachCountClosesTheLinkAtZero) {
  HandLink link;
  link.InitAttachCount();
  link.AttachDataSrv();
  link.AttachDataSrv();
  link.DetachDataSrv();
  EXPECT_EQ(link.closes, 0);
  EXPECT_TRUE(link.GetIntState());
  link.DetachDataSrv();
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(link.GetAttachCount(), 0);
  link.DetachDataSrv();  // a further detach closes again but keeps the count at 0
  EXPECT_EQ(link.GetAttachCount(), 0);
  const QString log = LogText();
  EXPECT_TRUE(log.contains("AttachDataSrv:2"));
  EXPECT_TRUE(log.contains("DetachDataSrv:1"));
  EXPECT_TRUE(log.contains("DetachDataSrv:-1"));
}

TEST_F(LinkBaseTest, ReadBufTakesWhatCameOrTimesOut) {
  HandLink link;
  BYTE out[8] = {};
  // All 8 bytes there: returned at once, dumped.
  link.Receive({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(link.GetBufLenth(), 8);
  EXPECT_EQ(link.ReadBuf(out, 8, 1000), 8);
  EXPECT_EQ(out[7], 8);
  EXPECT_TRUE(LogText().contains("App Parse Read (Len=  8 Byte): 01 02 03 04 05 06 07 08"));
  // 5 of 8 for the whole time-out: 5, and the time-out line.
  link.Receive({9, 9, 9, 9, 9});
  EXPECT_EQ(link.ReadBuf(out, 8, 20), 5);
  EXPECT_TRUE(LogText().contains(QString::fromUtf8("读接收缓冲区数据超时")));
  // None: -1.
  EXPECT_EQ(link.ReadBuf(out, 8, 10), -1);
  // A closed link: -1 at once although bytes wait.
  link.Receive({1});
  link.CloseInt();
  EXPECT_EQ(link.ReadBuf(out, 1, 100000), -1);
  EXPECT_EQ(link.PeekBuf(out, 8), 1);  // peek does not look at the open flag
}

TEST_F(LinkBaseTest, ReadBufIsWokenByTheReceivePath) {
  HandLink link;
  BYTE out[6] = {};
  std::thread peer([&] {
    link.Receive({1, 2, 3});
    link.Receive({4, 5, 6});
  });
  EXPECT_EQ(link.ReadBuf(out, 6, 30000), 6);  // would take 30 s if nobody woke it
  peer.join();
  EXPECT_EQ(out[5], 6);
}

TEST_F(LinkBaseTest, OscOperationsOfAStreamLinkUseTheApplicationRing) {
  HandLink link;
  BYTE out[3] = {};
  link.Receive({7, 8, 9});
  EXPECT_EQ(link.GetOscBufLenth(), 3);
  EXPECT_EQ(link.PeekOscBuf(out, 3), 3);
  EXPECT_EQ(link.ReadOscBuf(out, 3, 10), 3);
  EXPECT_EQ(out[2], 9);
  link.Receive({1});
  link.ResetOscBuf();
  EXPECT_EQ(link.GetBufLenth(), 0);
}

TEST_F(LinkBaseTest, LinkMutexIsReentrantAndTimed) {
  HandLink link;
  CJadrMutex* m = link.GetLinkMutex();
  ASSERT_TRUE(m->Lock());
  ASSERT_TRUE(m->Lock(0));  // the holder takes it again
  bool other = true;
  std::thread t([&] { other = m->Lock(20); });
  t.join();
  EXPECT_FALSE(other);
  m->Unlock();
  m->Unlock();
  std::thread t2([&] {
    other = m->Lock(1000);
    if (other) m->Unlock();
  });
  t2.join();
  EXPECT_TRUE(other);
}

namespace {

// Starts a thread that waits for `m` (urgent, or on the keep-alive lane,
// when asked) and records its name in `order` once it has the mutex;
// returns when the thread waits.
std::thread WaitInLine(CJadrMutex* m, bool urgent, char name, std::mutex& orderMutex, std::string& order,
                       bool keepAlive = false) {
  const int before = m->Waiting();
  std::thread t([=, &orderMutex, &order] {
    std::optional<CJadrMutex::CUrgent> lane;
    if (urgent) lane.emplace();
    std::optional<CJadrMutex::CKeepAlive> due;
    if (keepAlive) due.emplace();
    m->Lock();
    {
      std::lock_guard<std::mutex> lock(orderMutex);
      order += name;
    }
    m->Unlock();
  });
  while (m->Waiting() == before) std::this_thread::yield();
  return t;
}

// WaitInLine for each of `waiters` in turn: lower case ordinary, upper case
// urgent, digits keep-alives.
std::vector<std::thread> QueueUp(CJadrMutex* m, const char* waiters, std::mutex& orderMutex, std::string& order) {
  std::vector<std::thread> threads;
  for (const char* w = waiters; *w; ++w) {
    const auto ch = static_cast<unsigned char>(*w);
    threads.push_back(WaitInLine(m, std::isupper(ch) != 0, *w, orderMutex, order, std::isdigit(ch) != 0));
  }
  return threads;
}

// The order in which the link mutex serves `waiters` (as QueueUp) that
// queue up while it is held; `whileHeld` runs before it is given up.
std::string ServedOrder(const char* waiters, const std::function<void()>& whileHeld = {}) {
  HandLink link;
  CJadrMutex* m = link.GetLinkMutex();
  EXPECT_TRUE(m->Lock());
  std::mutex orderMutex;
  std::string order;
  std::vector<std::thread> threads = QueueUp(m, waiters, orderMutex, order);
  if (whileHeld) whileHeld();
  m->Unlock();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(m->Waiting(), 0) << waiters;
  return order;
}

}  // namespace

// The link mutex serves its waiters in the order they came, urgent ones
// (stops) before all ordinary ones: a thread that requests in a loop never
// starves another, and a stop waits only for the request in flight.
TEST_F(LinkBaseTest, LinkMutexServesWaitersInOrderStopsFirst) {
  struct Case {
    const char* waiters;  // in the order they ask: lower case ordinary, upper case urgent
    const char* served;
  };
  for (const Case& c : {Case{"abc", "abc"}, Case{"abC", "Cab"}, Case{"aBcD", "BDac"}, Case{"Ab", "Ab"}})
    EXPECT_EQ(ServedOrder(c.waiters), c.served) << c.waiters;
}

// A keep-alive that has fallen due goes ahead of every ordinary waiter and
// behind the stops: a station is asked by its deadline however many pages
// poll the line, and a stop still waits only for the request in flight.
TEST_F(LinkBaseTest, LinkMutexServesKeepAlivesAfterStopsAheadOfTheRest) {
  struct Case {
    const char* waiters;  // lower case ordinary, upper case urgent, digits keep-alives
    const char* served;
  };
  for (const Case& c :
       {Case{"ab1", "1ab"}, Case{"a1B2c", "B12ac"}, Case{"1A", "A1"}, Case{"12a", "12a"}, Case{"a2b1", "21ab"}}) {
    // The lane is the waiting thread's own.
    EXPECT_EQ(ServedOrder(c.waiters, [] { EXPECT_FALSE(CJadrMutex::CallerKeepAlive()); }), c.served) << c.waiters;
  }
}

// A holder that waits for the line to fall silent lets the keep-alives and
// stops waiting now go first, and takes the line back ahead of the ordinary
// waiters; those that ask meanwhile come after it. One that waits for an
// answer still owed lets the stops alone go first, and takes the line back
// ahead of the keep-alives too. Held twice, it keeps it.
TEST_F(LinkBaseTest, AHolderLetsTheKeepAlivesWaitingGoFirstAndTakesTheLineBack) {
  struct Case {
    const char* waiters;  // lower case ordinary, upper case urgent, digits keep-alives
    const char* served;   // 'h': the holder has the line back; '3': a keep-alive that asked after
    bool stopsOnly;       // LetStopsGo, not LetKeepAlivesGo
  };
  for (const Case& c :
       {Case{"a1b", "1h3ab", false}, Case{"a2B1b", "B21h3ab", false}, Case{"ab", "h3ab", false},
        Case{"1", "1h3", false}, Case{"a1B", "Bh13a", true}, Case{"A2bC", "ACh23b", true}, Case{"a1", "h13a", true}}) {
    HandLink link;
    CJadrMutex* m = link.GetLinkMutex();
    ASSERT_TRUE(m->Lock());
    std::mutex orderMutex;
    std::string order;
    std::vector<std::thread> threads = QueueUp(m, c.waiters, orderMutex, order);
    EXPECT_EQ(c.stopsOnly ? m->UrgentWaiting() : m->KeepAliveWaiting(), c.served[0] != 'h') << c.waiters;
    const auto letGo = [&] { return c.stopsOnly ? m->LetStopsGo() : m->LetKeepAlivesGo(); };
    ASSERT_TRUE(letGo());
    {
      std::lock_guard<std::mutex> lock(orderMutex);
      order += 'h';
    }
    // Held twice (a caller's own lock within), the line is not given up.
    ASSERT_TRUE(m->Lock());
    std::thread late = WaitInLine(m, false, '3', orderMutex, order, true);
    EXPECT_FALSE(letGo());
    m->Unlock();
    m->Unlock();
    for (std::thread& t : threads) t.join();
    late.join();
    EXPECT_EQ(order, c.served) << c.waiters;
    EXPECT_EQ(m->Waiting(), 0);
  }
}

// A thread that gives up waiting (its time, or its cancel flag) leaves the
// line: the next waiter gets the mutex, and a released mutex is free again.
TEST_F(LinkBaseTest, AWaiterThatGivesUpLeavesTheLine) {
  HandLink link;
  CJadrMutex* m = link.GetLinkMutex();
  ASSERT_TRUE(m->Lock());
  std::atomic<bool> cancel{false};
  bool cancelled = true;
  std::thread quitter([&] { cancelled = m->LockUnless(cancel, 1); });
  while (m->Waiting() == 0) std::this_thread::yield();
  bool timed = true;
  std::thread timer([&] { timed = m->Lock(1); });
  timer.join();
  EXPECT_FALSE(timed);
  std::mutex orderMutex;
  std::string order;
  std::thread next = WaitInLine(m, false, 'n', orderMutex, order);
  cancel = true;
  quitter.join();
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(m->Waiting(), 1);
  m->Unlock();
  next.join();
  EXPECT_EQ(order, "n");
  EXPECT_TRUE(m->try_lock());
  m->Unlock();
}

// A keep-alive that names its station is served by any request to that
// station: for a holder whose request goes there it does not count as
// waiting. One of another station (another module of the same owner, or
// another owner's), one that names none, and a stop always count.
TEST_F(LinkBaseTest, AKeepAliveOfTheStationAHolderAsksIsServedByItsRequest) {
  const char ownerA = 'a';
  const char ownerB = 'b';
  const CJadrMutex::Station held{&ownerA, 1};
  struct Case {
    const char* what;
    CJadrMutex::Station station;  // the waiting keep-alive's
    bool urgent;
    bool waiting;  // KeepAliveWaiting(held)
  };
  for (const Case& c : {Case{"the same station", {&ownerA, 1}, false, false},
                        Case{"another module of the owner", {&ownerA, 2}, false, true},
                        Case{"another owner's", {&ownerB, 1}, false, true}, Case{"no station named", {}, false, true},
                        Case{"a stop of the same station", {&ownerA, 1}, true, true}}) {
    HandLink link;
    CJadrMutex* m = link.GetLinkMutex();
    ASSERT_TRUE(m->Lock());
    const int before = m->Waiting();
    std::thread t([&] {
      std::optional<CJadrMutex::CUrgent> lane;
      if (c.urgent) lane.emplace();
      const CJadrMutex::CKeepAlive due;
      const CJadrMutex::Station was = CJadrMutex::SetCallerStation(c.station);
      m->Lock();
      m->Unlock();
      CJadrMutex::SetCallerStation(was);
    });
    while (m->Waiting() == before) std::this_thread::yield();
    EXPECT_EQ(m->KeepAliveWaiting(held), c.waiting) << c.what;
    EXPECT_TRUE(m->KeepAliveWaiting()) << c.what;  // named by nobody: every keep-alive counts
    m->Unlock();
    t.join();
  }
}
