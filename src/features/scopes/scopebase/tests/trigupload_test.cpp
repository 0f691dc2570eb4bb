// The trigger-upload engine against a scripted drive: the order and values
// of the application-code writes and reads, the upload thread's header wait,
// progress, bounded re-reads and endings, and the decoding of the uploaded
// words.
#include "scopebase/trigupload.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "eventwait.h"
#include "paramcatalog/funcode.h"
#include "scopebase/scopesupport.h"
#include "winui/messagerecorder.h"

namespace {

// Upper limit that WaitFor hands to WaitUntil, in milliseconds, so a thread that never posts its
// ending fails a test instead of hanging it.
constexpr int kWaitMs = 10000;

// A drive whose application codes sit at 0x100 + id, and whose recorded
// buffer answers from a script.
class FakeDrive : public IOscAddressing {
 public:
  // The id is recorded before the failure check, so a refused read still shows up in reads. A
  // register no one has set reads as 0, because operator[] creates it; a test that needs a
  // non-zero code has to store it first.
  int ReadCode(CFunCode* code, unsigned) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reads.push_back(static_cast<int>(code->regAddr - 0x100));
    if (failRead.count(static_cast<int>(code->regAddr - 0x100))) return -2;
    code->SetCurValue(static_cast<unsigned>(values[static_cast<int>(code->regAddr)]));
    return 0;
  }
  // An attempt is logged before it can fail, so after a refused write the last entry of writes is
  // the refused code itself. The log holds the full value and the register only what fits its
  // width.
  int WriteCode(CFunCode* code, unsigned) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const int id = static_cast<int>(code->regAddr - 0x100);
    writes.push_back({id, static_cast<int>(code->GetAmendValue())});
    if (failWrite.count(id)) return -3;
    // A 16-bit register keeps the low 16 bits of what was written.
    const unsigned written = code->GetAmendValue();
    // For example -200 written to a 16-bit code is stored as 65336 (65536 - 200).
    values[static_cast<int>(code->regAddr)] = static_cast<int>(code->width == 16 ? written & 0xFFFFu : written);
    return 0;
  }
  // Frame 0 is the header and frames count from 1 after it. The result is a byte count when
  // positive and an error when negative. The order of the checks matters: a pending checksum
  // failure answers before failFrame does.
  int ReadFrame(BYTE* buffer, unsigned short frame, unsigned) override {
    std::lock_guard<std::mutex> lock(mutex_);
    framesAsked.push_back(frame);
    if (frame == 0) {
      // The scripted answers are used up first, one per request, and leave the buffer untouched.
      // Only once they are gone does the header carry the word count.
      if (!header.empty()) {
        const int r = header.front();
        header.pop_front();
        return r;
      }
      // The word count goes out as four bytes, highest first: 2500 = 0x09C4 becomes 0, 0, 0x09,
      // 0xC4. The bytes are filled whatever headerResult is, so a header answering -11 can still
      // carry a length.
      for (int i = 0; i < 4; ++i) buffer[i] = static_cast<BYTE>(words >> (24 - 8 * i));
      return headerResult;
    }
    // Each failed check uses up one count: a frame set to 2 answers -6 twice and is delivered on
    // the third request. A frame not in the map starts at 0 and is never refused here.
    auto& checks = checksum[frame];
    if (checks > 0) {
      --checks;
      return -6;
    }
    if (frame == failFrame) return failResult;
    if (frame > static_cast<int>(frames.size())) return 0;
    const std::vector<BYTE>& f = frames[static_cast<std::size_t>(frame - 1)];
    std::copy(f.begin(), f.end(), buffer);
    return static_cast<int>(f.size());
  }

  // Taken by the three overrides. The tests touch the fields below without it, so they do so only
  // before Start or after Stop.
  std::mutex mutex_;
  // Keyed by register address (0x100 + id), unlike reads, writes, failRead and failWrite, which
  // hold the plain id.
  std::map<int, int> values;
  std::vector<int> reads;
  std::vector<std::pair<int, int>> writes;
  std::set<int> failRead;
  std::set<int> failWrite;
  std::deque<int> header;  // answers before the header (e.g. -10)
  // What the header request returns once the scripted answers are used up; 4 is the length of the
  // word count.
  int headerResult = 4;
  int words = 0;
  // Frame 1 is element 0; a request past the last element returns 0.
  std::vector<std::vector<BYTE>> frames;
  std::map<int, int> checksum;  // frame -> failed checks before it is read
  // -1 matches no frame, since the frame number is unsigned.
  int failFrame = -1;
  int failResult = -2;
  // Holds every request, re-reads included, so counting a frame's number gives how often it was
  // asked for.
  std::vector<int> framesAsked;
};

