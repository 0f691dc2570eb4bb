// The servo data service against a simulated servo drive whose line
// misbehaves as RS-485 lines do: replies later than the time-out, replies
// sent twice, stray bytes before or after a reply, replies from another
// station. Whatever the fault, no value read alone or in a group and no
// write reported done may differ from the drive's register.
#include <algorithm>

#include "linefaultsupport.h"

namespace {

using namespace linefaults;

constexpr int kPort = 44;
constexpr int kRounds = 3;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

class LineFaultsE2E : public LineFaultTest {
 protected:
  LineFaultsE2E() : LineFaultTest(kPort) {}
};

TEST_P(LineFaultsE2E, ReadsAloneAndInGroupsNeverTakeAnotherRequestsReply) {
  CDataSrvServoNew* srv = Service(true);
  ASSERT_NE(srv, nullptr);
  // The group's fall-back single reads have the shortest time-out.
  FaultOn(CDataSrvBase::kFallbackReadMs);

  int taken = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Reads of the same length one after the other: a reply that meets the
    // wrong request would carry the other code's value.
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
  for (int round = 0; round < 2; ++round) {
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
      ++taken;
      EXPECT_EQ(c->GetCurValue(), Register(*c)) << c->number.toStdString() << " group round " << round;
    }
  }
  if (GetParam().foreign) {
    EXPECT_EQ(taken, 0);
  }
}

TEST_P(LineFaultsE2E, AWriteIsDoneOnlyWhenItsOwnEchoComes) {
  CDataSrvServoNew* srv = Service(true);
  ASSERT_NE(srv, nullptr);
  // The drive takes writes of H06-03 and refuses those of T1F-02.
  servo->RefuseWritesTo(servotest::kNarrowAddress, drivesim::kServoErrorParameter);
  CFunCode* refused = narrow.get();
  FaultOn(kReadMs);

  for (int round = 0; round < kRounds; ++round) {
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

}  // namespace
