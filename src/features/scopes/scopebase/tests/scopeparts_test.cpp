// The parts the family oscilloscopes are built from: the link's minimum
// sample interval, the settings schemas with their clamps, the channel
// slots' rules, the trigger dialog's checks, the tool strip's table and
// modes, and the stream sink's frames.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include "eventwait.h"
#include "linkhub/iobserver.h"
#include "scopebase/busstreamsink.h"
#include "scopebase/chnunitdlg.h"
#include "scopebase/famsample.h"
#include "scopebase/famtrigdlg.h"
#include "scopebase/famwave.h"
#include "scopebase/inifile.h"
#include "scopebase/oscini.h"
#include "scopebase/scopesupport.h"
#include "scopebase/streamsink.h"
#include "scopebase/toolstrip.h"
#include "scopebase/tq210wnd.h"
#include "scopebase/trigupload.h"
#include "waveview/waveviewapi.h"
#include "win/profile.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"

namespace {

// Takes its limit in milliseconds. The default allows ten seconds, and the full-store test raises
// it to thirty for its 602 records. The result is a plain bool, so a caller has to assert it or a
// timeout passes unnoticed.
bool WaitFor(const std::function<bool()>& done, int limitMs = 10000) { return zelktest::WaitUntil(done, limitMs); }

}  // namespace

// The table agrees with the frame times above it: each entry is the frame time times the channel
// count, divided by 30 and rounded up. For 19200 baud and three channels, 73 x 3 = 219 and 219 /
// 30 = 7.3, so 8. A rate outside the three listed ones, here 9600, has a frame time of 0.
TEST(LinkLimits, TheShortestIntervalOfEachRateAndChannelCount) {
  EXPECT_EQ(GetFrameTimeByBaud(19200), 73);
  EXPECT_EQ(GetFrameTimeByBaud(57600), 27);
  EXPECT_EQ(GetFrameTimeByBaud(115200), 15);
  EXPECT_EQ(GetFrameTimeByBaud(9600), 0);
  const int want[4][3] = {{3, 1, 1}, {5, 2, 1}, {8, 3, 2}, {10, 4, 2}};
  const int bauds[3] = {19200, 57600, 115200};
  // Channel counts start at 1 and the table's rows at 0, hence the ch - 1 in the lookup.
  for (int ch = 1; ch <= 4; ++ch) {
    for (int b = 0; b < 3; ++b) EXPECT_EQ(CalcMinInterval(bauds[b], ch), want[ch - 1][b]) << ch << " x " << bauds[b];
  }
}

TEST(SampleValues, SignAndDecimals) {
  EXPECT_EQ(famsample::Value(65535, true, 0), -1.0f);
  EXPECT_EQ(famsample::Value(65535, false, 0), 65535.0f);
  // 0xFF38 is 65336 unsigned and 65336 - 65536 = -200 signed, so two decimals give 653.36 or -2.00
  // from the same word.
  EXPECT_FLOAT_EQ(famsample::Value(0xFF38, true, 2), -2.0f);
  EXPECT_FLOAT_EQ(famsample::Value(0xFF38, false, 2), 653.36f);
  EXPECT_FLOAT_EQ(famsample::Value(1234, false, 3), 1.234f);
}

// Every oscilloscope turns a word into the same value: the word (signed or
// not) divided by ten to the power of the decimals, 1 to 4; other decimals
// leave it. The triggered upload's decoding and the bus sink agree.
TEST(SampleValues, OneDivisorForEveryScope) {
  struct Case {
    std::int32_t raw;
    bool isSigned;
    int decimals;
  };
  // 0xCFC7 is 53191 unsigned and -12345 signed, so with four decimals it must read 5.3191 or
  // -1.2345. The decimals 0, 5 and -1 lie outside the scaled range: 0x8000 signed with -1 stays
  // -32768.
  const Case cases[] = {{12345, false, 4}, {0xCFC7, true, 4}, {0xCFC7, false, 4}, {7, false, 4},
                        {65535, true, 4},  {12345, false, 3}, {12345, true, 1},   {12345, false, 0},
                        {12345, false, 5}, {0x8000, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw << (c.isSigned ? " signed, " : " unsigned, ") << c.decimals);
    // The expected value is worked out here on its own, so that an error common to the three
    // implementations still shows. The signed case keeps the low 16 bits and reads them as two's
    // complement.
    const double word = c.isSigned ? static_cast<double>(static_cast<std::int16_t>(c.raw & 0xFFFF)) : c.raw;
    double want = word;
    if (c.decimals >= 1 && c.decimals <= 4) {
      for (int d = 0; d < c.decimals; ++d) want /= 10.0;
    }
    EXPECT_FLOAT_EQ(famsample::Value(c.raw, c.isSigned, c.decimals), static_cast<float>(want));
    EXPECT_FLOAT_EQ(ScaleBusSample(c.raw, c.isSigned, c.decimals), static_cast<float>(want));
    // The upload's words arrive with the high byte first: 12345 is 0x3039 and becomes 0x30, 0x39.
    const BYTE bytes[2] = {static_cast<BYTE>((c.raw >> 8) & 0xFF), static_cast<BYTE>(c.raw & 0xFF)};
    float decoded = 0.0f;
    // DecodeRows returns its result through the pointer in the slot, so decoded has to outlive the
    // call.
    const DECODE_SLOT slot[1] = {{c.isSigned, c.decimals, &decoded}};
    CTrigUpload::DecodeRows(bytes, 1, 0, 1, slot);
    EXPECT_FLOAT_EQ(decoded, static_cast<float>(want));
  }
}

