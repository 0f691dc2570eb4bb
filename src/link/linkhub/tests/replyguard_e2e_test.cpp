// How the data service meets a faulty or slow RS-485 line, judged from the
// simulated servo drive's side (its registers and its request log): a value
// read is always the register's own, a slow or refusing drive costs no
// second request, noise around a reply costs no request, a stray frame
// slows no later request, and a stop goes ahead of every request that waits
// for the line.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "linefaultsupport.h"
#include "linkhub/linkpool.h"
#include "portlayer/jadriobase.h"

namespace {

using namespace linefaults;
using servotest::WaitFor;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

constexpr int kPort = 48;
constexpr unsigned kBaud = 115200;

// One-register codes of the test with values of their own.
constexpr WORD kFourAddress = 0x3F04;
constexpr WORD kFiveAddress = 0x3F05;
constexpr WORD kZeroAddress = 0x3F06;

class ReplyGuardE2E : public LineTest {
 protected:
  ReplyGuardE2E() : LineTest(kPort) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LineTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(AddOneRegisterCode("T1F-04", kFourAddress, 4321));
    ASSERT_NO_FATAL_FAILURE(AddOneRegisterCode("T1F-05", kFiveAddress, 0xFB2E));  // -1234
    ASSERT_NO_FATAL_FAILURE(AddOneRegisterCode("T1F-06", kZeroAddress, 0));
    // A serial line that the drive paces at its baud, as the service's address says.
    line.SetLineBaud(kBaud);
    address = bustest::SerialLine(kPort, line, static_cast<int>(kBaud));
  }

  // The drive's requests for `address` with function `function` since entry `from`.
  std::vector<drivesim::tagLoggedRequest> Asked(std::size_t from, BYTE function, WORD address) {
    std::vector<drivesim::tagLoggedRequest> out;
    const std::vector<drivesim::tagLoggedRequest> all = line.Responder().RequestLog().Entries();
    for (std::size_t i = from; i < all.size(); ++i) {
      if (all[i].function == function && all[i].address == address) out.push_back(all[i]);
    }
    return out;
  }
  std::size_t Logged() { return line.Responder().RequestLog().Entries().size(); }

  std::unique_ptr<CFunCode> four = Code("T1F-04", kFourAddress, 16, true);
  std::unique_ptr<CFunCode> five = Code("T1F-05", kFiveAddress, 16, true);
  std::unique_ptr<CFunCode> zero = Code("T1F-06", kZeroAddress, 16, true);
};

// The drive answers each request 60, 100 or 150 ms after it (or steadily
// 100 ms) and the line repeats every reply 40 ms later, so that a copy of
// one reply meets the next request before that request's own answer; or
// the line repeats every reply twice, each copy 40 ms after the one before,
// the drive answering 150, 200 or 250 ms (or steadily 100 ms) after each
// request, so that a second copy meets a confirmation sent at once (the
// copies come clearly sooner than the drive answers, also on a loaded
// machine); or the line repeats every reply 150 ms later while the drive
// goes on answering, 60 ms after each request (or 60, 100 and 150 ms by
// turns), so that a copy meets a request exchanges after its original's (it
// repeats no longer the link's last reply), or meets the confirmation sent
// at once for a read that another copy met. No read
// takes another register's value, and values come through.
struct tagCopiesCase {
  const char* name;
  int copies;
  std::vector<int> delaysMs;
  int gapMs = 40;
  bool apart = false;  // the line sends the copies while the drive goes on
  // The reads: this many of the five codes in turn, from code `first` on
  // (the default, each code twice).
  int first = 0;
  int reads = 10;
};

