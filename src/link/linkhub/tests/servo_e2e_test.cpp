// The servo data service against the simulated servo drive over a pty:
// connection, heartbeat, the access word, the word order, reads and writes
// of signed 16- and 32-bit codes, time-outs and error replies, offline and
// back online, and the oscilloscope's set-up.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>

#include "linkhub/linkpool.h"
#include "linkhub/prtcbase.h"
#include "log/log.h"
#include "servotestsupport.h"
#include "win/profile.h"

namespace {

using drivesim::SimFault;
using servotest::Code;
using servotest::kNarrowAddress;
using servotest::WaitFor;

constexpr int kPort = 41;
constexpr int kDevice = 6001;
// The time-out of requests whose faulty reply (or none) the tests wait for:
// a loaded machine's late reply still comes within it.
constexpr unsigned kShortMs = 300;
// The time-out of requests that are meant to be answered: generous, since
// nothing measures it and a loaded machine must not turn a reply that is
// merely late into a failure.
constexpr unsigned kReadMs = 3000;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

class ServoE2E : public servotest::ServoTest {
 protected:
  ServoE2E() : ServoTest(kPort) {}
  DataSrvTimings ServiceTimings() const override { return bustest::SuiteTimings(); }
};

QString LastError() { return CLog::Instance()->GetLastErrorW(); }

// ---- numbers ------------------------------------------------------------------------------

TEST(ServoNumbers, ParamNumberToAddress) {
  const struct {
    const char* number;
    int address;
  } cases[] = {
      {"H0241", 0x0229}, {"H0C26", 0x0C1A}, {"H2F00 ", 0x2F00}, {"H3210", 0x320A}, {"H3222", 0x3216},
      {"H2F55", 0x2F37}, {"H02", -1},       {"HZZ00", -1},      {"H02x1", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CDataSrvServoNew::ParamNumberToAddress(c.number), c.address) << c.number;
}

// ---- connection, access word and word order -------------------------------------------------

TEST_F(ServoE2E, ConnectsUnlocksTheDriveAndReadsTheWordOrder) {
  servo->SetWordOrder(1);
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  EXPECT_TRUE(srv->GetConnectState());
  EXPECT_FALSE(servo->Locked());
  EXPECT_EQ(servo->Writes(drivesim::kServoUnlockRegister), std::vector<int>{CDataSrvServoNew::kDefaultUnlockWord});
  EXPECT_TRUE(srv->GetWordOrder());
  // Already online: nothing is sent again.
  EXPECT_EQ(srv->OpenConnect(), kSrvOk);
  EXPECT_EQ(servo->Writes(drivesim::kServoUnlockRegister).size(), 1u);

  // A service with its own heartbeat code reads that code.
  auto beat = Code("H01-01", 0x0101, 16, false);
  line.Model().SetValue(0x0101, 321);
  CDataSrvServoNew* second = Create(kDevice + 1, beat.get());
  ASSERT_EQ(second->OpenConnect(), kSrvOk);
  EXPECT_EQ(beat->GetCurValue(), 321u);
  EXPECT_TRUE(beat->IsReadOk());
  owner()->DesDataSrv(kDevice + 1);  // before its heartbeat code goes
}

// A connect while the monitor runs (the drive fell silent and answers
// again, the engineer connects before the monitor found it back): the
// connect alone talks to the drive until it returns, so the drive is
// unlocked and its word order read when it returns, not by the monitor's
// thread after the caller went on. Judged from the drive's requests when
// the connect returned. The race it guards shows now and then: three cases,
// each on a line of its own.
class AConnectWhileTheMonitorRuns : public ServoE2E, public ::testing::WithParamInterface<int> {};

TEST_P(AConnectWhileTheMonitorRuns, UnlocksTheDriveBeforeItReturns) {
  constexpr WORD kWordOrder = 0x0C1A;  // H0C-26
  const auto entries = [&] { return line.Responder().RequestLog().Entries(); };
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  line.Faults().Set(SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetConnectState(); }));
  // The monitor has just asked again and waits for the reply that never comes.
  const std::size_t asked = entries().size();
  ASSERT_TRUE(WaitFor([&] { return entries().size() > asked; }));
  line.Faults().Set(SimFault::None);
  const std::size_t from = entries().size();
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  // What the drive had taken when the connect returned.
  const std::vector<drivesim::tagLoggedRequest> requests = entries();
  bool unlocked = false;
  bool orderRead = false;
  for (std::size_t i = from; i < requests.size(); ++i) {
    const drivesim::tagLoggedRequest& r = requests[i];
    if (r.function == 0x06 && r.address == drivesim::kServoUnlockRegister) unlocked = true;
    if (r.function == 0x03 && r.address == kWordOrder) orderRead = true;
  }
  EXPECT_TRUE(unlocked) << "the access word before the connect returned";
  EXPECT_TRUE(orderRead) << "the word order read before the connect returned";
}