// One settings file is read with two schemas, which shows that the clamping belongs to the schema
// and not to the file. Sections count channels from 01 and the result arrays from 0, so CHANNEL_01
// is checked at index 0.
TEST(SettingsSchemas, EachOscilloscopeClampsByItsRules) {
  QTemporaryDir dir;
  const QString file = oscini::FilePath(dir.path());
  WritePrivateProfileString("CHANNEL_01", "CHN_SEL", "99", file);
  WritePrivateProfileString("CHANNEL_02", "CHN_SEL", "-3", file);
  WritePrivateProfileString("CHANNEL_01", "MAX_VALUE", "5", file);
  // 5 - 4.95 = 0.05 is narrower than the smallest accepted span. Both limits are then replaced
  // together, although each would be valid alone.
  WritePrivateProfileString("CHANNEL_01", "MIN_VALUE", "4.95", file);
  WritePrivateProfileString("CHANNEL_02", "MAX_VALUE", "40", file);
  WritePrivateProfileString("CHANNEL_02", "MIN_VALUE", "-20", file);
  WritePrivateProfileString("CHANNEL_03", "MAX_VALUE", "2000000", file);
  WritePrivateProfileString("CHANNEL_03", "COLOR", "0x123456", file);
  WritePrivateProfileString("PARAM_SET", "CONT_SAMP_COEF", "0", file);
  WritePrivateProfileString("PARAM_SET", "SING_SAMP_COEF", "101", file);
  WritePrivateProfileString("PARAM_SET", "SAMP_COEF", "101", file);
  WritePrivateProfileString("PARAM_SET", "SAMP_NUMB_ID", "11", file);

  // The TQ210 schema reads two coefficients under separate keys, so it does not look at SAMP_COEF,
  // which is in the file for the second schema.
  OSC_INI_SCHEMA tq210;
  tq210.coefKeys[0] = "CONT_SAMP_COEF";
  tq210.coefKeys[1] = "SING_SAMP_COEF";
  tq210.coefDefault = 1;
  tq210.channelRule = OSC_INI_SCHEMA::CLAMP_TO_LAST;
  tq210.readColour = false;
  OSC_INI_VALUES v = oscini::Read(dir.path(), tq210, 12, 10);
  EXPECT_EQ(v.chnSel[0], 11) << "99 in a list of 12 is its last entry";
  // A negative selection also ends at the last entry, not at the first: -3 in a list of 12 gives
  // 11.
  EXPECT_EQ(v.chnSel[1], 11);
  EXPECT_EQ(v.chnSel[2], 1);
  EXPECT_EQ(v.maxValue[0], 1000.f) << "a span below 0.099975 falls back";
  EXPECT_EQ(v.minValue[0], -1000.f);
  EXPECT_EQ(v.maxValue[1], 40.f);
  EXPECT_EQ(v.minValue[1], -20.f);
  EXPECT_EQ(v.maxValue[2], 1000.f) << "beyond a million falls back";
  EXPECT_EQ(v.colour[2], oscini::kDefaultColours[2]) << "the TQ210 does not read its colours";
  EXPECT_EQ(v.coef[0], 1);
  EXPECT_EQ(v.coef[1], 1);
  // The stored 11 is out of range and reads as 6, not as the 10 passed in the call. The last
  // argument serves a missing key, as the read of the empty folder below shows.
  EXPECT_EQ(v.spanId, 6);

  OSC_INI_SCHEMA tq170;
  // The default schema leaves the selection unclamped and reads colours, so the same file now
  // gives 99 and the stored colour.
  v = oscini::Read(dir.path(), tq170, 12, 6);
  EXPECT_EQ(v.chnSel[0], 99) << "the TQ170 panel decides";
  EXPECT_EQ(v.colour[2], 0x123456u);
  EXPECT_EQ(v.coef[0], 3) << "101 reads as the TQ170's default";

  // Defaults of a file without keys: the RZ250 span, the TQ210 coefficients.
  QTemporaryDir empty;
  v = oscini::Read(empty.path(), tq210, 12, 10);
  EXPECT_EQ(v.spanId, 10);
  EXPECT_EQ(v.coef[1], 1);
  EXPECT_FALSE(QFile::exists(oscini::FilePath(empty.path()))) << "a read writes nothing";

  // A typed 250 is saved as it is and reads back as the default. The whole
  // set replaces the file once (one rename into the folder), so a kill
  // mid-save leaves the old settings or the new, never a mix.
  v.coef[0] = 250;
  // The watch has to be in place before the write, since inotify reports nothing that happened
  // earlier. Non-blocking mode lets the read loop below end once the queue is empty instead of
  // waiting for another event.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // A rename into the folder arrives as IN_MOVED_TO. IN_CREATE events are delivered as well, but
  // the loop does not count them.
  ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(empty.path()).constData(), IN_MOVED_TO | IN_CREATE), 0);
  oscini::Write(empty.path(), tq210, v);
  int renames = 0;
  // The buffer is read through inotify_event pointers, so it needs that type's alignment.
  alignas(inotify_event) char events[64 * 1024];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      // Events for other names, such as a temporary file, must not count; a len of 0 means that
      // the event carries no name.
      if ((e->mask & IN_MOVED_TO) && e->len && QString::fromLocal8Bit(e->name) == oscini::kFileName) ++renames;
      // Events vary in length: the fixed header is followed by len bytes of padded name, so the
      // step has to include both.
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(watch);
  EXPECT_EQ(renames, 1) << "the settings are written as one set";
  EXPECT_EQ(GetPrivateProfileString("PARAM_SET", "CONT_SAMP_COEF", "", oscini::FilePath(empty.path())), "250");
  // The file keeps the 250, as the line above shows, and the range check acts when the value is
  // read.
  EXPECT_EQ(oscini::Read(empty.path(), tq210, 12, 6).coef[0], 1);
}

