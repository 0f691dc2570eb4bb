// The recording oscilloscope of a bus station: its documented signal, the
// recording its application codes arm, the data-block frames of the
// recording and the named faults of its upload.
#include "drivesim/recordingscope.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "drivesim/busstation.h"
#include "drivesim/simfault.h"
#include "win/paths.h"

namespace {

using namespace drivesim;

// A station with the 16 application codes at 0x100 + id.
class RecordingScope : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int id = 1; id <= 16; ++id) {
      station.Model().AddCode({QString::asprintf("A%d", id), static_cast<WORD>(0x100 + id), 16, false, 0, 0xFFFF,
                               id == 14 ? 8000 : 0, true});
      scope.SetCodeAddress(id, static_cast<WORD>(0x100 + id));
    }
    scope.SetRecordDelayMs(0);
    scope.SetRows(300);
  }
  void Write(int id, int value) {
    ASSERT_EQ(station.Model().WriteRegisters(static_cast<WORD>(0x100 + id), {static_cast<WORD>(value)}), 0);
  }
  // Channels 11, 12 and an empty one, coefficient 2, trigger A on `object`.
  void Arm(int object, int condition = 0, int level = 0) {
    Write(2, 11);
    Write(3, 10);
    Write(4, 12);
    Write(5, 10);
    Write(6, 2);
    Write(7, object);
    Write(8, condition);
    Write(9, level);
    Write(1, 1);
  }
  BYTE Frame(int frame, std::vector<BYTE>& out) { return station.DataFrame(0, frame, out); }

  CBusStation station{1};
  CRecordingScope scope{station};
};

}  // namespace

TEST(OscSignal, TheTriangleOfEachVariable) {
  // Variable 0: period 100, between 0 and 1000; variable 5: period 200, between 0 and 1500.
  const std::pair<long long, int> zero[] = {{0, 0},   {25, 500},   {50, 1000}, {75, 500},
                                            {100, 0}, {-50, 1000}, {-25, 500}};
  for (const auto& [n, v] : zero) EXPECT_EQ(OscVariableSample(0, n), v) << n;
  EXPECT_EQ(OscVariableSample(5, 0), 0);
  EXPECT_EQ(OscVariableSample(5, 100), 1500);
  EXPECT_EQ(OscVariableSample(5, 150), 750);
  EXPECT_EQ(OscVariableSample(5, 33), 495) << "2 x 750 x 33 / 100, truncated";
}

TEST_F(RecordingScope, AFaultTriggerRecordsTheChannelsAroundItsTrigger) {
  std::vector<BYTE> out;
  EXPECT_EQ(Frame(0, out), kDataBlockNoSuchBlock) << "error 10 while nothing is recorded";
  Arm(CRecordingScope::kFaultObject);
  EXPECT_TRUE(scope.Armed());
  EXPECT_FALSE(scope.Triggered());
  EXPECT_EQ(Frame(0, out), kDataBlockNoSuchBlock);
  scope.Fault(0x2a1);
  ASSERT_TRUE(scope.Recorded());
  qint64 code = 0;
  ASSERT_TRUE(station.Model().GetValue(0x100 + 15, code));
  EXPECT_EQ(code, 0x2a1) << "code 15 holds the fault";
  EXPECT_EQ(scope.Channels(), (std::vector<int>{11, 12}));
  EXPECT_EQ(scope.TriggerRow(), 300 - 101);
  const std::vector<WORD> words = scope.Words();
  ASSERT_EQ(words.size(), 600u);
  // Row r is sample (r - trigger row) x coefficient of the drive's clock.
  EXPECT_EQ(words[2 * 199], OscVariableSample(11, 0));
  EXPECT_EQ(words[2 * 200 + 1], OscVariableSample(12, 2));
  EXPECT_EQ(words[0], OscVariableSample(11, -398));
  // Frame 0: the word count; then 240-byte frames, big-endian; then empty.
  ASSERT_EQ(Frame(0, out), 0);
  EXPECT_EQ(out, (std::vector<BYTE>{0, 0, 2, 0x58}));
  ASSERT_EQ(Frame(1, out), 0);
  ASSERT_EQ(out.size(), 240u);
  EXPECT_EQ((out[0] << 8) | out[1], words[0]);
  ASSERT_EQ(Frame(5, out), 0);
  EXPECT_EQ(out.size(), 1200u - 4 * 240);
  ASSERT_EQ(Frame(6, out), 0);
  EXPECT_TRUE(out.empty());
  // A stop keeps the recording readable.
  Write(1, 0);
  EXPECT_FALSE(scope.Armed());
  EXPECT_EQ(Frame(0, out), 0);
}