INSTANTIATE_TEST_SUITE_P(ServoE2E, AConnectWhileTheMonitorRuns, ::testing::Range(0, 3));

TEST_F(ServoE2E, AnInvalidWordOrderLeavesTheOrderAsItWas) {
  servo->SetWordOrder(2);
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  EXPECT_FALSE(srv->GetWordOrder());
}

TEST_F(ServoE2E, TheAccessWordComesFromTheSettingAndNoDumpShowsIt) {
  // A program folder of its own, whose Security.ini holds another word.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QDir(folder.path()).mkpath("config"));
  const QString ini = folder.path() + "/config/Security.ini";
  ASSERT_TRUE(WritePrivateProfileString("Servo", "UnlockWord", "0x4C21", ini));
  win::SetProgramFolder(folder.path());
  EXPECT_EQ(CDataSrvServoNew::UnlockWord(), 0x4C21);

  CLog* log = CLog::Instance();
  const CLog::Level level = log->GetLevel();
  log->SetLevel(CLog::LevelDump);
  servo->SetUnlockWord(0x4C21);
  CDataSrvServoNew* srv = Connected(kDevice);
  log->SetLevel(level);
  win::SetProgramFolder(QString());
  ASSERT_NE(srv, nullptr);
  EXPECT_FALSE(servo->Locked());

  QFile file(log->LogFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("06 02 29 ** ** ** **"));  // the write, and the drive's echo
  EXPECT_FALSE(text.contains("06 02 29 4C 21"));
}

TEST_F(ServoE2E, AWrongAccessWordLeavesTheDriveLocked) {
  servo->SetUnlockWord(0x1111);
  servo->SetWordOrder(1);
  CDataSrvServoNew* srv = Connected(kDevice);  // the heartbeat answers: online
  ASSERT_NE(srv, nullptr);
  EXPECT_TRUE(servo->Locked());
  EXPECT_FALSE(srv->GetWordOrder());  // not read after the refusal
  srv->SusPendSrvThread();
  auto speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
  speed->SetAmendValue(100);
  EXPECT_EQ(srv->WriteFunCode(speed.get(), kShortMs, true, true), kSrvBadReply);
  EXPECT_EQ(LastError(), QStringLiteral("The system is locked"));
  EXPECT_EQ(CLog::Instance()->GetLastErrorCode(), kLastErrorServoErrorReply);
}