// The bus oscilloscopes' reads: a channel section and PARAM_SET's
// coefficient and span, each value missing, in range and out of range.
TEST(SettingsSchemas, BusOscilloscopeSectionsClamp) {
  QTemporaryDir dir;
  const QString file = oscini::FilePath(dir.path());
  struct Case {
    const char* sel;  // nullptr: missing
    const char* max;
    const char* min;
    int expectedSel;
    float expectedMax;
    float expectedMin;
  };
  // The list passed below has 5 entries, so 0 to 4 are valid: 5 and -1 both become 4, while a
  // missing key gives 0. The limits fall back as a pair when the span is too narrow (5 to 4.95),
  // when one is beyond a million, or when they are reversed (1 and 2).
  const Case cases[] = {
      {nullptr, nullptr, nullptr, 0, 1000.f, -1000.f},
      {"3", "40", "-20", 3, 40.f, -20.f},
      {"5", "5", "4.95", 4, 1000.f, -1000.f},
      {"-1", "2000000", "0", 4, 1000.f, -1000.f},
      {"4", "1", "2", 4, 1000.f, -1000.f},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const QString section = QString::asprintf("Dev1_CH%d", static_cast<int>(i) + 1);
    // A nullptr leaves the key out of the file altogether, which tests a missing key rather than
    // an empty value.
    if (cases[i].sel) WritePrivateProfileString(section, "CHN_SEL", cases[i].sel, file);
    if (cases[i].max) WritePrivateProfileString(section, "MAX_VALUE", cases[i].max, file);
    if (cases[i].min) WritePrivateProfileString(section, "MIN_VALUE", cases[i].min, file);
  }
  WritePrivateProfileString("PARAM_SET", "SAMP_COEF", "101", file);
  WritePrivateProfileString("PARAM_SET", "SING_SAMP_COEF", "100", file);
  WritePrivateProfileString("PARAM_SET", "SAMP_NUMB_ID", "-1", file);
  CIniFile ini;
  ini.SetFileName(file);
  // The snapshot is taken after the last write, so that every read below works on the complete
  // file.
  ini.TakeSnapshot();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // No case expects -7, nor 0 for a limit, so a value that the reader leaves unset fails the
    // comparison.
    int sel = -7;
    float maxValue = 0.f;
    float minValue = 0.f;
    oscini::ReadChannelSection(ini, QString::asprintf("Dev1_CH%d", static_cast<int>(i) + 1), 5, sel, maxValue,
                               minValue);
    EXPECT_EQ(sel, cases[i].expectedSel);
    EXPECT_FLOAT_EQ(maxValue, cases[i].expectedMax);
    EXPECT_FLOAT_EQ(minValue, cases[i].expectedMin);
  }
  int coef = 0;
  int span = 0;
  // The passed default of 3 is meant for a missing key. An out-of-range 101 gives 1 instead, and
  // the MISSING_COEF read below gives the 3.
  oscini::ReadCoefAndSpan(ini, "SAMP_COEF", 3, coef, span);
  EXPECT_EQ(coef, 1) << "101 is out of range";
  EXPECT_EQ(span, oscini::kDefaultSpanId);
  // 100 is still accepted, which together with the 101 above fixes the upper limit.
  oscini::ReadCoefAndSpan(ini, "SING_SAMP_COEF", 1, coef, span);
  EXPECT_EQ(coef, 100);
  oscini::ReadCoefAndSpan(ini, "MISSING_COEF", 3, coef, span);
  EXPECT_EQ(coef, 3) << "the default when missing";
}

