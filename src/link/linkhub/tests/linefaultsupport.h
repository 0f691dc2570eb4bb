// What the line-fault suites share: the faults of an RS-485 line that the
// simulated servo drive plays, and a servo service whose test codes hold
// different values, so that a reply taken for the wrong request shows.
#pragma once

#include <memory>
#include <string>

#include "drivesim/servodrive.h"
#include "servotestsupport.h"

namespace linefaults {

using servotest::Code;

constexpr int kDevice = 6201;
// The tests' read time-out: the group's fall-back single reads' (a reply at
// 115200 baud takes a few milliseconds), so that a late reply comes after
// the time-out of every read of a test.
constexpr unsigned kReadMs = CDataSrvBase::kFallbackReadMs;
// The guard time of the tests after a time-out or a refused reply (the
// product's): what the line brings within it is drained. A late reply
// comes well within it, so that a loaded machine's stalls of the drive or
// the service (over 60 ms under the sanitizers) do not carry it past the
// guard to the next request, where no line could tell it from that
// request's answer.
constexpr unsigned kTestReplyGuardMs = 200;
// A late reply comes this long after its request's time-out: within the
// guard time after it (with room for a loaded machine's stalls), so the
// fault is the reply that meets the next request.
constexpr int kLateAfterTimeoutMs = 60;

struct LineFault {
  const char* name;
  drivesim::SimFault fault;
  bool foreign;  // every reply comes from another station: nothing may be taken
};

inline const LineFault kLineFaults[] = {
    {"late_reply", drivesim::SimFault::LateReply, false},
    {"duplicate_reply", drivesim::SimFault::DuplicateReply, false},
    {"stray_before", drivesim::SimFault::StrayBefore, false},
    {"stray_after", drivesim::SimFault::StrayAfter, false},
    {"other_station", drivesim::SimFault::OtherStation, true},
};

inline std::string FaultName(const ::testing::TestParamInfo<LineFault>& info) { return info.param.name; }

// The distrust guard of the tests: longer than the copies' gap (the drive's
// default 40 ms) and than what a late reply comes after the drain that
// follows its time-out, with room for a loaded machine's stalls.
constexpr unsigned kTestDistrustGuardMs = 250;
static_assert(kTestDistrustGuardMs > kTestReplyGuardMs && kLateAfterTimeoutMs < static_cast<int>(kTestReplyGuardMs));

// Raw register values of the test codes, all different.
constexpr unsigned kWideValue = 0x12345678;
constexpr unsigned kNarrowValue = 1111;
constexpr unsigned kSpeedValue = 2222;

// The servo drive with the test codes holding their values.
class LineTest : public servotest::ServoTest {
 protected:
  explicit LineTest(int port) : ServoTest(port) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServoTest::SetUp());
    ASSERT_TRUE(line.Model().SetValue(servotest::kWideAddress, static_cast<qint32>(kWideValue)));
    ASSERT_TRUE(line.Model().SetValue(servotest::kNarrowAddress, kNarrowValue));
    ASSERT_TRUE(line.Model().SetValue(servotest::kSpeedAddress, kSpeedValue));
  }

  // Adds a signed one-register code to the drive's model, holding `value`.
  void AddOneRegisterCode(const char* name, WORD a, qint64 value) {
    drivesim::tagSimCode c;
    c.name = QString::fromLatin1(name);
    c.address = a;
    c.isSigned = true;
    c.minimum = -32768;
    c.maximum = 0xFFFF;
    c.value = value;
    ASSERT_TRUE(line.Model().AddCode(c)) << name;
  }

  // The drive's register value of a code, as the code holds it raw.
  unsigned Register(const CFunCode& code) {
    const unsigned mask = code.width == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    return static_cast<unsigned>(SimValue(static_cast<WORD>(code.regAddr))) & mask;
  }

  // The test codes: a 32-bit code and a 16-bit code after it, and a 16-bit code elsewhere.
  std::unique_ptr<CFunCode> wide = Code("T1F-00", servotest::kWideAddress, 32, true);
  std::unique_ptr<CFunCode> narrow = Code("T1F-02", servotest::kNarrowAddress, 16, true);
  std::unique_ptr<CFunCode> speed = Code("H06-03", servotest::kSpeedAddress, 16, true);
};

class LineFaultTest : public LineTest, public ::testing::WithParamInterface<LineFault> {
 protected:
  explicit LineFaultTest(int port) : LineTest(port) {}

  // The reply timings of the tests: the quiet time after a reply is
  // generous for a loaded machine; the guard time and the distrust guard
  // are the tests' (shorter than the product's, longer than the faults'
  // delays).
  static void UseTestTimings(CDataSrvBase* srv) {
    CDataSrvBase::tagReplyTimings t;
    t.quietMs = 30;
    t.guardMs = kTestReplyGuardMs;
    t.distrustGuardMs = kTestDistrustGuardMs;
    srv->SetReplyTimings(t);
  }

  // Turns the parameter's fault on for every request (of `function` only
  // when given); a late reply comes kLateAfterTimeoutMs after `timeoutMs`.
  void FaultOn(unsigned timeoutMs, int function = -1) {
    line.Faults().SetLateMs(static_cast<int>(timeoutMs) + kLateAfterTimeoutMs);
    line.Faults().SetOnlyFunction(function);
    line.Faults().Set(GetParam().fault, -1);
  }

  // The service under test with the test timings; its monitor paused when quiet.
  CDataSrvServoNew* Service(bool quiet) {
    CDataSrvServoNew* srv = quiet ? Quiet(kDevice) : Connected(kDevice);
    if (srv) UseTestTimings(srv);
    return srv;
  }
};

}  // namespace linefaults