// A refusal is logged with the code the drive gave, for a plain exception
// reply and for the servo's own error frame alike (it was always 0).
TEST_F(ServoE2E, ARefusedWriteIsLoggedWithTheDrivesCode) {
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  srv->SusPendSrvThread();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  CLog* log = CLog::Instance();
  const QString oldLog = log->LogFilePath();
  const CLog::Level oldLevel = log->GetLevel();
  ASSERT_TRUE(log->SetLogFilePath(dir.filePath("refused.log")));
  log->SetLevel(CLog::LevelDebug);
  auto speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
  speed->SetAmendValue(100);
  line.Faults().Set(SimFault::ErrorReply, 1);
  line.Faults().SetErrorCode(0x03);
  EXPECT_EQ(srv->WriteFunCode(speed.get(), kShortMs, true, true), kSrvBadReply);
  servo->SetUnlockWord(0x1111);  // the servo's own error frame: the system is locked
  servo->Lock();
  EXPECT_EQ(srv->WriteFunCode(speed.get(), kShortMs, true, true), kSrvBadReply);
  log->SetLogFilePath(oldLog);
  log->SetLevel(oldLevel);
  QFile file(dir.filePath("refused.log"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(QString::fromUtf8("返回错误帧,错误码:3 "))) << text.toStdString();
  EXPECT_FALSE(text.contains(QString::fromUtf8("错误码:0 "))) << text.toStdString();
}

// ---- reads and writes ------------------------------------------------------------------------

TEST_F(ServoE2E, SignedCodesOf16And32BitsInBothWordOrders) {
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    servo->SetWordOrder(order);
    const int id = kDevice + order;
    CDataSrvServoNew* srv = Quiet(id);
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(srv->GetWordOrder(), order == 1);
    auto wide = Code("T1F-00", servotest::kWideAddress, 32, true);
    auto narrow = Code("T1F-02", servotest::kNarrowAddress, 16, true);
    auto speed = Code("H06-03", servotest::kSpeedAddress, 16, true);

    // Writes: the drive gets the values whole; the wire carries the halves
    // of the 32-bit value in the drive's order.
    const std::size_t before = servo->Writes(servotest::kWideAddress).size();
    wide->SetAmendValue(static_cast<unsigned>(-123456789));  // F8A4 32EB
    ASSERT_EQ(srv->WriteFunCode(wide.get(), kReadMs, true, true), kSrvOk);
    EXPECT_EQ(SimValue(servotest::kWideAddress), -123456789);
    EXPECT_EQ(WritesSince(servotest::kWideAddress, before).front(), order == 1 ? 0x32EB : 0xF8A4);
    EXPECT_EQ(wide->GetCurValue(), static_cast<unsigned>(-123456789));
    speed->SetAmendValue(speed->SignToUnsign(-1234));
    ASSERT_EQ(srv->WriteFunCode(speed.get(), kReadMs, true, true), kSrvOk);
    EXPECT_EQ(SimValue(servotest::kSpeedAddress), -1234);

    // Reads, one by one and as one contiguous run.
    line.Model().SetValue(servotest::kWideAddress, 0x12345678);
    ASSERT_EQ(srv->ReadFunCode(wide.get(), kReadMs, true), kSrvOk);
    EXPECT_EQ(wide->GetCurValue(), 0x12345678u);
    line.Model().SetValue(servotest::kWideAddress, -2);
    line.Model().SetValue(servotest::kNarrowAddress, -42);
    ASSERT_EQ(srv->ReadMutiFunCode({wide.get(), narrow.get()}, kReadMs, true), kSrvOk);
    EXPECT_EQ(wide->GetCurValue(), 0xFFFFFFFEu);
    EXPECT_EQ(narrow->GetCurrentValue(), -42);
    EXPECT_TRUE(wide->IsReadOk() && narrow->IsReadOk());
    EXPECT_EQ(wide->GetAmendValue(), 0xFFFFFFFEu);
    line.Model().SetValue(servotest::kSpeedAddress, -6000);
    ASSERT_EQ(srv->ReadFunCode(speed.get(), kReadMs, true), kSrvOk);
    EXPECT_EQ(speed->GetCurrentValue(), -6000);
    owner()->DesDataSrv(id);
  }
  created.clear();
}