// The two rules given to Bind are separate: the first is the variable id that keeps a channel from
// recording, the second decides which entry hides its curve. The list holds id 10 twice, at
// entries 0 and 3, so that looking up by id and by index give different answers.
TEST(ChannelSlots, TheEmptyVariableRulesOfEachBuild) {
  std::vector<tagChannelPar> list(4);
  list[0].id = 10;
  list[1].id = 0;
  list[2].id = 3;
  list[3].id = 10;
  CChannelSlots tq210;
  tq210.Bind(&list, {10, 10});
  tq210.SetAllTo(0);
  tq210.SetVarIndex(1, 1);
  tq210.SetVarIndex(2, 2);
  // GetActiveChannels fills the array from index 1 with channel numbers that count from 0. Here
  // channels 0 and 3 hold id 10 and drop out, leaving 1 and 2.
  int out[5] = {};
  EXPECT_EQ(tq210.GetActiveChannels(out), 2);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 2);
  EXPECT_TRUE(tq210.HidesCurve(0));
  EXPECT_FALSE(tq210.HidesCurve(1));

  CChannelSlots kelq;
  // With id 0 as the inactive one, channel 1 (entry 1, id 0) drops out and channels 0, 2 and 3
  // remain.
  kelq.Bind(&list, {0, 10});
  kelq.SetAllTo(0);
  kelq.SetVarIndex(1, 1);
  EXPECT_EQ(kelq.GetActiveChannels(out), 3) << "id 10 records on a Kelq drive; only id 0 is inactive";
  EXPECT_EQ(out[1], 0);

  CChannelSlots tq170;
  tq170.Bind(&list, {0, SLOT_RULES::kFirstEntry});
  EXPECT_TRUE(tq170.HidesCurve(0));
  EXPECT_FALSE(tq170.HidesCurve(3)) << "only the first entry hides, whatever its id";

  EXPECT_EQ(tq210.VarIndex(3), 0) << "the first entry of the channel's id";
  // A slot remembers the id, not the index. Setting entry 3 stores id 10, and the lookup then
  // returns the first entry with that id, which is 0.
  tq210.SetVarIndex(3, 3);
  EXPECT_EQ(tq210.VarIndex(3), 0) << "id 10 is first found at entry 0";
  EXPECT_TRUE(tq210.SelectVarById(3, 3));
  // An unknown id is refused and the slot keeps its variable, so the id read next is still 3.
  EXPECT_FALSE(tq210.SelectVarById(3, 77));
  EXPECT_EQ(tq210.VarId(3), 3);
  EXPECT_EQ(tq210.NameCurves(), 0) << "channels without curves";
}

// Gives each test a shown host window with a wave graph in it. The message box service is one
// shared instance and tests compare its whole list of shown numbers, so it is reset both before
// and after a test.
class Gui : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    host.resize(800, 400);
    ASSERT_EQ(graph.CreateWaveWnd(0, &host, QRect(0, 0, 800, 300)), 1);
    host.show();
    // The assertion is fatal, so googletest skips the test body when the window does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }
  // Members are destroyed in reverse order: the graph goes first, while the host it was created in
  // still exists.
  QWidget host;
  CWaveViewAPI graph;
};