// Reads the codes in turn over the line of the case (each code twice, or
// as the case says); each value taken must be the register's own. How many
// reads took a value.
class ALineThatRepeatsReplies : public ReplyGuardE2E, public ::testing::WithParamInterface<tagCopiesCase> {
 protected:
  int ReadCodesInTurn(CDataSrvServoNew* srv) {
    const tagCopiesCase& c = GetParam();
    line.Faults().SetReplyDelays(c.delaysMs);
    line.Faults().SetDuplicateGapMs(c.gapMs);
    line.Faults().SetDuplicateCopies(c.copies);
    line.Faults().SetDuplicateApart(c.apart);
    line.Faults().Set(drivesim::SimFault::DuplicateReply, -1);
    int taken = 0;
    CFunCode* const codes[] = {narrow.get(), speed.get(), five.get(), four.get(), zero.get()};
    constexpr int kCodes = static_cast<int>(std::size(codes));
    for (int i = 0; i < c.reads; ++i) {
      CFunCode* code = codes[(c.first + i) % kCodes];
      code->SetCurValue(0x7777);
      if (srv->ReadFunCode(code, 300, true) != kSrvOk) continue;
      ++taken;
      EXPECT_EQ(static_cast<unsigned>(code->GetCurValue()) & 0xFFFFu, Register(*code)) << code->number.toStdString();
    }
    line.Faults().Set(drivesim::SimFault::None, 0);
    line.Faults().SetReplyDelays({});
    line.Faults().SetDuplicateCopies(1);
    line.Faults().SetDuplicateApart(false);
    return taken;
  }
};

class ASlowDriveOnALineThatRepeatsReplies : public ALineThatRepeatsReplies {};

TEST_P(ASlowDriveOnALineThatRepeatsReplies, NeverGivesAnotherRegistersValue) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  // The product's reply timings, with a shorter guard for copies (longer
  // than the line's gaps) to keep the case short.
  CDataSrvBase::tagReplyTimings timings;
  timings.distrustGuardMs = kTestDistrustGuardMs;
  srv->SetReplyTimings(timings);
  EXPECT_GE(ReadCodesInTurn(srv), 5);
}

INSTANTIATE_TEST_SUITE_P(
    ReplyGuardE2E, ASlowDriveOnALineThatRepeatsReplies,
    ::testing::Values(tagCopiesCase{"OneCopyDriveByTurns", 1, {60, 100, 150}},
                      tagCopiesCase{"OneCopyDriveSteady", 1, {100}},
                      tagCopiesCase{"TwoCopiesDriveByTurns", 2, {150, 200, 250}},
                      tagCopiesCase{"TwoCopiesDriveSteady", 2, {100}},
                      tagCopiesCase{"OneCopyLaterThanTwoExchanges", 1, {60}, 150, true},
                      tagCopiesCase{"OneCopyLaterThanAnExchangeDriveByTurns", 1, {60, 100, 150}, 150, true}),
    [](const ::testing::TestParamInfo<tagCopiesCase>& info) { return std::string(info.param.name); });

// A drive that answers later than the reads' time-out (300 ms), steadily
// 350 ms late, with every reply repeated 40 ms later: its answers meet later
// reads, and so do their copies. A read may fail, but none takes another
// register's value. The product's reply timings.
class ADriveLaterThanItsTimeOut : public ALineThatRepeatsReplies {};

TEST_P(ADriveLaterThanItsTimeOut, NeverGivesAnotherRegistersValue) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  srv->SetReplyTimings(CDataSrvBase::tagReplyTimings{});
  RecordProperty("taken", ReadCodesInTurn(srv));
}

// Each code read twice, every code after each other once at least: the
// codes in turn from the first, and from the last (whose read the first's
// follows), as two cases side by side.
INSTANTIATE_TEST_SUITE_P(ReplyGuardE2E, ADriveLaterThanItsTimeOut,
                         ::testing::Values(tagCopiesCase{"Steadily350", 1, {350}, 40, false, 0, 5},
                                           tagCopiesCase{"Steadily350FromTheLastCode", 1, {350}, 40, false, 4, 5}),
                         [](const ::testing::TestParamInfo<tagCopiesCase>& info) {
                           return std::string(info.param.name);
                         });