TEST_F(RecordingScope, AVariableTriggerFiresOnTheDrivesOwnSignal) {
  Arm(11, 0, 300);  // trigger A: variable 11 above 300
  ASSERT_TRUE(scope.Recorded());
  // Variable 11 (period 320, between 0 and 2100) first exceeds 300 at sample 23.
  EXPECT_EQ(OscVariableSample(11, 22), 288);
  EXPECT_EQ(OscVariableSample(11, 23), 301);
  EXPECT_EQ(scope.Words()[2 * 199], OscVariableSample(11, 23));
  // A level the signal never passes leaves the drive waiting.
  Arm(11, 0, 3000);
  EXPECT_TRUE(scope.Armed());
  EXPECT_FALSE(scope.Triggered());
}

// The drive's fault shows in its fault register, where the monitor reads it,
// whether or not a recording waits for it; a recording armed on the fault
// holds the same code.
TEST_F(RecordingScope, TheDrivesFaultShowsInItsFaultRegisterAndItsRecording) {
  station.Model().AddCode({"U0-11", 0x700B, 16, false, 0, 0xFFFF, 0, true});
  scope.SetFaultRegister(0x700B);
  struct Step {
    bool armed;
    int code;
  } const steps[] = {{false, 33}, {false, 0}, {true, 49}, {false, 0x2a1}};
  for (const Step& step : steps) {
    if (step.armed) Arm(CRecordingScope::kFaultObject);
    scope.Fault(step.code);
    qint64 held = -1;
    ASSERT_TRUE(station.Model().GetValue(0x700B, held));
    EXPECT_EQ(held, step.code) << "fault " << step.code;
    if (step.armed) {
      ASSERT_TRUE(scope.Recorded());
      ASSERT_TRUE(station.Model().GetValue(0x100 + 15, held));
      EXPECT_EQ(held, step.code) << "code 15";
    }
  }
}

TEST(RecordingDrive, FindsItsFaultRegisterInItsDefinition) {
  CBusStation station{1};
  CRecordingScope scope{station};
  const QString definition = win::ProgramFolder() + kTq210PlusDefinition;
  ASSERT_TRUE(scope.LoadFaultRegister(definition));
  // The monitor's fault entry of the definition (U0-11).
  QFile special(QFileInfo(definition).dir().filePath("FunCodeInf_SPECIAL.xml"));
  ASSERT_TRUE(special.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(special.readAll());
  const qsizetype at = text.indexOf("<Fault ");
  ASSERT_GE(at, 0);
  const qsizetype a = text.indexOf("address=\"0x", at) + 11;
  EXPECT_EQ(scope.FaultRegister(), text.mid(a, 4).toUInt(nullptr, 16));
  QString error;
  EXPECT_FALSE(scope.LoadFaultRegister("/no/such/folder/FunCodeInf.xml", &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(RecordingScope, TheUploadsFaultsByName) {
  std::vector<BYTE> out;
  EXPECT_FALSE(scope.SetFault("no_such_fault"));
  scope.SetFault("osc_header_busy");
  Arm(1);
  scope.Fault(1);
  EXPECT_EQ(Frame(0, out), kDataBlockBusy) << "error 11 on the header";
  scope.SetFault("none");
  scope.SetFault("osc_checksum", 2, 1);
  ASSERT_EQ(Frame(2, out), 0);
  EXPECT_EQ(station.Faults().Current(), SimFault::BadCrc) << "the reply of frame 2 fails its check";
  station.Faults().Set(SimFault::None, 0);
  scope.SetFault("none");
  scope.SetFault("osc_nothing");
  Arm(1);
  scope.Fault(1);
  ASSERT_EQ(Frame(0, out), 0);
  EXPECT_EQ(out, (std::vector<BYTE>{0, 0, 0, 0})) << "nothing recorded";
  EXPECT_EQ(scope.FrameRequests(0), 1);
}