// Level A is valid and level B is one below its minimum, so a dialog that stored A before checking
// B would leave a half-written block. The second OK, with B corrected, has to store everything.
TEST_F(Gui, TheTriggerDialogChecksBothLevelsBeforeItWritesAny) {
  std::vector<FAM_TRIG_VAR> objects = {
      {"Fault", 1, 1, 0, 0, 0.f}, {"Speed", 11, 1, 0, 65535, 1.f}, {"Torque", 14, 1, -100, 100, 1.f}};
  TRIG_SETTINGS block;
  // Two preset values show what a successful OK does to the rest of the block: SPARE is set back
  // to 0 and FAULT_CODE keeps its 42.
  block[TRIG_SETTINGS::SPARE] = 7;
  block[TRIG_SETTINGS::FAULT_CODE] = 42;
  FAM_TRIG_MEMORY memory;
  CFamTrigSetDlg dlg(objects, &block, &memory);
  dlg.OnInitDialog();
  dlg.objectA->setCurrentIndex(1);
  // The handler is called directly after each selection, because it fills in the range text and
  // resets the level. A level therefore has to be typed after this call, or it would be
  // overwritten.
  dlg.OnObjectA();
  EXPECT_EQ(dlg.rangeA->text(), "0~65535");
  EXPECT_EQ(dlg.levelA->text(), "0") << "choosing an object resets its level";
  dlg.levelA->setText("65535");
  dlg.objectB->setCurrentIndex(2);
  dlg.OnObjectB();
  dlg.levelB->setText("-101");
  dlg.conditionA->setCurrentIndex(2);
  dlg.OnOK();
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{510});
  // A fresh block supplies the values that the refused dialog must have left in place.
  const TRIG_SETTINGS untouched;
  for (int i : {0, 1, 2, 3, 4, 5, 6}) EXPECT_EQ(block[i], untouched[i]) << "index " << i << " stays after a refusal";

  dlg.levelB->setText("-100");  // the minimum is accepted
  dlg.unit->setCurrentIndex(1);
  dlg.OnOK();
  EXPECT_EQ(block[TRIG_SETTINGS::OBJECT_A], 11);
  EXPECT_EQ(block[TRIG_SETTINGS::CONDITION_A], 2);
  EXPECT_EQ(block[TRIG_SETTINGS::LEVEL_A], 65535);
  EXPECT_EQ(block[TRIG_SETTINGS::OBJECT_B], 14);
  EXPECT_EQ(block[TRIG_SETTINGS::LEVEL_B], -100);
  EXPECT_EQ(block[TRIG_SETTINGS::SPARE], 0);
  EXPECT_EQ(block[TRIG_SETTINGS::TIME_BASE], 1);
  EXPECT_EQ(block[TRIG_SETTINGS::CARRIER_HZ], 2000) << "the carrier is the window's";
  EXPECT_EQ(block[TRIG_SETTINGS::FAULT_CODE], 42);
  // The memory holds the position in the list (2), while the block holds the variable's id (14).
  // That is why a shorter list can lack a remembered choice.
  EXPECT_EQ(memory.objectB, 2);
  EXPECT_EQ(memory.levelA, 65535);

  // The next opening shows the remembered choice; one that a shorter list
  // lacks stays unselected.
  std::vector<FAM_TRIG_VAR> shorter(objects.begin(), objects.begin() + 2);
  CFamTrigSetDlg again(shorter, &block, &memory);
  again.OnInitDialog();
  EXPECT_EQ(again.objectA->currentIndex(), 1);
  EXPECT_EQ(again.levelA->text(), "65535");
  EXPECT_EQ(again.objectB->currentIndex(), -1);
  EXPECT_EQ(again.unit->currentIndex(), 1);
}

TEST_F(Gui, AnEmptyObjectListIsSaidAndTheDialogStaysUsable) {
  TRIG_SETTINGS block;
  FAM_TRIG_MEMORY memory;
  // The remembered position 3 has no counterpart in the empty list, so opening the dialog must
  // cope with that as well as with the missing objects.
  memory.objectA = 3;
  CFamTrigSetDlg dlg({}, &block, &memory);
  dlg.OnInitDialog();
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{503});
  EXPECT_EQ(dlg.objectA->count(), 0);
  dlg.OnOK();
  EXPECT_EQ(block[TRIG_SETTINGS::OBJECT_A], 0);
}

TEST_F(Gui, TheToolStripsPlaceTheirButtonsByTheirTables) {
  std::vector<TOOL_ENTRY> tq210;
  for (int i = 0; i < 10; ++i) {
    const int kinds[10] = {TOOL_OPEN, TOOL_SAVE, TOOL_BITMAP, TOOL_ZOOM,  TOOL_MOVE,
                           TOOL_TIP,  TOOL_MARK, TOOL_CURSOR, TOOL_POINT, TOOL_WHOLE};
    tq210.push_back({kinds[i], 0x2100 + i, false});
  }
  // With the default rules the first button stands at 10 and the next ones 26 apart (36, 62). The
  // gap after the third is 4 wider, which puts the fourth at 92.
  TOOL_STRIP_RULES r;
  r.textButtonId = 0x210A;
  CScopeToolStrip strip(&host, &graph, tq210, r);
  strip.show();
  strip.resize(800, 30);
  EXPECT_EQ(strip.Tool(TOOL_OPEN)->x(), 10);
  EXPECT_EQ(strip.Tool(TOOL_SAVE)->x(), 36);
  EXPECT_EQ(strip.Tool(TOOL_BITMAP)->x(), 62);
  EXPECT_EQ(strip.Tool(TOOL_ZOOM)->x(), 92) << "30 after the third";
  EXPECT_EQ(strip.TextButton()->geometry(), QRect(680, 2, 80, 24));

  const int kinds[10] = {TOOL_OPEN, TOOL_SAVE, TOOL_SEPARATOR, TOOL_BITMAP, TOOL_ZOOM,
                         TOOL_MOVE, TOOL_TIP,  TOOL_MARK,      TOOL_CURSOR, TOOL_POINT};
  std::vector<TOOL_ENTRY> recorder;
  int id = 0x2100;
  // The id advances only for real buttons: open gets 0x2100, save 0x2101, the separator 0 and
  // bitmap 0x2102.
  for (int k : kinds) recorder.push_back({k, k == TOOL_SEPARATOR ? 0 : id++, false});
  TOOL_STRIP_RULES fr;
  fr.firstX = 6;
  // -1 turns off the built-in gap after the third button, so the separator alone makes the extra
  // space: 32 + 26 + 4 = 62, then steps of 26 again.
  fr.extraGapAfter = -1;
  fr.tipCursorExclusive = true;
  CScopeToolStrip bar(&host, &graph, recorder, fr);
  bar.show();
  bar.resize(800, 30);
  std::vector<int> xs;
  for (int k : kinds) {
    if (k != TOOL_SEPARATOR) xs.push_back(bar.Tool(k)->x());
  }
  EXPECT_EQ(xs, (std::vector<int>{6, 32, 62, 88, 114, 140, 166, 192, 218}));
  EXPECT_EQ(bar.ToolId(TOOL_BITMAP), 0x2102) << "ids count the buttons, not the separator";
  EXPECT_EQ(bar.TextButton(), nullptr);
}