// A drive that answers every request steadily late (100 ms, or 250 ms) is
// asked once per read and once per write: its delay, however much later
// than the line's wire time, is no sign of a copy. (The time-out leaves a
// loaded machine room for its stalls.)
TEST_F(ReplyGuardE2E, ASteadilySlowDriveIsAskedOncePerRequest) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  for (int delayMs : {100, 250}) {
    line.Faults().SetReplyDelays({delayMs});
    const std::size_t from = Logged();
    constexpr int kReads = 6;
    for (int i = 0; i < kReads; ++i) {
      ASSERT_EQ(srv->ReadFunCode(speed.get(), 1000, true), kSrvOk) << delayMs;
      EXPECT_EQ(speed->GetCurValue(), kSpeedValue);
    }
    narrow->SetAmendValue(1234);
    ASSERT_EQ(srv->WriteFunCode(narrow.get(), 1000, true, true), kSrvOk);
    EXPECT_EQ(Asked(from, 0x03, servotest::kSpeedAddress).size(), static_cast<std::size_t>(kReads)) << delayMs;
    EXPECT_EQ(Asked(from, 0x06, servotest::kNarrowAddress).size(), 1u) << delayMs;
  }
  line.Faults().SetReplyDelays({});
}

// A reply that comes later than its request's time-out and the guard time
// after it meets the next read of its shape: the drive answers in order,
// and that read's own answer follows it. The value read is still the
// register's own (the next read is confirmed once: asked twice).
TEST_F(ReplyGuardE2E, AReplyLaterThanItsGuardNeverGivesTheNextReadAValue) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  constexpr unsigned kTimeoutMs = 150;
  line.Faults().SetLateMs(static_cast<int>(kTimeoutMs + srv->GetReplyTimings().guardMs + 250));
  line.Faults().Set(drivesim::SimFault::LateReply, 1);
  const std::size_t from = Logged();
  four->SetCurValue(0x7777);
  EXPECT_EQ(srv->ReadFunCode(four.get(), kTimeoutMs, true), kSrvNoReply);
  five->SetCurValue(0x7777);
  ASSERT_EQ(srv->ReadFunCode(five.get(), 2000, true), kSrvOk);
  EXPECT_EQ(static_cast<unsigned>(five->GetCurValue()) & 0xFFFFu, Register(*five)) << "four's late answer taken";
  // Confirmed once at most (once the late answer meets it; a read that a
  // loaded machine sends after the late answer came is asked once).
  EXPECT_LE(Asked(from, 0x03, kFiveAddress).size(), 2u);
  // The next read of four has its own value (on a loaded machine, where
  // five's second answer may still be owed, after one confirmation more).
  ASSERT_EQ(srv->ReadFunCode(four.get(), 2000, true), kSrvOk);
  EXPECT_EQ(static_cast<unsigned>(four->GetCurValue()) & 0xFFFFu, Register(*four));
  EXPECT_LE(Asked(from, 0x03, kFourAddress).size(), 3u);
}