TEST_F(ServoE2E, TimeOutsErrorRepliesAndBadReplies) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  auto speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
  auto wide = Code("T1F-00", servotest::kWideAddress, 32, true);
  speed->SetAmendValue(7);

  line.Faults().Set(SimFault::Silence, 2);
  EXPECT_EQ(srv->ReadFunCode(speed.get(), kShortMs, true), kSrvNoReply);
  EXPECT_FALSE(speed->IsReadOk());
  EXPECT_EQ(srv->WriteFunCode(speed.get(), kShortMs, true, true), kSrvNoReply);

  // The servo's error frame, to a read of one register (one byte longer than
  // the reply awaited), to a read of two and to a write; each names its code.
  const struct {
    BYTE code;
    const char* text;
  } errors[] = {{drivesim::kServoErrorAddress, "Invalid address"},
                {drivesim::kServoErrorParameter, "Invalid parameter"},
                {drivesim::kServoErrorEeprom, "EEPROM operation in progress"}};
  for (const auto& e : errors) {
    servo->ServoErrorNext(1, e.code);
    EXPECT_EQ(srv->ReadFunCode(speed.get(), kShortMs, true), kSrvBadReply) << e.text;
    EXPECT_EQ(LastError(), QString::fromUtf8(e.text));
    EXPECT_EQ(CLog::Instance()->GetLastErrorCode(), kLastErrorServoErrorReply);
  }
  servo->ServoErrorNext(1, drivesim::kServoErrorLocked);
  EXPECT_EQ(srv->ReadFunCode(wide.get(), kShortMs, true), kSrvBadReply);
  EXPECT_EQ(LastError(), QStringLiteral("The system is locked"));
  servo->ServoErrorNext(1, drivesim::kServoErrorReadOnly);
  EXPECT_EQ(srv->WriteFunCode(speed.get(), kShortMs, true, true), kSrvBadReply);
  EXPECT_EQ(LastError(), QStringLiteral("The parameter cannot be changed"));
  // A register the drive does not have.
  auto none = Code("H7E-00", 0x7E00, 16, false);
  EXPECT_EQ(srv->ReadFunCode(none.get(), kShortMs, true), kSrvBadReply);

  // A bad CRC, a short and a long reply, on every reply (a reply that fails
  // its check is asked again).
  for (SimFault f : {SimFault::BadCrc, SimFault::ShortReply, SimFault::LongReply}) {
    line.Faults().Set(f, -1);
    EXPECT_EQ(srv->ReadFunCode(speed.get(), kShortMs, true), kSrvBadReply) << drivesim::FaultName(f).toStdString();
    line.Faults().Set(SimFault::None, 0);
  }
  // Everything answers again.
  EXPECT_EQ(srv->ReadFunCode(speed.get(), kReadMs, true), kSrvOk);
  EXPECT_EQ(speed->GetCurValue(), 7u);
}

TEST_F(ServoE2E, GoesOfflineAndComesBackUnlockingTheDriveAgain) {
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  line.Faults().Set(SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetConnectState(); }));
  auto speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
  EXPECT_EQ(srv->ReadFunCode(speed.get(), kShortMs, true), kSrvOffline);
  // The drive restarts locked and answers again: the access word goes out again.
  servo->Lock();
  line.Faults().Set(SimFault::None);
  ASSERT_TRUE(WaitFor([&] { return srv->GetConnectState() && !servo->Locked(); }));
  EXPECT_EQ(servo->Writes(drivesim::kServoUnlockRegister).size(), 2u);
  speed->SetAmendValue(55);
  EXPECT_EQ(srv->WriteFunCode(speed.get(), CDataSrvServoNew::kParamTimeoutMs, true, true), kSrvOk);
  EXPECT_EQ(srv->CloseConnect(), kSrvOk);
  EXPECT_FALSE(srv->GetConnectState());
}

// Once the drive is known offline, a stop does not wait behind the monitor's
// heartbeats (each holds the link for its whole time-out) for every stop
// write; once the line has hung up, nothing is sent at all.
TEST_F(ServoE2E, AStopAfterTheDriveWentOfflineOrTheLineHungUpReturnsPromptly) {
  // Heartbeats long enough that a stop waiting behind one shows clearly, and
  // that a stop delayed only by a busy machine (the sanitizer stage runs
  // several cases per core) stays well inside half of one.
  DataSrvTimings timings = bustest::SuiteTimings();
  timings.servoHeartbeatReadMs = 2000;
  owner()->SetSrvTimings(timings);
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  line.Faults().Set(SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetConnectState(); }));
  using Clock = std::chrono::steady_clock;
  const auto msSince = [](Clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  };
  // The monitor goes on with its heartbeats meanwhile, each holding the link
  // for a whole time-out: stops made one after another for a whole monitor
  // cycle meet at least one of them. A stop that waited for the link would
  // wait most of a heartbeat time-out for a write.
  const long long kPromptMs = srv->Timings().servoHeartbeatReadMs / 2;
  const auto cycle = Clock::now();
  int stops = 0;
  while (msSince(cycle) < srv->Timings().monitorCycleMs + srv->Timings().servoHeartbeatReadMs) {
    const auto t0 = Clock::now();
    srv->StopOsc(false);
    EXPECT_LT(msSince(t0), kPromptMs) << "stop " << stops;
    ++stops;
  }

  line.Stop();  // the line hangs up
  CJadrIOBase* link = FindOrCreateLink(address);
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(WaitFor([&] { return link->HasHungUp(); }));
  const auto t0 = Clock::now();
  srv->StopOsc(false);
  EXPECT_LT(msSince(t0), kPromptMs);
}