// Ids run from 1 to 16 while the names run one behind: id 1 is "FA-00" at 0x101 and id 16 is
// "FA-15" at 0x110.
std::vector<tagOscAppConfig> AppCodes() {
  std::vector<tagOscAppConfig> codes;
  for (int id = 1; id <= 16; ++id) codes.push_back({id, QString::asprintf("FA-%02d", id - 1), "", 0x100 + id});
  return codes;
}

bool WaitFor(const std::function<bool()>& done) { return zelktest::WaitUntil(done, kWaitMs); }

class TrigUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    codes = AppCodes();
    UPLOAD_TIMINGS t;
    // The poll and retry gaps are cut to 1 ms so that the scripted waits pass quickly.
    t.notReadyPollMs = 1;
    t.stopRetryGapMs = 1;
    upload = std::make_unique<CTrigUpload>(HWND(&window), t);
    upload->SetAppCodes(&codes);
  }
  // The messages the upload thread posted to the window, once it ended.
  std::vector<tagRecordedMsg> Run() {
    // The drive is a member of the fixture, so the shared pointer gets a deleter that does
    // nothing; the default one would delete an object that was never allocated by new.
    upload->Start(std::shared_ptr<IOscAddressing>(&drive, [](IOscAddressing*) {}));
    // Either ending message satisfies the wait, even one left from an earlier run. A test that
    // calls Run twice must clear the recorder in between, or the second wait returns at once and
    // Stop cuts the upload short.
    EXPECT_TRUE(WaitFor([&] {
      for (const tagRecordedMsg& m : recorder.To(&window)) {
        if (m.msg == WM_OSC_FINISHED || m.msg == WM_OSC_PROGRESS) return true;
      }
      return false;
    }));
    upload->Stop();
    return recorder.To(&window);
  }

  QWidget window;
  CMessageRecorder recorder;
  FakeDrive drive;
  std::vector<tagOscAppConfig> codes;
  // Declared last and so destroyed first, while the window, the drive and the codes it was given
  // still exist.
  std::unique_ptr<CTrigUpload> upload;
};

// Counts up from first and wraps after 255, so blocks with different first values differ in their
// content.
std::vector<BYTE> Bytes(int n, int first) {
  std::vector<BYTE> b(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = static_cast<BYTE>(first + i);
  return b;
}

}  // namespace

TEST_F(TrigUpload, ACaptureIsWrittenInItsOrderAndStartsLast) {
  CAPTURE_CONFIG c;
  c.channelIds[0] = 11;
  c.channelIds[1] = 12;
  c.coef = 4;
  c.trig[TRIG_SETTINGS::OBJECT_A] = 1;
  c.trig[TRIG_SETTINGS::CONDITION_A] = 2;
  c.trig[TRIG_SETTINGS::LEVEL_A] = 30;
  c.trig[TRIG_SETTINGS::COMBINATION] = 2;
  c.trig[TRIG_SETTINGS::TIME_BASE] = 1;
  int failing = 0;
  ASSERT_EQ(upload->WriteTriggerConfig(drive, c, &failing), 1);
  // The two channels left unset go out as 10. Codes 14 and 15 are not written at all, and code 1,
  // which starts the capture, comes after every setting.
  const std::vector<std::pair<int, int>> want = {{2, 11}, {3, 12}, {4, 10}, {5, 10}, {6, 4},  {7, 1},  {8, 2},
                                                 {9, 30}, {10, 0}, {11, 0}, {12, 0}, {13, 2}, {16, 1}, {1, 1}};
  EXPECT_EQ(drive.writes, want);

  // A failure stops there; codes 6 and 7 report as 7.
  for (const auto& [code, reported] : std::vector<std::pair<int, int>>{{3, 3}, {6, 7}, {7, 7}, {12, 12}, {16, 16}}) {
    drive.writes.clear();
    drive.failWrite = {code};
    ASSERT_EQ(upload->WriteTriggerConfig(drive, c, &failing), 0) << code;
    EXPECT_EQ(failing, reported) << code;
    // The fake logs the refused attempt too, so the refused code being last shows that nothing was
    // written after it, the start code included.
    EXPECT_EQ(drive.writes.back().first, code);
  }
}

