// The servo data service against a simulated servo drive whose line
// misbehaves as RS-485 lines do: replies later than the time-out, replies
// sent twice, stray bytes before or after a reply, replies from another
// station. Whatever the fault, no value read alone or in a group and no
// write reported done may differ from the drive's register.
#include <algorithm>
#include <chrono>

#include "linefaultsupport.h"
#include "linkhub/linkpool.h"
#include "linkhub/prtcmodbusrtu.h"
#include "portlayer/jadriobase.h"

namespace {

using namespace linefaults;

constexpr int kPort = 44;
constexpr int kRounds = 3;
// Rounds on a faulty line: the first read meets the line trusted, the
// later ones distrusted (every request of a distrusted line waits out the
// guard, and a read refused for another's frame asks twice more).
constexpr int kFaultRounds = 1;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

class LineFaultsE2E : public LineFaultTest {
 protected:
  LineFaultsE2E() : LineFaultTest(kPort) {}
};

// Reads of the same length one after the other: a reply that meets the
// wrong request would carry the other code's value.
TEST_P(LineFaultsE2E, ReadsAloneNeverTakeAnotherRequestsReply) {
  CDataSrvServoNew* srv = Service(true);
  ASSERT_NE(srv, nullptr);
  FaultOn(CDataSrvBase::kFallbackReadMs);
  int taken = 0;
  for (int round = 0; round < kFaultRounds; ++round) {
    for (CFunCode* c : {narrow.get(), speed.get(), wide.get()}) {
      const int result = srv->ReadFunCode(c, kReadMs, true);
      if (GetParam().foreign) {
        EXPECT_NE(result, kSrvOk) << c->number.toStdString();
      }
      if (result != kSrvOk) continue;
      ++taken;
      EXPECT_EQ(c->GetCurValue(), Register(*c)) << c->number.toStdString() << " round " << round;
    }
  }
  if (GetParam().foreign) {
    EXPECT_EQ(taken, 0);
  }
}

// A group read (its run, and the single reads it falls back to).
TEST_P(LineFaultsE2E, ReadsInAGroupNeverTakeAnotherRequestsReply) {
  CDataSrvServoNew* srv = Service(true);
  ASSERT_NE(srv, nullptr);
  // The group's fall-back single reads have the shortest time-out.
  FaultOn(CDataSrvBase::kFallbackReadMs);
  const std::vector<CFunCode*> group = {wide.get(), narrow.get(), speed.get()};
  for (CFunCode* c : group) {
    c->SetReadOk(false);
    c->SetCurValue(0);
  }
  const int result = srv->ReadMutiFunCode(group, kReadMs, true);
  if (GetParam().foreign) {
    EXPECT_NE(result, kSrvOk);
  }
  for (CFunCode* c : group) {
    if (GetParam().foreign) {
      EXPECT_FALSE(c->IsReadOk()) << c->number.toStdString();
    }
    if (!c->IsReadOk()) continue;
    EXPECT_EQ(c->GetCurValue(), Register(*c)) << c->number.toStdString();
  }
}

TEST_P(LineFaultsE2E, AWriteIsDoneOnlyWhenItsOwnEchoComes) {
  CDataSrvServoNew* srv = Service(true);
  ASSERT_NE(srv, nullptr);
  // The drive takes writes of H06-03 and refuses those of T1F-02.
  servo->RefuseWritesTo(servotest::kNarrowAddress, drivesim::kServoErrorParameter);
  CFunCode* refused = narrow.get();
  FaultOn(kReadMs);

  for (int round = 0; round < kFaultRounds; ++round) {
    const unsigned value = 100u + static_cast<unsigned>(round);
    speed->SetAmendValue(value);
    const int taken = srv->WriteFunCode(speed.get(), kReadMs, true, true);
    if (GetParam().foreign) {
      EXPECT_NE(taken, kSrvOk);
    }
    if (taken == kSrvOk) {
      EXPECT_EQ(Register(*speed), value) << "round " << round;
      EXPECT_EQ(speed->GetCurValue(), value);
    }
    refused->SetAmendValue(value);
    EXPECT_NE(srv->WriteFunCode(refused, kReadMs, true, true), kSrvOk) << "round " << round;
    EXPECT_EQ(Register(*refused), kNarrowValue);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, LineFaultsE2E, ::testing::ValuesIn(kLineFaults), FaultName);

// The same line with the production reply timings: a reply is complete as
// soon as its announced bytes have come, and the quiet time after it follows
// the line's baud (a fraction of a millisecond at the tests' 115200 baud).
// Only the distrust guard of a line that showed a stray frame is the tests'
// (longer than the copies' gaps here), so a suite does not wait out the
// production guard before every request.
constexpr int kProductionPort = 45;

// A one-register read reply of station 1 holding `value`, with its CRC.
std::vector<BYTE> ReadReply(WORD value) {
  _AppBuf frame;
  frame.data[0] = 1;
  frame.data[1] = kModbusReadHolding;
  frame.data[2] = 2;
  frame.data[3] = HIBYTE(value);
  frame.data[4] = LOBYTE(value);
  CPrtcBase::AppendCrc(frame, 5);
  return std::vector<BYTE>(frame.data, frame.data + frame.length);
}

struct StrayCase {
  const char* name;
  std::vector<BYTE> bytes;
};

class ProductionTimingsE2E : public LineTest {
 protected:
  ProductionTimingsE2E() : LineTest(kProductionPort) {}
  CDataSrvServoNew* Production() {
    CDataSrvServoNew* srv = Quiet(kDevice);
    if (srv) {
      CDataSrvBase::tagReplyTimings t = srv->GetReplyTimings();
      EXPECT_EQ(t.quietMs, 0u);  // the quiet times follow the line
      t.distrustGuardMs = kTestDistrustGuardMs;
      srv->SetReplyTimings(t);
    }
    return srv;
  }
};

// Bytes that come after a reply was complete and its quiet time over, before
// the next request goes out: they are discarded before that request is sent
// and never taken for the start of its reply, even when they form a whole
// reply of the next request's shape.
class StrayAfterCompleteReplyE2E : public ProductionTimingsE2E, public ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayAfterCompleteReplyE2E, IsDiscardedBeforeTheNextRequest) {
  CDataSrvServoNew* srv = Production();
  ASSERT_NE(srv, nullptr);
  CJadrIOBase* link = FindOrCreateLink(address);
  ASSERT_NE(link, nullptr);
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EQ(srv->ReadFunCode(narrow.get(), kReadMs, true), kSrvOk);
    EXPECT_EQ(narrow->GetCurValue(), Register(*narrow));
    const std::vector<BYTE>& stray = GetParam().bytes;
    line.Emit(stray);
    ASSERT_TRUE(link->WaitBufCount(static_cast<int>(stray.size()), std::chrono::milliseconds(bustest::kWaitMs)));
    ASSERT_EQ(srv->ReadFunCode(speed.get(), kReadMs, true), kSrvOk) << "round " << round;
    EXPECT_EQ(speed->GetCurValue(), Register(*speed)) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Strays, StrayAfterCompleteReplyE2E,
                         ::testing::Values(StrayCase{"one_byte", {0x5A}},
                                           StrayCase{"reply_header", {0x01, kModbusReadHolding, 0x02}},
                                           StrayCase{"whole_reply", ReadReply(0x4321)}),
                         [](const ::testing::TestParamInfo<StrayCase>& info) { return info.param.name; });

// A frame that answers another request (here another station's) refuses
// the read's exchange; the read asks again on a fresh exchange and takes its
// own answer, so a line that erred once gives no error. A line whose every
// answer is foreign keeps the refusal after the retries.
TEST_F(ProductionTimingsE2E, AReadRefusedForAnotherRequestsFrameIsAskedAgain) {
  CDataSrvServoNew* srv = Production();
  ASSERT_NE(srv, nullptr);
  // A heartbeat the pause cut short may still be on its way to the drive:
  // one answered read puts it behind us (the drive takes requests in order).
  ASSERT_EQ(srv->ReadFunCode(speed.get(), kReadMs, true), kSrvOk);
  line.Faults().Set(drivesim::SimFault::OtherStation, 1);
  std::uint64_t before = line.Responder().Requests();
  ASSERT_EQ(srv->ReadFunCode(speed.get(), kReadMs, true), kSrvOk);
  EXPECT_EQ(speed->GetCurValue(), kSpeedValue);
  // Asked again at least once; the station counts every request, and a
  // monitor that a loaded machine let finish its cycle may add one.
  EXPECT_GE(line.Responder().Requests() - before, 2u);
  EXPECT_LE(line.Responder().Requests() - before, static_cast<std::uint64_t>(1 + CDataSrvBase::kAmbiguousRetries));
  EXPECT_EQ(line.Faults().Current(), drivesim::SimFault::None) << "the foreign answer was given";

  line.Faults().Set(drivesim::SimFault::OtherStation, -1);
  before = line.Responder().Requests();
  narrow->SetCurValue(0);
  EXPECT_EQ(srv->ReadFunCode(narrow.get(), kReadMs, true), kSrvBadReply);
  EXPECT_EQ(narrow->GetCurValue(), 0u);
  EXPECT_FALSE(narrow->IsReadOk());
  EXPECT_EQ(line.Responder().Requests() - before, static_cast<std::uint64_t>(1 + CDataSrvBase::kAmbiguousRetries));
  line.Faults().Set(drivesim::SimFault::None, 0);
}

// A drive that sends every reply twice, the second copy after a gap longer
// than the ordinary quiet time: the copy meets the next request, but it
// repeats the previous reply, so the repeat quiet time sees the true answer
// follow it and the read fails; no read ever takes another code's value.
class RepeatedReplyE2E : public ProductionTimingsE2E, public ::testing::WithParamInterface<int> {};

TEST_P(RepeatedReplyE2E, IsNeverTakenForTheNextRequestsReply) {
  CDataSrvServoNew* srv = Production();
  ASSERT_NE(srv, nullptr);
  line.Faults().SetDuplicateGapMs(GetParam());
  line.Faults().Set(drivesim::SimFault::DuplicateReply, -1);
  int taken = 0;
  for (int round = 0; round < kFaultRounds; ++round) {
    // Reads of the same length one after the other, of different values.
    for (CFunCode* c : {narrow.get(), speed.get()}) {
      if (srv->ReadFunCode(c, kReadMs, true) != kSrvOk) continue;
      ++taken;
      EXPECT_EQ(c->GetCurValue(), Register(*c)) << c->number.toStdString() << " round " << round;
    }
  }
  line.Faults().Set(drivesim::SimFault::None, 0);
  RecordProperty("taken", taken);
}

INSTANTIATE_TEST_SUITE_P(GapsMs, RepeatedReplyE2E, ::testing::Values(2, 40));

}  // namespace