// Zooming and moving exclude each other on a strip with default rules, whereas tips and cursors do
// so only when tipCursorExclusive is set. Each check looks at the graph's state or at the button's
// look, since the two have to change together.
TEST_F(Gui, ToolModesSwitchEachOtherOffByTheStripsRules) {
  std::vector<TOOL_ENTRY> tools = {{TOOL_ZOOM, 1}, {TOOL_MOVE, 2}, {TOOL_TIP, 3}, {TOOL_CURSOR, 4}, {TOOL_WHOLE, 5}};
  TOOL_STRIP_RULES plain;
  CScopeToolStrip strip(&host, &graph, tools, plain);
  strip.ToggleMove();
  strip.ToggleZoom();
  EXPECT_EQ(graph.IsDragZoomEnable(), 1);
  EXPECT_EQ(graph.IsMoveEnable(), 0);
  EXPECT_TRUE(strip.Tool(TOOL_ZOOM)->PressedLook());
  EXPECT_FALSE(strip.Tool(TOOL_MOVE)->PressedLook());
  strip.ToggleMove();
  EXPECT_EQ(graph.IsDragZoomEnable(), 0);
  EXPECT_TRUE(strip.Tool(TOOL_MOVE)->PressedLook());
  strip.ToggleTip();
  strip.ShowCursors();
  EXPECT_EQ(graph.IsShowTip(), 1) << "tips and cursors live side by side on the scopes";
  strip.ResetCursorButton();

  TOOL_STRIP_RULES recorder;
  recorder.tipCursorExclusive = true;
  CScopeToolStrip bar(&host, &graph, tools, recorder);
  // Both strips drive the same graph, so the state left by the first one is replaced with a known
  // one: cursors off, tips on.
  graph.ShowCursor(0);
  graph.ShowTip(1);
  bar.ShowCursors();
  EXPECT_EQ(graph.IsShowTip(), 0) << "the cursors switch the tips off";
  EXPECT_FALSE(bar.Tool(TOOL_TIP)->PressedLook());
  bar.ToggleTip();
  EXPECT_EQ(graph.IsShowCursor(), 0) << "and the tips the cursors";

  bool whole = false;
  // The callback receives the new state, and the graph is switched to the whole record by the same
  // toggle.
  bar.onWholeRecord = [&](bool on) { whole = on; };
  bar.ToggleWhole();
  EXPECT_TRUE(whole);
  EXPECT_EQ(graph.IsShowAll(), 1);
  // A bitmap is saved for a ".bmp" path in any case, nothing otherwise.
  QTemporaryDir dir;
  // The update and the pending events, repaints among them, are handled before the graph is saved
  // as a bitmap.
  graph.UpdateWnd();
  QCoreApplication::processEvents();
  EXPECT_TRUE(bar.SaveBitmapTo(dir.filePath("graph.BMP")));
  EXPECT_TRUE(QFile::exists(dir.filePath("graph.BMP")));
  EXPECT_FALSE(bar.SaveBitmapTo(dir.filePath("graph.png")));
  EXPECT_FALSE(QFile::exists(dir.filePath("graph.png")));
}

TEST_F(Gui, TheSinkDropsUnequalRecordsAndPostsOneTimeout) {
  QString a = "a", b = "b";
  CCurveBase* c1 = graph.CreateNewCurve(a);
  CCurveBase* c2 = graph.CreateNewCurve(b);
  CMessageRecorder recorder;
  SinkTimings t;
  t.idleWaitMs = 2;
  t.redrawMs = 5;
  CStreamSink sink(&graph, HWND(&host), t);
  // Slots count from 0 and a record's channels from 1, so c1 takes channels[1] as signed without
  // decimals (0xFFFF is -1) and c2 takes channels[2] with one decimal (25 is 2.5).
  sink.SetSlots({{c1, true, 0}, {c2, false, 1}});
  // Frames left from an earlier run are not drawn into this one.
  SINK_FRAME* stale = sink.Frames().GetFree();
  // A frame is put in the list by hand before the run; Start has to empty the list, or its 99
  // would become the first sample.
  stale->count = 1;
  stale->channel[0].samples = {99};
  sink.Frames().PushData(stale);
  sink.Start();
  EXPECT_EQ(sink.Frames().DataCount(), 0);

  OSC_DATA record;
  record.nKind = OSC_KIND_STREAM;
  record.channels[1] = {0xFFFF, 2};
  record.channels[2] = {15, 25};
  sink.OnOscData(&record);
  // A record is dropped as a whole when its channels differ in length, because drawing it would
  // shift the curves against each other. The graph therefore keeps the 2 rows of the first record.
  record.channels[2] = {15};  // one sample fewer than channel 1
  sink.OnOscData(&record);
  ASSERT_TRUE(WaitFor([&] { return sink.FramesDrawn() == 1; }));
  EXPECT_EQ(sink.RecordsDropped(), 1u);
  EXPECT_EQ(graph.GetCurDataLen(), 2);
  EXPECT_EQ(c1->GetData()[0], -1.0f);
  EXPECT_FLOAT_EQ(c2->GetData()[1], 2.5f);

  OSC_DATA timeout;
  // Two aborted records in one run stand for a repeated timeout; the window must receive a single
  // stop message for them.
  timeout.bAbort = true;
  sink.OnOscData(&timeout);
  sink.OnOscData(&timeout);
  int stops = 0;
  for (const tagRecordedMsg& m : recorder.To(&host)) stops += m.msg == WM_OSC_STOP && m.lParam == OSC_STOP_TIMEOUT;
  EXPECT_EQ(stops, 1);
  sink.Stop();
  EXPECT_FALSE(sink.Running());
}