// A drive that falls silent (the line stays up) while the service waits for
// it with long read time-outs: the monitor in a heartbeat, or a block
// sampling in its look whether the block is ready. A stop does not wait
// out either time-out, nor a new connection's heartbeat: it gives the waits
// up, sends its stop writes and leaves the monitor to find the drive again.
// Each wait a case on a line of its own (true: the block sampling's).
class AStopOnASilentLine : public ServoE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(AStopOnASilentLine, WaitsOutNoTimeOut) {
  const bool sampling = GetParam();
  // Both reads wait half the production time-out, and the bound is that
  // time-out: a stop that waited out the read it met would take longer.
  DataSrvTimings timings = bustest::SuiteTimings();
  timings.servoHeartbeatReadMs = CDataSrvServoNew::kHeartbeatMs / 2;
  timings.servoParamTimeoutMs = timings.servoHeartbeatReadMs;
  owner()->SetSrvTimings(timings);
  const auto kPrompt = std::chrono::milliseconds(timings.servoHeartbeatReadMs);
  using Clock = std::chrono::steady_clock;
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  if (sampling) {
    SERVO_OSC_CONFIG config;
    config.nMode = 0;  // a recorded block
    config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE;
    ASSERT_EQ(srv->SetOscConfig(&config), kSrvOk);
    servo->SetRecordMs(60000);
    ASSERT_EQ(srv->StartOsc(), kSrvOk);
  }
  // The drive falls silent; the service's next request waits for it.
  const std::uint64_t seen = line.Responder().Requests();
  line.Faults().Set(SimFault::Silence);
  ASSERT_TRUE(line.WaitForRequests(seen + 1, bustest::kWaitMs));
  const auto t0 = Clock::now();
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  EXPECT_LT(Clock::now() - t0, kPrompt);
  EXPECT_FALSE(srv->GetOscRunnigState());
  // The monitor goes on: once the drive answers again it is online and reads
  // (with the same time-out: its reply may be in doubt for the heartbeat's
  // answer the silence swallowed, and confirming it waits until that
  // answer, or its own, can no longer come).
  line.Faults().Set(SimFault::None);
  EXPECT_TRUE(WaitFor([&] { return !srv->IsMonitorSuspended() && srv->GetConnectState(); }));
  auto code = Code("H06-03", servotest::kSpeedAddress, 16, true);
  ASSERT_TRUE(line.Model().SetValue(servotest::kSpeedAddress, -1234));
  EXPECT_EQ(srv->ReadFunCode(code.get(), timings.servoParamTimeoutMs, true), kSrvOk);
  EXPECT_EQ(code->GetCurrentValue(), -1234);
  Destroy(kDevice);
}

INSTANTIATE_TEST_SUITE_P(ServoE2E, AStopOnASilentLine, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ABlocksReadiness") : std::string("AHeartbeat");
                         });

TEST_F(ServoE2E, AConnectWithoutAnAnswerLeavesTheServiceOfflineAndTheLinkClosed) {
  line.Faults().Set(SimFault::Silence);
  CDataSrvServoNew* srv = Create(kDevice);
  EXPECT_EQ(srv->OpenConnect(), kSrvNoReply);
  EXPECT_FALSE(srv->GetConnectState());
  CJadrIOBase* link = FindOrCreateLink(address);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetAttachCount(), 0);
}