TEST_F(TrigUpload, TheSettingsReadBackInTheirOrderAndAZeroCarrierFails) {
  // Each code holds 100 + its id, so a value read back names the code it came from: 105 in the
  // fourth channel means code 5.
  for (int id = 2; id <= 16; ++id) drive.values[0x100 + id] = 100 + id;
  CAPTURE_CONFIG c;
  int failing = 0;
  ASSERT_EQ(upload->ReadTriggerConfig(drive, 3, c, &failing), 1);
  // Code 16 is read before code 15, so the fault code comes last.
  EXPECT_EQ(drive.reads, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 15}));
  EXPECT_EQ(c.channelIds[3], 105);
  EXPECT_EQ(c.coef, 106);
  EXPECT_EQ(c.trig[TRIG_SETTINGS::OBJECT_A], 107);
  EXPECT_EQ(c.trig[TRIG_SETTINGS::CARRIER_HZ], 114);
  EXPECT_EQ(c.trig[TRIG_SETTINGS::FAULT_CODE], 115);
  EXPECT_EQ(c.trig[TRIG_SETTINGS::TIME_BASE], 116);

  // After an own capture only the carrier and the fault code.
  drive.reads.clear();
  ASSERT_EQ(upload->ReadTriggerConfig(drive, 2, c, &failing), 1);
  EXPECT_EQ(drive.reads, (std::vector<int>{14, 15}));
  drive.values[0x100 + 14] = 0;
  EXPECT_EQ(upload->ReadTriggerConfig(drive, 2, c, &failing), 0);
  EXPECT_EQ(failing, 14);
  // The carrier gets a valid value again, so that the refused read of code 6 is the only possible
  // failure below.
  drive.values[0x100 + 14] = 8000;
  drive.failRead = {6};
  EXPECT_EQ(upload->ReadTriggerConfig(drive, 3, c, &failing), 0);
  EXPECT_EQ(failing, 7) << "a failure to read code 6 is reported as code 7";
}