// The store holds 600 x 1000 = 600000 rows. When it is full it goes to the save function once, and
// the following records begin again at row 0.
TEST_F(Gui, AFullStoreIsSavedOnceAndSamplingGoesOn) {
  QString a = "a";
  CCurveBase* c1 = graph.CreateNewCurve(a);
  SinkTimings t;
  t.idleWaitMs = 2;
  CStreamSink sink(&graph, HWND(&host), t);
  sink.SetSlots({{c1, false, 0}});
  std::vector<int> rows;
  sink.SetSaveFunction([&](const SINK_SNAPSHOT& s) {
    rows.push_back(s.rows);
    // The last row comes from the end of the 600th record: 599999 % 1000 = 999. A save made too
    // early or after the restart would not have it there.
    EXPECT_EQ(s.columns[0][599999], static_cast<float>(599999 % 1000));
  });
  sink.Start();
  // 600 records of 1000 samples fill the store; the two after them start it again.
  OSC_DATA record;
  record.nKind = OSC_KIND_STREAM;
  std::vector<std::int32_t> block(1000);
  for (int i = 0; i < 1000; ++i) block[static_cast<std::size_t>(i)] = i;
  record.channels[1] = block;
  for (int k = 0; k < 602; ++k) sink.OnOscData(&record);
  ASSERT_TRUE(WaitFor([&] { return sink.FramesDrawn() == 602; }, 30000));
  // The rows vector is filled by the save function, so it is checked after Stop, when the sink has
  // finished its work.
  sink.Stop();
  ASSERT_EQ(rows.size(), 1u) << "one save for one full store";
  EXPECT_EQ(rows[0], WAVE_MAX_SAMPLES);
  EXPECT_EQ(sink.StoresSaved(), 1u);
  EXPECT_GT(graph.GetCurDataLen(), 0) << "sampling went on from the store's start";
  // Two records of 1000 follow the restart, so the length is far below the full store; the bound
  // is loose on purpose and only tells a restart from a full store.
  EXPECT_LT(graph.GetCurDataLen(), 10000);
}

TEST_F(Gui, TheRecordsQueuedBeforeAStopAreDrawn) {
  QString a = "a";
  CCurveBase* c1 = graph.CreateNewCurve(a);
  CStreamSink sink(&graph, HWND(&host), SinkTimings());
  sink.SetSlots({{c1, false, 0}});
  sink.Start();
  OSC_DATA record;
  record.nKind = OSC_KIND_STREAM;
  record.channels[1] = std::vector<std::int32_t>(50, 7);
  constexpr int kRecords = 300;
  for (int k = 0; k < kRecords; ++k) sink.OnOscData(&record);
  // The counters are read straight after this call without waiting, so Stop may return only when
  // the queued frames are drawn: 300 records of 50 samples make 15000 rows.
  sink.Stop();  // at once: most records still wait in the frame list
  EXPECT_EQ(sink.RecordsQueued(), static_cast<std::uint64_t>(kRecords));
  EXPECT_EQ(sink.FramesDrawn(), static_cast<std::uint64_t>(kRecords));
  EXPECT_EQ(sink.Frames().DataCount(), 0);
  EXPECT_EQ(graph.GetCurDataLen(), kRecords * 50);
}