TEST_F(ServoE2E, AHeartbeatAnsweredWithAnErrorCountsAsAliveAndStopsTheOscilloscope) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  const std::size_t stops = servo->Writes(drivesim::kServoOscControlRegister).size();
  servo->ServoErrorNext(1, drivesim::kServoErrorEeprom);
  EXPECT_TRUE(srv->HeartBeat());
  // The stop writes await no reply: the drive may still be taking them.
  EXPECT_TRUE(line.WaitUntil([&] { return WritesSince(drivesim::kServoOscControlRegister, stops).size() >= 3; },
                             servotest::kWaitMs));
  EXPECT_EQ(WritesSince(drivesim::kServoOscControlRegister, stops), (std::vector<int>{2, 2, 2}));
  line.Faults().Set(SimFault::Silence, 1);
  EXPECT_FALSE(srv->HeartBeat());
}

// ---- what a user set is what is written -----------------------------------------------------------

// The servo's first code, H00-00, edited (the value the user set) while the
// drive holds another and then a third value: whichever way the service
// reads the code meanwhile (as the heartbeat code, in the monitor, a page's
// single read, a group read's run), the read brings what the drive holds and
// the write sends the edit. Judged from the drive's writes and register.
TEST_F(ServoE2E, AnEditOutlastsEveryReadOfItsCodeAndIsWhatTheWriteSends) {
  constexpr WORD kFirst = 0x0000;  // H00-00
  drivesim::tagSimCode next;       // after it, so that a group read takes both as one run
  next.name = "T00-01";
  next.address = kFirst + 1;
  ASSERT_TRUE(line.Model().AddCode(next));
  enum Path { kHeartbeat, kMonitor, kSingleRead, kGroupRead };
  const struct {
    const char* name;
    Path path;
  } paths[] = {
      {"heartbeat", kHeartbeat}, {"monitor", kMonitor}, {"single read", kSingleRead}, {"group read", kGroupRead}};
  int id = kDevice;
  for (const auto& p : paths) {
    SCOPED_TRACE(p.name);
    auto code = Code("H00-00", kFirst, 16, false);
    auto after = Code("T00-01", kFirst + 1, 16, false);
    ASSERT_TRUE(line.Model().SetValue(kFirst, 100));
    CDataSrvServoNew* srv = Create(++id, p.path == kHeartbeat ? code.get() : nullptr);
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(simclient::Connect(*srv), kSrvOk);
    if (p.path == kMonitor) {
      code->SetMonitorVarState(1);
      ASSERT_GT(srv->AddFunMonitor(code.get()), 0);
    }
    const auto read = [&] {
      switch (p.path) {
        case kSingleRead: return srv->ReadFunCode(code.get(), kReadMs, true) == kSrvOk;
        case kGroupRead: return srv->ReadMutiFunCode({code.get(), after.get()}, kReadMs, true) == kSrvOk;
        default: return true;  // the service's own thread reads it
      }
    };
    ASSERT_TRUE(WaitFor([&] { return read() && code->GetCurValue() == 100u; }));

    code->SetAmendValue(1234);  // the user's edit
    ASSERT_TRUE(line.Model().SetValue(kFirst, 200));
    ASSERT_TRUE(WaitFor([&] { return read() && code->GetCurValue() == 200u; })) << "read after the edit";
    EXPECT_EQ(code->GetAmendValue(), 1234u);

    const std::size_t before = servo->Writes(kFirst).size();
    ASSERT_EQ(srv->WriteFunCode(code.get(), kReadMs, true, true), kSrvOk);
    EXPECT_EQ(WritesSince(kFirst, before), (std::vector<int>{1234})) << "what the write sent";
    EXPECT_EQ(SimValue(kFirst), 1234);
    EXPECT_EQ(code->GetCurValue(), 1234u);
    if (p.path == kMonitor) srv->RemoveFunMonitor(code.get());
    Destroy(id);
  }
}