TEST_F(TrigUpload, TheStopCodeIsTriedThreeTimes) {
  drive.failWrite = {1};
  EXPECT_EQ(upload->StopTrigger(drive), 0);
  // Refused writes are logged as well, so the size is the number of attempts.
  EXPECT_EQ(drive.writes.size(), 3u);
  drive.failWrite.clear();
  drive.writes.clear();
  EXPECT_EQ(upload->StopTrigger(drive), 1);
  // The first success ends the tries: one write of 0 to code 1.
  EXPECT_EQ(drive.writes, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(TrigUpload, TheTriggerLevelTakesTheFormatOfItsVariable) {
  upload->SetLevelFormat([](int id, LEVEL_FORMAT& f) {
    if (id != 14) return false;
    f = {1, 0, -1000, 1000};
    return true;
  });
  // The last argument is the trigger object whose format applies. Object 14 is signed without
  // decimals, so -200 keeps its digits and becomes 65536 - 200 = 65336.
  ASSERT_EQ(upload->WriteOscCode(drive, 9, -200, 14), 1);
  EXPECT_EQ(drive.writes.back(), (std::pair<int, int>{9, 65336})) << "a negative level as its 16-bit word";
  ASSERT_EQ(upload->WriteOscCode(drive, 9, 250, 1), 1);
  EXPECT_EQ(drive.writes.back(), (std::pair<int, int>{9, 250})) << "the plain format for a fault trigger";
}

// The N-device oscilloscope writes both levels in the format of their own
// trigger object (the typed level times ten to the power of its decimals, as
// a 16-bit word) and reads both back with that object's sign; the family
// oscilloscopes format level A only and read both unsigned.
TEST_F(TrigUpload, BothLevelsTakeTheFormatOfTheirOwnObject) {
  // Object 14: signed, one decimal; object 15: unsigned, two decimals; object 16 unknown.
  const std::map<int, LEVEL_FORMAT> formats = {{14, {1, 1, -3000, 3000}}, {15, {0, 2, 0, 60000}}};
  upload->SetLevelFormat([&formats](int id, LEVEL_FORMAT& f) {
    const auto it = formats.find(id);
    if (it == formats.end()) return false;
    f = it->second;
    return true;
  });
  // The word the drive must hold for a typed level of an object.
  const auto word = [&formats](int object, int level, bool formatted) {
    long long v = level;
    const auto it = formats.find(object);
    if (formatted && object >= 10 && it != formats.end()) {
      for (int d = 0; d < it->second.decimals; ++d) v *= 10;
    }
    return static_cast<int>(v & 0xFFFF);
  };
  struct Case {
    int objectA, levelA, objectB, levelB;
  };
  // The pairs cover one object on both sides, two formats in either order, a plain object beside a
  // formatted one, and an object whose format is not known.
  const Case cases[] = {{14, -25, 14, 30}, {14, 12, 15, 250}, {15, 3, 14, -7}, {1, 250, 14, -100}, {16, 40, 16, -40}};
  for (bool both : {true, false}) {
    upload->SetBothLevelsFormatted(both);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (both ? "both levels, " : "level A only, ") << c.objectA << "/" << c.levelA
                                      << " " << c.objectB << "/" << c.levelB);
      CAPTURE_CONFIG config;
      config.trig[TRIG_SETTINGS::OBJECT_A] = c.objectA;
      config.trig[TRIG_SETTINGS::LEVEL_A] = c.levelA;
      config.trig[TRIG_SETTINGS::OBJECT_B] = c.objectB;
      config.trig[TRIG_SETTINGS::LEVEL_B] = c.levelB;
      int failing = 0;
      ASSERT_EQ(upload->WriteTriggerConfig(drive, config, &failing), 1);
      EXPECT_EQ(drive.values[0x100 + 9], word(c.objectA, c.levelA, true));
      // Level B is scaled only in the first mode: 250 for object 15 is held as 25000 there and as
      // 250 in the other.
      EXPECT_EQ(drive.values[0x100 + 12], word(c.objectB, c.levelB, both));

      // Read back: a signed object's word comes back negative.
      CAPTURE_CONFIG back;
      // Writing the settings leaves code 14 alone, and a carrier of 0 would make the read fail.
      drive.values[0x100 + 14] = 8000;
      ASSERT_EQ(upload->ReadTriggerConfig(drive, 3, back, &failing), 1);
      // Only the sign is restored, not the decimals: a level typed as -25 for object 14 reads back
      // as -250 when both levels are formatted, and as 65286 otherwise.
      const auto value = [&formats, both](int object, int w) {
        const auto it = formats.find(object);
        const bool isSigned = both && object >= 10 && it != formats.end() && it->second.signedFlag;
        return isSigned ? static_cast<int>(static_cast<std::int16_t>(w)) : w;
      };
      EXPECT_EQ(back.trig[TRIG_SETTINGS::LEVEL_A], value(c.objectA, drive.values[0x100 + 9]));
      EXPECT_EQ(back.trig[TRIG_SETTINGS::LEVEL_B], value(c.objectB, drive.values[0x100 + 12]));
    }
  }
}