// A refusal (a Modbus exception reply) ends its request when it comes: the
// next request reaches the drive long before the refused one's time-out
// could have run out, for a read and for a write. Nothing is drained after
// it either: with a guard time of seconds, the next request still goes out
// well within it. The log names the refusal by its exception code.
TEST_F(ReplyGuardE2E, AnExceptionReplyEndsItsRequestWhenItComes) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  constexpr unsigned kLongTimeoutMs = 20000;
  constexpr unsigned kLongGuardMs = 4000;
  CDataSrvBase::tagReplyTimings timings = srv->GetReplyTimings();
  timings.guardMs = kLongGuardMs;
  srv->SetReplyTimings(timings);
  for (const BYTE function : {BYTE{0x03}, BYTE{0x06}}) {
    SCOPED_TRACE(static_cast<int>(function));
    line.Faults().SetOnlyFunction(function);
    line.Faults().Set(drivesim::SimFault::ErrorReply, 1);
    const std::size_t from = Logged();
    narrow->SetAmendValue(77);
    CLog::Instance()->SetLastError(QString());
    const int refused = function == 0x03 ? srv->ReadFunCode(narrow.get(), kLongTimeoutMs, true)
                                         : srv->WriteFunCode(narrow.get(), kLongTimeoutMs, true, true);
    EXPECT_EQ(refused, kSrvBadReply);
    EXPECT_FALSE(CLog::Instance()->GetLastErrorW().isEmpty()) << "the refusal is not named";
    ASSERT_EQ(srv->ReadFunCode(speed.get(), kReadMs, true), kSrvOk);
    const std::vector<drivesim::tagLoggedRequest> refusedAsked = Asked(from, function, servotest::kNarrowAddress);
    const std::vector<drivesim::tagLoggedRequest> next = Asked(from, 0x03, servotest::kSpeedAddress);
    ASSERT_EQ(refusedAsked.size(), 1u) << "a refusal is not asked again";
    ASSERT_FALSE(next.empty());
    EXPECT_LT(next.front().us - refusedAsked.front().us, std::int64_t{kLongGuardMs} * 1000 / 2)
        << "the line was drained after the refusal";
  }
  line.Faults().SetOnlyFunction(-1);
  line.Faults().Set(drivesim::SimFault::None, 0);
}

// A write sent without waiting for its answer (a stop) that the drive
// refuses with an exception reply costs the requests after it nothing: the
// refusal is that write's answer, and a group read after it asks each of
// its runs once.
TEST_F(ReplyGuardE2E, AnUnawaitedWritesRefusalCostsTheNextReadsNothing) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  // Answered at once, and later than the stop's gap after the write.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    line.Faults().SetReplyDelays({round % 2 ? 80 : 0});
    line.Faults().SetOnlyFunction(0x06);
    line.Faults().Set(drivesim::SimFault::ErrorReply, 1);
    narrow->SetAmendValue(88);
    EXPECT_EQ(srv->WriteFunCode(narrow.get(), kReadMs, true, false), kSrvOk);
    line.Faults().SetOnlyFunction(-1);
    const std::size_t from = Logged();
    for (CFunCode* c : {four.get(), five.get(), zero.get(), speed.get()}) c->SetCurValue(0x7777);
    ASSERT_EQ(srv->ReadMutiFunCode({four.get(), five.get(), zero.get(), speed.get()}, kReadMs, true), kSrvOk);
    for (CFunCode* c : {four.get(), five.get(), zero.get(), speed.get()})
      EXPECT_EQ(static_cast<unsigned>(c->GetCurValue()) & 0xFFFFu, Register(*c)) << c->number.toStdString();
    const std::vector<drivesim::tagLoggedRequest> all = line.Responder().RequestLog().Entries();
    std::size_t reads = 0;
    for (std::size_t i = from; i < all.size(); ++i) reads += all[i].function == 0x03 ? 1 : 0;
    EXPECT_EQ(reads, 2u) << "the group read's two runs, each asked once";
  }
  line.Faults().SetReplyDelays({});
  line.Faults().Set(drivesim::SimFault::None, 0);
}

// A page that polls one register whose value equals another's, read just
// before, asks the drive once more the first time only: the same bytes again
// for the same request are the register's own value, not a copy of the
// other register's reply.
TEST_F(ReplyGuardE2E, ARegisterPolledWithAnotherRegistersValueIsAskedOnceEachTime) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  constexpr WORD kTwinAddress = 0x3F07;
  ASSERT_NO_FATAL_FAILURE(AddOneRegisterCode("T1F-07", kTwinAddress, 4321));  // T1F-04's value
  const std::unique_ptr<CFunCode> twin = Code("T1F-07", kTwinAddress, 16, true);
  const std::size_t from = Logged();
  ASSERT_EQ(srv->ReadFunCode(four.get(), kReadMs, true), kSrvOk);
  constexpr int kPolls = 4;
  for (int i = 0; i < kPolls; ++i) {
    ASSERT_EQ(srv->ReadFunCode(twin.get(), kReadMs, true), kSrvOk);
    EXPECT_EQ(static_cast<unsigned>(twin->GetCurValue()) & 0xFFFFu, 4321u);
  }
  EXPECT_EQ(Asked(from, 0x03, kFourAddress).size(), 1u);
  EXPECT_LE(Asked(from, 0x03, kTwinAddress).size(), static_cast<std::size_t>(kPolls + 1));
}