// A refused wave file leaves what the graph shows: its time axis, every
// curve's values and its length; a good one replaces them.
TEST_F(Gui, ARefusedWaveFileLeavesTheGraphAsItWas) {
  for (int ch = 0; ch < 2; ++ch) {
    QString name = QString("c%1").arg(ch);
    ASSERT_NE(graph.CreateNewCurve(name), nullptr);
    graph.GetCurve(ch)->AllocData();
  }
  // Each value depends on curve and row, so swapped curves or shifted rows show up. With base 100,
  // curve 0 holds 200 + r and curve 1 holds 300 + r.
  const auto show = [this](float base, int rows) {
    for (int r = 0; r < rows; ++r) {
      for (int ch = 0; ch < 2; ++ch) graph.GetCurve(ch)->GetData()[r] = base * (ch + 2) + r;
    }
    graph.SetCurDataLen(rows);
  };
  // A copy of the time axis, not a pointer to it, because a refused read that wrote into the
  // graph's own array would otherwise be compared with itself.
  std::vector<float> timeShown;
  const auto shows = [this, &timeShown](float base, int rows) {
    if (graph.GetCurDataLen() != rows) return false;
    for (int r = 0; r < rows; ++r) {
      if (graph.GetTimeData()[r] != timeShown[static_cast<std::size_t>(r)]) return false;
      for (int ch = 0; ch < 2; ++ch) {
        if (graph.GetCurve(ch)->GetData()[r] != base * (ch + 2) + r) return false;
      }
    }
    return true;
  };
  SCOPE_DEVICE device;
  device.productLine = "Line";
  device.model = "M1";
  QTemporaryDir dir;
  // A good file of 20 rows, written from what the graph shows.
  show(100, 20);
  WAVE_DATA out;
  out.sampleCount = 20;
  out.channelCount = 2;
  out.channelUnits = {{"a", 1}, {"b", 2}};
  out.samplingCoef = 7;  // no other head line ends ",20,"
  out.timeData = graph.GetTimeData();
  for (int ch = 0; ch < 2; ++ch) out.channelData[ch] = graph.GetCurve(ch)->GetData();
  const QString good = dir.filePath("good.csv");
  QString error;
  ASSERT_EQ(WriteWaveFile(famwave::MakeHeader(device, good, 2), error, &out), 1) << error.toStdString();
  QFile g(good);
  ASSERT_TRUE(g.open(QIODevice::ReadOnly));
  const QByteArray bytes = g.readAll();
  // Row 0 of the first curve is 200, so this text marks the first data row. The file is split at
  // the start of that line into the head and the rows, which are then altered separately.
  const int rowsAt = static_cast<int>(bytes.indexOf(",200.000,"));
  ASSERT_GT(rowsAt, 0) << bytes.toStdString();
  const int lineAt = static_cast<int>(bytes.lastIndexOf('\n', rowsAt)) + 1;
  const QByteArray head = bytes.left(lineAt);
  const QByteArray rows = bytes.mid(lineAt);
  const auto write = [&dir](const char* name, const QByteArray& b) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
    return dir.filePath(name);
  };
  QByteArray promises = head;
  promises.replace(QByteArray(",20,\r\n"), QByteArray(",600000,\r\n"));
  // If the pattern were not found, the file would still announce 20 rows and would no longer test
  // the large count. The same check guards the replaced number below.
  ASSERT_NE(promises, head);
  QByteArray notNumbers = rows;
  // 205 is row 5 of the first curve. Five good rows come before the letters, so a reader that
  // filled the graph while parsing would already have changed it.
  notNumbers.replace(",205.000,", ",abc,");
  ASSERT_NE(notNumbers, rows);
  const QString refused[] = {
      write("promises.csv", promises + rows.left(rows.indexOf(",210.000,"))),  // 600000 announced, 10 there
      write("letters.csv", head + notNumbers),
  };
  // The graph now shows 30 rows with other values than the good file's 20, so a refused read that
  // changed the length or the samples is noticed.
  show(0, 30);
  timeShown.assign(graph.GetTimeData(), graph.GetTimeData() + 30);
  for (const QString& path : refused) {
    WAVE_DATA data;
    EXPECT_EQ(famwave::ReadIntoGraph(graph, famwave::MakeHeader(device, path, 2), data, error, 1), 0)
        << path.toStdString();
    EXPECT_TRUE(shows(0, 30)) << path.toStdString() << ": the graph shows what it showed";
  }
  // Refused by the caller's check: nothing shown changes either.
  WAVE_DATA data;
  // The check runs on a file that is otherwise good, and its nonzero result refuses it. The same
  // read without the check succeeds below, so the refusal comes from the check alone.
  EXPECT_EQ(famwave::ReadIntoGraph(graph, famwave::MakeHeader(device, good, 2), data, error, 1,
                                   [](const WAVE_DATA&) { return 778; }),
            0);
  EXPECT_TRUE(shows(0, 30));
  ASSERT_EQ(famwave::ReadIntoGraph(graph, famwave::MakeHeader(device, good, 2), data, error, 1), 1)
      << error.toStdString();
  EXPECT_EQ(data.sampleCount, 20);
  // This compares pointers: the data refers to the graph's own time array and holds no copy, so
  // later changes to the graph show through it.
  EXPECT_EQ(data.timeData, graph.GetTimeData());
  for (int r = 0; r < 20; ++r) EXPECT_EQ(graph.GetCurve(1)->GetData()[r], 300 + r);
}