// The user edits a code again while the write of the previous edit is on the
// line (the drive has taken the request, its reply is not out yet): the
// write's success leaves the newer edit pending through a read, and the next
// download, which writes the codes whose value differs from the drive's,
// writes it. Judged from the drive's writes and register.
TEST_F(ServoE2E, AnEditMadeWhileItsCodeIsBeingWrittenIsWrittenNext) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  auto code = Code("T1F-02", kNarrowAddress, 16, true);
  std::atomic<bool> edited{false};
  line.Responder().SetRequestTap([&](const BYTE* request, int length) {
    constexpr BYTE kWriteOne = 0x06;
    const bool writesFirst = length >= 6 && request[1] == kWriteOne &&
                             ((request[2] << 8) | request[3]) == kNarrowAddress &&
                             ((request[4] << 8) | request[5]) == 111;
    if (writesFirst && !edited.exchange(true)) code->SetAmendValue(222);  // the second edit
  });
  const std::size_t before = servo->Writes(kNarrowAddress).size();
  code->SetAmendValue(111);
  ASSERT_EQ(srv->WriteFunCode(code.get(), kReadMs, true, true), kSrvOk);
  line.Responder().SetRequestTap({});
  ASSERT_TRUE(edited.load());
  EXPECT_EQ(SimValue(kNarrowAddress), 111);
  ASSERT_EQ(srv->ReadFunCode(code.get(), kReadMs, true), kSrvOk);  // a page's poll meanwhile

  if (code->ValueIsChanged(0, 0)) {  // the next download
    ASSERT_EQ(srv->WriteFunCode(code.get(), kReadMs, true, true), kSrvOk);
  }
  EXPECT_EQ(WritesSince(kNarrowAddress, before), (std::vector<int>{111, 222}));
  EXPECT_EQ(SimValue(kNarrowAddress), 222);
}

// ---- oscilloscope set-up -----------------------------------------------------------------------

TEST_F(ServoE2E, ConfigurationAndTriggerWritesByTheirFlags) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  SERVO_OSC_CONFIG config;
  config.nMode = 1;
  config.wClockDiv = 4;
  config.bySelector[0] = 0x01;
  config.bySelector[1] = 0x02;
  config.bySelector[2] = 0x03;
  config.bySelector[3] = 0x04;
  config.byReserved = 9;
  config.nFlags = SERVO_OSC_CONFIG::WRITE_MODE | SERVO_OSC_CONFIG::WRITE_DIVIDER | SERVO_OSC_CONFIG::WRITE_CHANNELS;
  ASSERT_EQ(srv->SetOscConfig(&config), kSrvOk);
  EXPECT_EQ(config.byReserved, 0);
  EXPECT_EQ(servo->Register(0x320A), 1);
  EXPECT_EQ(servo->Register(0x320B), 4);
  EXPECT_EQ(servo->Register(0x320C), 0x0102);
  EXPECT_EQ(servo->Register(0x320D), 0x0304);
  EXPECT_EQ(srv->GetSampleMode(), 1);

  SERVO_OSC_TRIGGER trigger;
  trigger.byASource[0] = 1;
  trigger.byASource[1] = 7;
  trigger.wALevel = 100;
  trigger.byBSource[1] = 3;
  trigger.wBLevel = 200;
  trigger.wCondition = 2;
  trigger.wPosition = 512;
  trigger.byFlags = 0x3F;
  ASSERT_EQ(srv->SetOscTrigger(&trigger), kSrvOk);
  const WORD expected[] = {0x0107, 100, 3, 200, 2, 512};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(servo->Register(static_cast<WORD>(0x320E + i)), expected[i]) << i;
  EXPECT_EQ(srv->GetOscTrigger().wPosition, 512);

  // Only the flagged settings are written; the first failure ends the call.
  servo->RefuseWritesTo(0x320C, drivesim::kServoErrorParameter);
  const std::size_t h3213 = servo->Writes(0x320D).size();
  config.nFlags = SERVO_OSC_CONFIG::WRITE_CHANNELS;
  EXPECT_EQ(srv->SetOscConfig(&config), kSrvOffline);
  EXPECT_EQ(LastError(), QStringLiteral("Setting channels 1 and 2 failed."));
  EXPECT_EQ(servo->Writes(0x320D).size(), h3213);
  servo->RefuseWritesTo(0x320F, drivesim::kServoErrorParameter);
  const std::size_t h3216 = servo->Writes(0x3210).size();
  EXPECT_EQ(srv->SetOscTrigger(&trigger), kSrvOffline);
  EXPECT_EQ(servo->Writes(0x3210).size(), h3216);
}

}  // namespace