// Bytes of noise before every reply (some of them the start of a frame of
// the drive's station) cost no request: each read is asked once and takes
// the register's value.
TEST_F(ReplyGuardE2E, NoiseBeforeEveryReplyCostsNoRequest) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  line.Faults().SetStrayBytes({0x00, 0xFF, 0x7E, 0x01, 0x03, 0x02, 0x10, 0x55, 0x01, 0xA5});
  line.Faults().Set(drivesim::SimFault::StrayBefore, -1);
  const std::size_t from = Logged();
  constexpr int kRounds = 4;
  for (int i = 0; i < kRounds; ++i) {
    for (CFunCode* c : {narrow.get(), five.get(), four.get()}) {
      ASSERT_EQ(srv->ReadFunCode(c, kReadMs, true), kSrvOk) << c->number.toStdString();
      EXPECT_EQ(static_cast<unsigned>(c->GetCurValue()) & 0xFFFFu, Register(*c)) << c->number.toStdString();
    }
  }
  line.Faults().Set(drivesim::SimFault::None, 0);
  for (WORD a : {servotest::kNarrowAddress, kFiveAddress, kFourAddress})
    EXPECT_EQ(Asked(from, 0x03, a).size(), static_cast<std::size_t>(kRounds)) << a;
}

// A servo service whose thread stalls right after each read went out, as a
// loaded machine's may: for about the reply's time on the wire.
constexpr std::chrono::microseconds kStall{1000};
class CStallingServo : public CDataSrvServoNew {
 public:
  using CDataSrvServoNew::CDataSrvServoNew;
  ~CStallingServo() override { ShutdownService(); }
  std::atomic<bool> stall{false};
  bool OnBeforeReadEcho() override {
    if (stall.load()) std::this_thread::sleep_for(kStall);
    return false;
  }
};

// A stall of the reading thread after its request went out never makes the
// reply look sooner than the line carries it: on a line whose replies come
// at its pace, each read is still asked once.
TEST_F(ReplyGuardE2E, AStallAfterARequestWentOutCostsNoRequest) {
  CStallingServo srv(kDevice + 1, address, kStation, nullptr, bustest::TestTimings());
  ASSERT_EQ(srv.OpenConnect(), kSrvOk);
  ASSERT_EQ(srv.SusPendSrvThread(), kSrvOk);
  // Clean replies first, from which the line is known to carry them at its pace.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(srv.ReadFunCode(speed.get(), kReadMs, true), kSrvOk);
  srv.stall = true;
  const std::size_t from = Logged();
  constexpr int kRounds = 3;
  for (int i = 0; i < kRounds; ++i) {
    for (CFunCode* c : {narrow.get(), five.get(), four.get()}) {
      ASSERT_EQ(srv.ReadFunCode(c, kReadMs, true), kSrvOk) << c->number.toStdString();
      EXPECT_EQ(static_cast<unsigned>(c->GetCurValue()) & 0xFFFFu, Register(*c)) << c->number.toStdString();
    }
  }
  for (WORD a : {servotest::kNarrowAddress, kFiveAddress, kFourAddress})
    EXPECT_EQ(Asked(from, 0x03, a).size(), static_cast<std::size_t>(kRounds)) << a;
  srv.stall = false;
}