TEST_F(TrigUpload, AnUploadWaitsForTheRecordingAndReportsItsProgress) {
  drive.header = {-10, -10, -10};
  drive.words = 2500;
  // Five frames of 1000 bytes are 500 words each, which makes up the 2500 words announced and
  // gives the steps of 500 in the progress.
  for (int f = 0; f < 5; ++f) drive.frames.push_back(Bytes(1000, f));
  const std::vector<tagRecordedMsg> msgs = Run();
  std::vector<std::pair<WPARAM, LPARAM>> progress;
  // A start value no assertion expects, so a missing ending message cannot pass for a result.
  LPARAM finished = -99;
  for (const tagRecordedMsg& m : msgs) {
    if (m.msg == WM_OSC_UPLOAD_PROGRESS) progress.push_back({m.wParam, m.lParam});
    if (m.msg == WM_OSC_FINISHED) finished = m.lParam;
  }
  const std::vector<std::pair<WPARAM, LPARAM>> want = {{1, 0}, {0, 500}, {0, 1000}, {0, 1500}, {0, 2000}, {0, 2500}};
  EXPECT_EQ(progress, want);
  EXPECT_EQ(finished, 2500);
  EXPECT_EQ(upload->ExpectedWords(), 2500);
  EXPECT_EQ(upload->Bytes(), 5000u);
  // Two channels take 4 bytes a row: 5000 / 4 = 1250.
  EXPECT_EQ(CTrigUpload::Rows(upload->Bytes(), 2), 1250u);
  // The progress view's texts.
  std::vector<int> percents;
  // Starts at 1 to leave out the opening message {1, 0}, which carries no count. The first step is
  // then 500 of 2500, or 20.
  for (std::size_t i = 1; i < progress.size(); ++i) percents.push_back(UploadPercent(progress[i].second, 2500));
  EXPECT_EQ(percents, (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_EQ(UploadPercent(2475, 2500), 100) << "99% shows as done";
  // 2474 of 2500 is 98.96%, which is cut to 98 and so stays below the 99 that shows as done.
  EXPECT_EQ(UploadPercent(2474, 2500), 98);
}

TEST_F(TrigUpload, HowAnUploadEnds) {
  struct Case {
    const char* what;
    std::deque<int> header;
    int headerResult;
    int words;
    int failFrame;
    int failResult;
    UINT msg;
    LPARAM lParam;
    bool progressShown;
  };
  // The same result ends differently by where it occurs: -2 on the header is posted as
  // WM_OSC_PROGRESS with -2, but on a data frame as WM_OSC_FINISHED with -1.
  const Case cases[] = {
      {"nothing recorded", {}, 4, 0, -1, 0, WM_OSC_FINISHED, 0, false},
      {"header -11 with no words", {}, -11, 0, -1, 0, WM_OSC_FINISHED, 0, false},
      {"header -11 with words: no progress", {}, -11, 600, -1, 0, WM_OSC_FINISHED, 600, false},
      {"header not answered", {-2}, 4, 600, -1, 0, WM_OSC_PROGRESS, -2, false},
      {"header error reply", {-5}, 4, 600, -1, 0, WM_OSC_PROGRESS, -5, false},
      {"a data frame not answered", {}, 4, 600, 1, -2, WM_OSC_FINISHED, -1, true},
  };
  for (const Case& c : cases) {
    // Without this the ending of the case before would satisfy the wait in Run.
    recorder.Clear();
    drive.header = c.header;
    drive.headerResult = c.headerResult;
    drive.words = c.words;
    // Two frames of 600 bytes hold the 600 words the longer cases announce.
    drive.frames = {Bytes(600, 0), Bytes(600, 1)};
    drive.failFrame = c.failFrame;
    drive.failResult = c.failResult;
    const std::vector<tagRecordedMsg> msgs = Run();
    bool shown = false;
    for (const tagRecordedMsg& m : msgs) shown = shown || (m.msg == WM_OSC_UPLOAD_PROGRESS && m.wParam == 1);
    ASSERT_FALSE(msgs.empty()) << c.what;
    EXPECT_EQ(msgs.back().msg, c.msg) << c.what;
    EXPECT_EQ(msgs.back().lParam, c.lParam) << c.what;
    EXPECT_EQ(shown, c.progressShown) << c.what;
  }
}

TEST_F(TrigUpload, AFrameFailingItsCheckIsReadAgainABoundedNumberOfTimes) {
  drive.words = 600;
  drive.frames = {Bytes(600, 0), Bytes(600, 1)};
  drive.checksum[2] = 2;  // two failed checks, then the frame
  std::vector<tagRecordedMsg> msgs = Run();
  EXPECT_EQ(msgs.back().msg, WM_OSC_FINISHED);
  EXPECT_EQ(msgs.back().lParam, 600);
  EXPECT_EQ(upload->ChecksumRereads(), 2);
  EXPECT_EQ(upload->Bytes(), 1200u) << "the frame counts once";
  EXPECT_EQ(std::count(drive.framesAsked.begin(), drive.framesAsked.end(), 2), 3);

  // A frame that keeps failing ends the upload as a failed frame.
  recorder.Clear();
  drive.framesAsked.clear();
  // Far more failures than there are retries, so the frame is never delivered. It is asked for
  // once plus checksumRetries times, and the upload ends with the check's own -6, not with the -1
  // of an unanswered frame.
  drive.checksum[2] = 100;
  msgs = Run();
  EXPECT_EQ(msgs.back().msg, WM_OSC_PROGRESS);
  EXPECT_EQ(msgs.back().lParam, -6);
  EXPECT_EQ(std::count(drive.framesAsked.begin(), drive.framesAsked.end(), 2), 1 + upload->Timings().checksumRetries);
}

TEST_F(TrigUpload, StoppingEndsAnEndlessWaitWithoutAMessage) {
  // Enough "not ready" answers that the script cannot run out and let the upload end by itself
  // before Stop.
  for (int i = 0; i < 1000000; ++i) drive.header.push_back(-10);
  upload->Start(std::shared_ptr<IOscAddressing>(&drive, [](IOscAddressing*) {}));
  // Waits for several requests, so that Stop meets a thread already in its polling loop and not
  // one still starting.
  ASSERT_TRUE(WaitFor([&] { return upload->Requests() >= 5; }));
  upload->Stop();
  EXPECT_FALSE(upload->Running());
  EXPECT_TRUE(recorder.To(&window).empty()) << "a stopped capture posts nothing";
}

TEST(TrigDecode, WordsBecomeValuesByTheirVariables) {
  // Three channels, 6002 bytes: 1000 rows, two bytes left over.
  std::vector<BYTE> bytes(6002);
  // Every word is 0xFF38, which is -200 as a signed value and 65336 as an unsigned one.
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    bytes[i] = 0xFF;
    bytes[i + 1] = 0x38;
  }
  ASSERT_EQ(CTrigUpload::Rows(bytes.size(), 3), 1000u);
  std::vector<float> a(1000), b(1000), c(1000);
  // A slot holds the sign flag, the number of decimals and the output column. The third channel's
  // two decimals turn -200 into -2.
  const DECODE_SLOT three[3] = {{true, 0, a.data()}, {false, 0, b.data()}, {true, 2, c.data()}};
  CTrigUpload::DecodeRows(bytes.data(), 3, 0, 1000, three);
  EXPECT_EQ(a[999], -200.0f);
  EXPECT_EQ(b[0], 65336.0f);
  EXPECT_FLOAT_EQ(c[500], -2.0f);
  std::vector<float> d(1);
  const DECODE_SLOT unsignedTwo[1] = {{false, 2, d.data()}};
  CTrigUpload::DecodeRows(bytes.data(), 1, 0, 1, unsignedTwo);
  EXPECT_FLOAT_EQ(d[0], 653.36f);
  // Row-interleaved words, big-endian: row 1 of channel 2.
  const BYTE rows[8] = {0, 1, 0, 2, 0, 3, 0x01, 0x04};
  std::vector<float> x(1), y(1);
  const DECODE_SLOT two[2] = {{false, 0, x.data()}, {false, 0, y.data()}};
  CTrigUpload::DecodeRows(rows, 2, 1, 1, two);
  EXPECT_EQ(x[0], 3.0f);
  EXPECT_EQ(y[0], 260.0f);
}

TEST(TrigDecode, TheFaultTriggerSits101RowsBeforeTheEnd) {
  // 3000 - 101 = 2899. With 101 rows or fewer the index stays at 0 and does not go negative.
  EXPECT_EQ(FaultTriggerIndex(3000), 2899);
  EXPECT_EQ(FaultTriggerIndex(101), 0);
  EXPECT_EQ(FaultTriggerIndex(102), 1);
  EXPECT_EQ(FaultTriggerIndex(0), 0);
}

TEST(TrigDecode, EveryReadResultHasItsText) {
  EXPECT_EQ(uploadresult::Text(120), QString::fromUtf8("Read; the frame's data length is returned."));
  EXPECT_EQ(uploadresult::Text(0), QString::fromUtf8("Read completely; every buffer was read."));
  EXPECT_EQ(uploadresult::Text(-6), QString::fromUtf8("The data frame's checksum is wrong."));
  EXPECT_EQ(uploadresult::Text(-10), QString::fromUtf8("The drive answered with an error: the data is not ready."));
  EXPECT_EQ(uploadresult::Text(-11), QString::fromUtf8("The drive does not support this (length unknown)."));
  // A code without a text of its own falls back to the general one.
  EXPECT_EQ(uploadresult::Text(-99), QString::fromUtf8("Unknown error."));
}