// A reply that noise spoilt (its check sum fails) is dropped and its read
// asked again: one spoilt reply costs one request more and the read takes
// the register's value; a read whose every answer is spoilt fails after its
// retries, and the line is not distrusted for it.
TEST_F(ReplyGuardE2E, ASpoiltReplyIsAskedAgain) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  line.Faults().SetOnlyFunction(0x03);
  struct Case {
    int spoilt;  // replies spoilt in a row
    int result;
    std::size_t asked;
  } cases[] = {
      {1, kSrvOk, 2},
      {2, kSrvOk, 3},
      {1 + CDataSrvBase::kAmbiguousRetries, kSrvBadReply, 1 + CDataSrvBase::kAmbiguousRetries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spoilt);
    ASSERT_TRUE(line.Model().SetValue(kFiveAddress, 0xFB2E));
    five->SetCurValue(0);
    five->SetReadOk(false);
    line.Faults().Set(drivesim::SimFault::BadCrc, c.spoilt);
    const std::size_t from = Logged();
    EXPECT_EQ(srv->ReadFunCode(five.get(), kReadMs, true), c.result);
    EXPECT_EQ(Asked(from, 0x03, kFiveAddress).size(), c.asked);
    if (c.result == kSrvOk) EXPECT_EQ(static_cast<unsigned>(five->GetCurValue()) & 0xFFFFu, Register(*five));
    EXPECT_FALSE(srv->IsLineDistrusted());
  }
  line.Faults().SetOnlyFunction(-1);
  line.Faults().Set(drivesim::SimFault::None, 0);
}

// A write's echo that comes 1.5 s late, long after its time-out, meets an
// idle line and is discarded before the next request: the requests after
// it go out at the line's own pace, not after seconds of silence each. So
// also when the same write was answered just before (a second Run), so that
// the late echo repeats, byte for byte, an echo the service took: it is the
// second write's answer, not a copy of the first's.
class ALateEcho : public ReplyGuardE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(ALateEcho, SlowsNoLaterRequest) {
  const bool repeatsAnEchoTaken = GetParam();
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  narrow->SetAmendValue(55);
  if (repeatsAnEchoTaken) ASSERT_EQ(srv->WriteFunCode(narrow.get(), kReadMs, true, true), kSrvOk);
  line.Faults().SetLateMs(1500);
  line.Faults().SetOnlyFunction(0x06);
  line.Faults().Set(drivesim::SimFault::LateReply, 1);
  EXPECT_EQ(srv->WriteFunCode(narrow.get(), kReadMs, true, true), kSrvNoReply);
  // Counted after the write's time-out, long before its echo: the drive
  // counts what it sent after its write returns, so on a loaded machine the
  // count of an earlier reply can still grow after the service took it.
  const std::uint64_t sentBefore = line.BytesSent();
  // The echo has come (the drive sent its bytes) before the reads begin.
  ASSERT_TRUE(WaitFor([&] { return line.BytesSent() > sentBefore; }));
  line.Faults().SetOnlyFunction(-1);
  const std::size_t from = Logged();
  constexpr int kReads = 12;
  // A loaded machine can hold the drive's answer past the write's short
  // time-out; the reads' pace is judged from the drive's log below.
  constexpr unsigned kLoadedReadMs = 1000;
  for (int i = 0; i < kReads; ++i) {
    CFunCode* c = i % 2 ? speed.get() : five.get();
    ASSERT_EQ(srv->ReadFunCode(c, kLoadedReadMs, true), kSrvOk);
    EXPECT_EQ(static_cast<unsigned>(c->GetCurValue()) & 0xFFFFu, Register(*c));
  }
  const std::vector<drivesim::tagLoggedRequest> asked = line.Responder().RequestLog().Entries();
  ASSERT_GE(asked.size(), from + kReads);
  // Each read asked once, and the reads one after another: a line that
  // waited the copies' guard (250 ms here, 600 ms in production) before
  // each request would need over 2.7 s for them.
  EXPECT_EQ(asked.size(), from + kReads);
  EXPECT_LT(asked.back().us - asked[from].us, std::int64_t{kReads - 1} * kTestDistrustGuardMs * 1000 / 2);
  EXPECT_FALSE(srv->IsLineDistrusted());
}

INSTANTIATE_TEST_SUITE_P(ReplyGuardE2E, ALateEcho, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "RepeatingAnEchoTaken" : "OfAnotherValue");
});

// Three threads poll the drive without pause while another writes stops on
// the stop lane: each stop is at most the second request the drive hears
// after it was asked for (the one in flight, and one that a loaded machine
// may let start meanwhile), never behind the polls that wait for the line.
TEST_F(ReplyGuardE2E, AStopGoesAheadOfEveryRequestWaitingForTheLine) {
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  line.Faults().SetReplyDelays({15});
  std::atomic<bool> polling{true};
  std::vector<std::thread> pollers;
  for (int p = 0; p < 3; ++p) {
    pollers.emplace_back([&, p] {
      std::unique_ptr<CFunCode> mine = Code("T1F-05", kFiveAddress + static_cast<WORD>(p % 2), 16, true);
      while (polling.load()) srv->ReadFunCode(mine.get(), kReadMs, false);
    });
  }
  ASSERT_TRUE(line.WaitForRequests(line.Responder().Requests() + 6, 5000));
  int worst = 0;
  for (int i = 0; i < 10; ++i) {
    const std::size_t before = line.Responder().Requests();
    narrow->SetAmendValue(100 + i);
    {
      const CDataSrvBase::CStopLane stop;
      EXPECT_EQ(srv->WriteFunCode(narrow.get(), 500, false, true), kSrvOk);
    }
    const std::vector<drivesim::tagLoggedRequest> all = line.Responder().RequestLog().Entries();
    std::size_t at = before;
    while (at < all.size() && !(all[at].function == 0x06 && !all[at].values.empty() && all[at].values[0] == 100 + i))
      ++at;
    ASSERT_LT(at, all.size());
    worst = std::max(worst, static_cast<int>(at - before));
  }
  polling = false;
  for (std::thread& t : pollers) t.join();
  line.Faults().SetReplyDelays({});
  EXPECT_LE(worst, 2) << "requests the drive heard between a stop's call and the stop";
}

// The monitor's request that the drive leaves unanswered is given up by a
// pause: its answer is owed, and the next read waits for it before its own
// request, holding the line. A stop asked for meanwhile does not wait for
// that: the drive hears the stop before the read.
TEST_F(ReplyGuardE2E, AStopGoesAheadOfAReadWaitingForAnAnswerStillOwed) {
  CDataSrvServoNew* srv = Connected(kDevice);
  ASSERT_NE(srv, nullptr);
  const std::uint64_t seen = line.Responder().Requests();
  line.Faults().Set(drivesim::SimFault::Silence, 1);
  ASSERT_TRUE(line.WaitForRequests(seen + 1, servotest::kWaitMs));
  ASSERT_EQ(srv->SusPendSrvThread(), kSrvOk);
  const std::size_t from = Logged();
  std::atomic<int> readResult{1};
  std::thread reader([&] { readResult = srv->ReadFunCode(five.get(), kReadMs, false); });
  // The read has the line and waits for the answer owed.
  CJadrIOBase* link = FindOrCreateLink(address);
  ASSERT_NE(link, nullptr);
  CJadrMutex* mutex = link->GetLinkMutex();
  ASSERT_TRUE(WaitFor([&] {
    if (!mutex->try_lock()) return true;
    mutex->unlock();
    return false;
  }));
  narrow->SetAmendValue(77);
  {
    const CDataSrvBase::CStopLane stop;
    EXPECT_EQ(srv->WriteFunCode(narrow.get(), 500, false, true), kSrvOk);
  }
  reader.join();
  EXPECT_EQ(readResult.load(), kSrvOk);
  const std::vector<drivesim::tagLoggedRequest> stops = Asked(from, 0x06, servotest::kNarrowAddress);
  const std::vector<drivesim::tagLoggedRequest> reads = Asked(from, 0x03, kFiveAddress);
  ASSERT_EQ(stops.size(), 1u);
  ASSERT_FALSE(reads.empty());
  EXPECT_LT(stops.front().us, reads.front().us) << "the stop waited for the read";
}

}  // namespace
