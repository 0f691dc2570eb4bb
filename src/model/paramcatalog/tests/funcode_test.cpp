// CFunCode: the record, its sign rules and copies, value texts, typed-value
// parsing, digits and bits, option texts and selector links.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "paramcatalog/funcode.h"
#include "testsupport.h"

namespace {

CFunCode Code(int signedFlag, int width, int decimals = 0, int radix = 1) {
  CFunCode c;
  c.number = "H02-00";
  c.signedFlag = signedFlag;
  c.width = width;
  c.decimals = decimals;
  c.radixKind = radix;
  return c;
}

// ---- the record (raw values and signs) ------------------------------------------------

TEST(FunCodeRecord, DefaultConstructionGivesA16BitDecimalCode) {
  const CFunCode c;
  EXPECT_EQ(c.width, 16);
  EXPECT_EQ(c.radixKind, 1);
  EXPECT_EQ(c.displayFlag, 1);
  EXPECT_EQ(c.attribute, 0);
  EXPECT_EQ(c.displayType, 0);
  EXPECT_EQ(c.curValue, 0u);
  EXPECT_EQ(c.amendValue, 0u);
  EXPECT_EQ(c.selectorLink, nullptr);
  EXPECT_EQ(c.minCode, nullptr);
  EXPECT_TRUE(c.number.isEmpty());
}

TEST(FunCodeRecord, SignedValuesByWidth) {
  const struct {
    int signedFlag, width;
    unsigned raw;
    int current;
    long long toSign;
  } cases[] = {
      {1, 16, 0xFFFF, -1, -1},
      {0, 16, 0xFFFF, 65535, 65535},
      {1, 32, 0xFFFFFFFF, -1, -1},
      {1, 16, 0x7FFF, 32767, 32767},
      {1, 16, 0x8000, -32768, -32768},
      {1, 16, 0x18000, 0x8000, 0x8000},  // beyond 16 bits: minus 0x10000, positive
      {0, 32, 0xFFFFFFFF, -1, 4294967295LL},
  };
  for (const auto& t : cases) {
    CFunCode c = Code(t.signedFlag, t.width);
    c.SetCurValue(t.raw);
    EXPECT_EQ(c.GetCurrentValue(), t.current) << std::hex << t.raw;
    EXPECT_EQ(c.UnsignToSign(t.raw), t.toSign) << std::hex << t.raw;
  }
  EXPECT_EQ(Code(1, 16).SignToUnsign(-1), 0xFFFFu);
  EXPECT_EQ(Code(1, 32).SignToUnsign(-1), 0xFFFFFFFFu);
  EXPECT_EQ(Code(0, 16).SignToUnsign(-1), 0xFFFFFFFFu);
}

TEST(FunCodeRecord, InitValueIsTheLargerOfDefaultAndMinimum) {
  const struct {
    int signedFlag, width, def, min;
    unsigned expected;
  } cases[] = {{1, 16, -5, -10, 0xFFFB}, {1, 16, 3, 5, 5}, {1, 32, -5, -10, 0xFFFFFFFB}, {0, 16, 7, 0, 7}};
  for (const auto& t : cases) {
    CFunCode c = Code(t.signedFlag, t.width);
    c.defaultValue = t.def;
    c.minimum = t.min;
    EXPECT_EQ(c.InitFCodeValue(), 1);
    EXPECT_EQ(c.curValue, t.expected);
    EXPECT_EQ(c.amendValue, t.expected);
  }
}

TEST(FunCodeRecord, MonitorCountNeverGoesBelowZero) {
  CFunCode c;
  c.SetMonitorVarState(0);
  EXPECT_EQ(c.GetMonitorVarValue(), 0);
  for (int i = 0; i < 3; ++i) c.SetMonitorVarState(1);
  c.SetMonitorVarState(0);
  EXPECT_EQ(c.GetMonitorVarValue(), 2);
  EXPECT_EQ(c.GetMonitorVarState(), 1);
}

TEST(FunCodeRecord, AssignmentCopiesTheDefinitionOnly) {
  CFunCode limit;
  CFunCode source = Code(1, 32, 2, 2);
  source.name = "Gain";
  source.options.push_back({1, "One", 0, {}});
  source.curValue = 11;
  source.amendValue = 12;
  source.readOk = 1;
  source.minCode = &limit;
  source.attribute = 3;
  CFunCode target;
  target.curValue = 21;
  target.amendValue = 22;
  target.readOk = 0;
  target.maxCode = &limit;
  target.monitorCount = 4;
  target = source;
  EXPECT_EQ(target.name, "Gain");
  EXPECT_EQ(target.width, 32);
  EXPECT_EQ(target.decimals, 2);
  ASSERT_EQ(target.options.size(), 1u);
  EXPECT_EQ(target.curValue, 21u);
  EXPECT_EQ(target.amendValue, 22u);
  EXPECT_EQ(target.readOk, 0);
  EXPECT_EQ(target.minCode, nullptr);
  EXPECT_EQ(target.maxCode, &limit);
  EXPECT_EQ(target.monitorCount, 4);
  EXPECT_EQ(target.attribute, 0);  // not part of the definition copy
}

TEST(FunCodeRecord, CopyFromADefinitionStartsAtTheDefault) {
  CFunCode def = Code(0, 16);  // the sign flag does not matter here
  def.defaultValue = -1;
  def.curValue = 5;
  def.amendValue = 6;
  def.attribute = 2;
  const CFunCode copy(&def);
  EXPECT_EQ(copy.curValue, 0xFFFFu);
  EXPECT_EQ(copy.amendValue, 0u);
  EXPECT_EQ(copy.attribute, 2);
  CFunCode wide = Code(1, 32);
  wide.defaultValue = -1;
  EXPECT_EQ(CFunCode(&wide).curValue, 0xFFFFFFFFu);
  const CFunCode full(def);  // copy construction copies values as well
  EXPECT_EQ(full.amendValue, 6u);
}

// ---- names and axis-view numbers ----------------------------------------------------------

TEST(FunCodeNames, LabelsAndIndex) {
  CFunCode c;
  c.number = "H02-15";
  c.name = "Brake delay";
  c.groupNumber = "H02";
  c.groupName = "Basic control";
  EXPECT_EQ(c.GetFunCodeName(), "H02-15 Brake delay");
  EXPECT_EQ(c.GetFunCodeGroupName(), "H02 Basic control");
  EXPECT_EQ(c.GetFunCodeNum(), 15);
  c.number = "H0215";
  EXPECT_EQ(c.GetFunCodeNum(), -1);
}

TEST(FunCodeNames, AxisViewNumbers) {
  static QString notice;
  CFunCode::SetNoticeHandler([](const QString& t) { notice = t; });
  const struct {
    const char* number;
    const char* group;
    int offset;
    const char* viewNumber;
    const char* viewGroup;
    bool error;
  } cases[] = {
      {"H12-03", "H12", 0x100, "H11-03", "H11", false},
      {"H02-00", "H02", 0, "H02-00", "H02", false},
      {"H12-45", "H12", 0x1000, "H02-45", "H02", false},
      {"H01-03", "H01", 0x200, "H01-03", "HFFFFFFFF", true},  // the number itself when it would turn negative
  };
  for (const auto& t : cases) {
    notice.clear();
    CFunCode c;
    c.number = t.number;
    c.groupNumber = t.group;
    c.axisOffset = t.offset;
    EXPECT_EQ(c.GetShaftViewFunCodeNum(), t.viewNumber) << t.number;
    EXPECT_EQ(c.GetShaftViewGroupNum(), t.viewGroup) << t.number;
    EXPECT_EQ(notice, t.error ? "Shaft FunCode Change Error!" : "") << t.number;
  }
  CFunCode::SetNoticeHandler(nullptr);
}

// ---- value texts ------------------------------------------------------------------------

TEST(FunCodeText, ValueTexts) {
  const struct {
    int signedFlag, width, decimals, radix;
    unsigned raw;
    const char* value;  // GetFunCodeValue
    const char* show;   // GetFCodeShowValue
  } cases[] = {
      {0, 32, 0, 1, 16777217, "16777217", "16777217"},
      {0, 16, 2, 1, 1234, "12.34", "12.34"},
      {1, 16, 1, 1, 0xFFFF, "-0.1", "-0.1"},
      {1, 16, 0, 2, 0xFFFF, "-1", "0xFFFFFFFF"},  // a negative hexadecimal value shows 32 bits
      {0, 16, 0, 2, 0x2AF, "687", "0x02AF"},
      {0, 32, 0, 2, 0x1234, "4660", "0x00001234"},
      {1, 32, 3, 1, static_cast<unsigned>(-1500), "-1.500", "-1.500"},
  };
  for (const auto& t : cases) {
    CFunCode c = Code(t.signedFlag, t.width, t.decimals, t.radix);
    c.curValue = t.raw;
    c.amendValue = 0;
    EXPECT_EQ(c.GetFunCodeValue(1), t.value) << t.raw;
    EXPECT_EQ(c.GetFCodeShowValue(1), t.show) << t.raw;
  }
}

TEST(FunCodeText, DefaultAndRangeTexts) {
  CFunCode c = Code(0, 16, 1);
  c.minCodeNumber = "H02-10";
  c.maximum = 3000;
  EXPECT_EQ(c.GetFunCodeArea(), "H02-10~300.0");
  c.minCodeNumber.clear();
  c.decimals = 2;
  c.minimum = 0;
  c.maximum = 30000;
  EXPECT_EQ(c.GetFunCodeArea(), "0.00~300.00");

  c.defaultValue = 1500;
  c.defaultText = "-";
  EXPECT_EQ(c.GetDefaultValue(), "-");
  c.defaultText = "";
  EXPECT_EQ(c.GetDefaultValue(), "-");
  c.defaultText = "1500";
  EXPECT_EQ(c.GetDefaultValue(), "15.00");
  c.radixKind = 2;
  EXPECT_EQ(c.GetDefaultValue(), "0x05DC");
}

TEST(FunCodeText, TypedValues) {
  const struct {
    int signedFlag, width, decimals, radix;
    const char* text;
    unsigned setValue;   // SetFunCodeValue into the amend value
    unsigned showValue;  // SetAmendValueByShow
  } cases[] = {
      {1, 16, 0, 1, "-5", 0xFFFB, 0xFFFB},
      {0, 16, 2, 1, "12.346", 1235, 1235},
      {0, 16, 0, 2, "0x1f", 0, 31},  // hexadecimal code: the prefix goes, the digits are hexadecimal
      {0, 16, 0, 1, "0x1f", 0, 1},   // decimal code: the prefix goes, "1f" reads as 1
      {0, 16, 1, 1, "abc", 0, 0},    // unreadable text counts as 0
      {1, 32, 0, 1, "-5", 0xFFFFFFFB, 0xFFFFFFFB},
      {0, 16, 0, 2, "FFFF", 0, 0xFFFF},
  };
  for (const auto& t : cases) {
    CFunCode c = Code(t.signedFlag, t.width, t.decimals, t.radix);
    EXPECT_EQ(c.SetFunCodeValue(t.text, 0), 1);
    EXPECT_EQ(c.amendValue, t.setValue) << t.text;
    EXPECT_EQ(c.SetAmendValueByShow(t.text), 1);
    EXPECT_EQ(c.amendValue, t.showValue) << t.text;
  }
  CFunCode c = Code(0, 16, 1);
  c.SetFunCodeValue("2.5", 1);
  EXPECT_EQ(c.curValue, 25u);
}

// A text is one number of the code's radix or nothing: the raw value it
// gives is the one SetAmendValueByShow stores, so a value checked with it is
// the value stored.
TEST(FunCodeText, ShowTextsParseStrictlyToTheStoredRawValue) {
  const struct {
    int signedFlag, width, decimals, radix;
    const char* text;
    bool one;       // one number of the radix
    long long raw;  // the raw value it stands for
  } cases[] = {
      {0, 16, 1, 1, "10.05", true, 101},  // rounded as stored, not truncated to 100
      {0, 16, 2, 1, "0.29", true, 29},    // not 28
      {0, 16, 2, 1, " 1.5 ", true, 150},
      {0, 16, 2, 1, ".5", true, 50},
      {0, 16, 0, 1, "7.", true, 7},
      {1, 16, 0, 1, "-5", true, -5},
      {1, 32, 0, 1, "-100000", true, -100000},
      {0, 16, 0, 1, "+12", true, 12},
      {0, 16, 0, 2, "1A", true, 26},
      {0, 16, 0, 2, "0x1f", true, 31},
      {0, 32, 0, 2, "FFFFFFFF", true, -1},
      {0, 16, 0, 1, "", false, 0},
      {0, 16, 0, 1, "-", false, 0},
      {0, 16, 0, 1, "1-2", false, 0},
      {0, 16, 0, 1, "1.2.3", false, 0},
      {0, 16, 0, 1, ".", false, 0},
      {0, 16, 0, 1, "1e3", false, 0},
      {0, 16, 0, 1, "0x10", false, 0},
      {0, 16, 0, 2, "0x", false, 0},
      {0, 16, 0, 2, "1G", false, 0},
      {0, 16, 0, 2, "123456789", false, 0},
      {0, 16, 0, 1, "\u0661", false, 0},  // an Arabic-Indic digit is no digit here
  };
  for (const auto& t : cases) {
    CFunCode c = Code(t.signedFlag, t.width, t.decimals, t.radix);
    long long raw = 12345;
    EXPECT_EQ(c.ParseShowText(QString::fromUtf8(t.text), &raw), t.one) << t.text;
    if (!t.one) {
      EXPECT_EQ(raw, 12345) << t.text << ": left as it was";
      continue;
    }
    EXPECT_EQ(raw, t.raw) << t.text;
    c.SetAmendValueByShow(QString::fromUtf8(t.text));
    EXPECT_EQ(c.amendValue, c.SignToUnsign(static_cast<int>(raw))) << t.text << ": checked is stored";
  }
}

// The one formatter of raw values: a signed code's sign by its width.
TEST(FunCodeText, FormatFunCodeValueTakesTheSignByWidth) {
  const struct {
    int signedFlag, width, decimals, radix;
    int raw;
    const char* text;
  } cases[] = {
      {1, 16, 0, 1, 0xFFFE, "-2"},    {0, 16, 0, 1, 0xFFFE, "65534"}, {1, 32, 0, 1, -100000, "-100000"},
      {1, 32, 0, 1, 0xFFFE, "65534"},  // 32 bits: no 0x10000
      {0, 16, 2, 1, 1234, "12.34"},   {0, 16, 1, 1, 5, "0.5"},        {0, 16, 5, 1, 5, ""},
      {0, 16, 0, 2, 26, "1A"},        {0, 16, 0, 3, 26, ""},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(FormatFunCodeValue(t.raw, Code(t.signedFlag, t.width, t.decimals, t.radix)), t.text) << t.raw;
  }
}

TEST(FunCodeText, RangeCheck) {
  const struct {
    int decimals, min, max;
    const char* text;
    int inRange;
  } cases[] = {
      {2, 29, 100, "0.29", 1},    {2, 29, 100, "0.28", 0},
      {0, 0, 31, "0x1F", 1},      {0, 0, 31, "0x20", 0},
      {0, 2, 31, "0x1f", 0},  // lower-case digits stop the hexadecimal reading: 0x1f reads as 1
      {0, 0, 31, " 31 ", 1},      {1, -100, 100, "-10.0", 1},
      {1, -100, 100, "-10.1", 0}, {0, INT_MIN, INT_MAX, "1e30", 0},  // far outside any code's range
  };
  for (const auto& t : cases) {
    CFunCode c = Code(1, 16, t.decimals);
    c.minimum = t.min;
    c.maximum = t.max;
    EXPECT_EQ(c.CheckValueArea(t.text), t.inRange) << t.text;
  }
}

TEST(FunCodeText, DefaultComparison) {
  CFunCode c = Code(1, 16);
  c.defaultText = "-";
  c.curValue = 1234;
  EXPECT_EQ(c.ValueEqualDefValue(1), 1);
  c.defaultText = "-3";
  c.defaultValue = -3;
  c.curValue = 0xFFFD;
  c.amendValue = 3;
  EXPECT_EQ(c.ValueEqualDefValue(1), 1);
  EXPECT_EQ(c.ValueEqualDefValue(0), 0);
}

TEST(FunCodeText, StepTextsAndHexDigits) {
  const struct {
    const char* step;
    unsigned decimals;
  } steps[] = {{"0.01", 2}, {"1", 0}, {"0.5", 1}, {"0.00001", 0}, {"0.001", 3}, {"0.0001", 4}, {"10", 0}};
  for (const auto& s : steps) EXPECT_EQ(CFunCode::TurnMinUnit(s.step), s.decimals) << s.step;
  EXPECT_EQ(CFunCode::HexToInt("1F"), 31);
  EXPECT_EQ(CFunCode::HexToInt("1f"), 1);
  EXPECT_EQ(CFunCode::HexToInt(""), 0);
  EXPECT_EQ(CFunCode::HexToInt("7FFFFFFF"), INT_MAX);
}

// A data service's thread stores the values of a monitored code while a
// window makes its texts: every text is of a whole value the thread stored
// (the thread sanitizer build sees any plain access).
TEST(FunCodeText, TextsOfAValueAServiceStoresMeanwhile) {
  CFunCode c = Code(1, 16, 1);
  constexpr unsigned kA = 1234;    // 123.4
  constexpr unsigned kB = 0xFB2E;  // -123.4
  c.SetCurValue(kA);
  c.SetAmendValue(kA);
  std::atomic<bool> done{false};
  std::thread service([&] {
    for (unsigned i = 0; !done.load(); ++i) {
      c.SetCurValue(i % 2 ? kA : kB);
      c.SetAmendValue(i % 2 ? kB : kA);
      c.SetReadOk(i % 2 == 0);
    }
  });
  const QStringList whole = {"123.4", "-123.4"};
  for (int i = 0; i < 2000; ++i) {
    EXPECT_TRUE(whole.contains(c.GetFunCodeValue(1)));
    EXPECT_TRUE(whole.contains(c.GetFCodeShowValue(0)));
    QString digit;
    c.GetFunCodeOptionValue(0, 0, digit, 1);
    EXPECT_TRUE(whole.contains(digit));
    const auto current = c.GetCurrentValue();  // once: the thread changes it between two reads
    EXPECT_TRUE(current == 1234 || current == -1234) << current;
    c.ValueIsChanged(1, 2);
    c.ValueEqualDefValue(1);
    const CFunCode copy(&c);  // a copy made from the code as a definition
    EXPECT_LE(copy.readOk, 1);
  }
  done.store(true);
  service.join();
}

// ---- what a user set and what a read brings -----------------------------------------------

// Every way an edit sets the amend value keeps it pending through reads (a
// heartbeat, the monitor, a page's poll bring 7) until it is written or
// discarded; afterwards the amend value follows reads again.
TEST(FunCodeValues, AnEditOutlastsReadsUntilWrittenOrDiscarded) {
  struct Case {
    const char* how;
    void (*edit)(CFunCode&);
    unsigned edited;
  };
  const Case cases[] = {
      {"SetAmendValue", [](CFunCode& c) { c.SetAmendValue(500); }, 500},
      {"SetAmendValueByShow", [](CFunCode& c) { c.SetAmendValueByShow("50.0"); }, 500},
      {"SetFunCodeValue", [](CFunCode& c) { c.SetFunCodeValue("50.0", 0); }, 500},
      {"SetFunCodeOptionValue whole", [](CFunCode& c) { c.SetFunCodeOptionValue(1, 0, "1F4"); }, 500},
      {"SetFunCodeOptionValue digit", [](CFunCode& c) { c.SetFunCodeOptionValue(0, 3, "5"); }, 500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.how);
    CFunCode c = Code(0, 16, 1);
    c.InitFCodeValue();
    const auto read = [&](unsigned held) {
      c.SetCurValue(held);
      c.AmendFollowsRead();
    };
    k.edit(c);
    EXPECT_TRUE(c.IsAmendPending());
    read(7);
    read(7);
    EXPECT_EQ(c.GetAmendValue(), k.edited) << "a read replaced the edit";
    EXPECT_EQ(c.GetCurValue(), 7u) << "the read updates what the drive holds";
    EXPECT_EQ(c.ValueIsChanged(0, 0), 1);
    c.AmendWritten(k.edited);
    EXPECT_FALSE(c.IsAmendPending());
    EXPECT_EQ(c.GetCurValue(), k.edited);
    read(9);
    EXPECT_EQ(c.GetAmendValue(), 9u) << "written: the amend value follows reads again";

    k.edit(c);
    read(7);
    c.DiscardAmendValue();
    EXPECT_FALSE(c.IsAmendPending());
    EXPECT_EQ(c.GetAmendValue(), 7u);
    read(8);
    EXPECT_EQ(c.GetAmendValue(), 8u) << "discarded: the amend value follows reads again";
  }
  // An edit to the value last read stays the edit when the drive has left it
  // meanwhile (a write of it is coming); a read of it from the drive ends it.
  CFunCode same = Code(0, 16);
  same.SetCurValue(4);
  same.SetAmendValue(4);
  EXPECT_TRUE(same.IsAmendPending());
  same.SetCurValue(6);
  same.AmendFollowsRead();
  EXPECT_EQ(same.GetAmendValue(), 4u);
  same.SetCurValue(4);
  same.AmendFollowsRead();
  EXPECT_FALSE(same.IsAmendPending()) << "the drive holds the value set";
  same.SetCurValue(6);
  same.AmendFollowsRead();
  EXPECT_EQ(same.GetAmendValue(), 6u);
  // A code made anew, or copied from a definition, has nothing pending.
  same.SetAmendValue(99);
  EXPECT_FALSE(CFunCode(&same).IsAmendPending());
  same.InitFCodeValue();
  EXPECT_FALSE(same.IsAmendPending());
}

// A write's success ends only the edit it sent: an edit made while it was on
// the line stays pending and changed against what the drive now holds.
TEST(FunCodeValues, AnEditMadeWhileItsWriteIsOnTheLineStaysPending) {
  CFunCode c = Code(0, 16);
  c.InitFCodeValue();
  c.SetAmendValue(500);
  c.SetAmendValue(600);  // while the write of 500 is on the line
  c.AmendWritten(500);
  EXPECT_TRUE(c.IsAmendPending());
  EXPECT_EQ(c.GetCurValue(), 500u) << "what the drive now holds";
  EXPECT_EQ(c.GetAmendValue(), 600u);
  EXPECT_EQ(c.ValueIsChanged(0, 0), 1);
  c.SetCurValue(500);
  c.AmendFollowsRead();
  EXPECT_EQ(c.GetAmendValue(), 600u) << "a read keeps the newer edit";
  c.AmendWritten(600);
  EXPECT_FALSE(c.IsAmendPending());
  EXPECT_EQ(c.ValueIsChanged(0, 0), 0);
  // Nothing pending (the edit was discarded meanwhile): the amend value
  // follows what the write left in the drive.
  c.SetAmendValue(700);
  c.DiscardAmendValue();
  c.AmendWritten(700);
  EXPECT_FALSE(c.IsAmendPending());
  EXPECT_EQ(c.GetCurValue(), 700u);
  EXPECT_EQ(c.GetAmendValue(), 700u);
}

// A service thread reads the code over and over while the window edits it:
// from the edit on, the amend value is the edit's, whatever the reads bring.
TEST(FunCodeValues, AReadOnAnotherThreadNeverReplacesAnEdit) {
  CFunCode c = Code(0, 32);
  c.InitFCodeValue();
  std::atomic<bool> done{false};
  std::atomic<unsigned> reads{0};
  std::thread service([&] {
    for (unsigned i = 0; !done.load(); ++i) {
      c.SetCurValue(i % 1000);
      c.AmendFollowsRead();
      ++reads;
    }
  });
  for (unsigned edit = 100000; edit < 100050; ++edit) {
    c.SetAmendValue(edit);
    const unsigned from = reads.load();
    while (reads.load() < from + 2) std::this_thread::yield();  // a whole read after the edit
    if (c.GetAmendValue() != edit) {
      ADD_FAILURE() << "the edit " << edit << " became " << c.GetAmendValue();
      break;
    }
  }
  done.store(true);
  service.join();
}

// ---- digits, nibbles and bits ---------------------------------------------------------------

TEST(FunCodeDigits, SetOnePlace) {
  const struct {
    int type, pos;
    unsigned before;
    const char* text;
    unsigned after;
  } cases[] = {
      {1, 2, 0x1234, "A", 0x12A4}, {0, 2, 1234, "7", 1274}, {2, 3, 0, "1", 4},
      {2, 3, 0xF, "0", 0xB},       {1, 0, 0, "2af", 0x2AF}, {2, 0, 0, "101", 5},
      {0, 0, 0, "12", 12},         {1, 0, 7, "-1", 0},      {2, 40, 7, "1", 7},  // beyond 32 bits: nothing changes
  };
  for (const auto& t : cases) {
    CFunCode c = Code(0, 16);
    c.amendValue = t.before;
    EXPECT_EQ(c.SetFunCodeOptionValue(t.type, t.pos, t.text), 1);
    EXPECT_EQ(c.amendValue, t.after) << t.type << "/" << t.pos << "/" << t.text;
  }
}

TEST(FunCodeDigits, ReadOnePlace) {
  const struct {
    int type, pos;
    unsigned value;
    const char* text;
  } cases[] = {{1, 0, 0x2AF, "2af"}, {1, 2, 0x2AF, "a"}, {0, 3, 1234, "2"},
               {2, 1, 5, "1"},       {2, 2, 5, "0"},     {0, 0, 1234, "1234"}};
  for (const auto& t : cases) {
    CFunCode c = Code(0, 16);
    c.curValue = t.value;
    QString out;
    EXPECT_EQ(c.GetFunCodeOptionValue(t.type, t.pos, out, 1), 0);
    EXPECT_EQ(out, t.text) << t.type << "/" << t.pos;
  }
}

TEST(FunCodeDigits, ChangedPlaces) {
  CFunCode c = Code(0, 16);
  c.curValue = 0x1234;
  c.amendValue = 0x1284;
  EXPECT_EQ(c.ValueIsChanged(1, 0), 1);
  EXPECT_EQ(c.ValueIsChanged(1, 1), 0);
  EXPECT_EQ(c.ValueIsChanged(1, 2), 1);
  EXPECT_EQ(c.ValueIsChanged(2, 5), 1);
  EXPECT_EQ(c.ValueIsChanged(2, 1), 0);
  c.amendValue = c.curValue;
  EXPECT_EQ(c.ValueIsChanged(0, 0), 0);
}

// ---- option texts ------------------------------------------------------------------------------

TEST(FunCodeOptions, OptionListTexts) {
  CFunCode c = Code(0, 16);
  c.parseKind = kParseOptionList;
  QString out = "unchanged";
  EXPECT_EQ(c.ParserValue(1, out), 0);  // no options
  EXPECT_EQ(out, "");
  c.options = {{0, "Speed", 0, {}}, {1, "Position", 0, {}}, {2, "Torque", 0, {}}};
  out = "unchanged";
  EXPECT_EQ(c.ParserValue(5, out), 1);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(c.ParserValue(1, out), 1);
  EXPECT_EQ(out, "Position");
  c.parseKind = kParseNumber;
  c.decimals = 1;
  EXPECT_EQ(c.ParserValue(25, out), 1);
  EXPECT_EQ(out, "2.5");
}

TEST(FunCodeOptions, BitListTexts) {
  CFunCode c = Code(0, 16);
  c.parseKind = kParseBitList;
  QStringList bits(16);
  EXPECT_EQ(c.ParserValue(5, bits), 0);  // no options
  c.options = {{0, "S-ON", 0, {}},
               {2, "P-OT", 1, {{0, "off", 0, {}}, {1, "on", 0, {}}}},
               {20, "beyond", 0, {}},
               {-1, "bad", 0, {}}};
  EXPECT_EQ(c.ParserValue(5, bits), 1);
  EXPECT_EQ(bits[0], "TRUE");
  EXPECT_EQ(bits[2], "on");
  EXPECT_EQ(bits.size(), 16);  // bit 20 has no slot in a list of 16 and is left out
  EXPECT_EQ(c.ParserValue(4, bits), 1);
  EXPECT_EQ(bits[0], "FALSE");
}

TEST(FunCodeOptions, FiveSegmentTexts) {
  const std::vector<tagParamOption> bitsOfDigit = {{0, "remote", 0, {}}, {1, "inverted", 0, {}}, {7, "beyond", 0, {}}};
  CFunCode c = Code(0, 16);
  c.parseKind = kParseFiveSeg;
  tagFiveSegValue seg;
  EXPECT_EQ(c.ParserValue(0, &seg), 0);  // no options
  c.options = {{1, "DO1", 2, bitsOfDigit}, {10, "DO2", 2, bitsOfDigit}, {100, "DO3", 1, {{0, "off", 0, {}}}}};
  EXPECT_EQ(c.ParserValue(21, &seg), 1);  // units digit 1, tens digit 2
  EXPECT_EQ(seg.texts[0][0], "TRUE");
  EXPECT_EQ(seg.texts[0][1], "FALSE");
  EXPECT_EQ(seg.texts[1][0], "FALSE");
  EXPECT_EQ(seg.texts[1][1], "TRUE");
  EXPECT_TRUE(seg.texts[2][0].isEmpty());  // a place of named choices has no bit texts
  c.parseKind = kParseNumber;
  tagFiveSegValue untouched;
  EXPECT_EQ(c.ParserValue(21, &untouched), 1);
  EXPECT_TRUE(untouched.texts[0][0].isEmpty());
}

TEST(FunCodeOptions, SubOptionListsByPlace) {
  CFunCode c = Code(0, 16);
  c.options = {{1, "units", 1, {{0, "a", 0, {}}}}, {100, "hundreds", 1, {{0, "b", 0, {}}, {1, "c", 0, {}}}}};
  EXPECT_EQ(c.GetFunCodeOptionList(0, 0), &c.options);
  ASSERT_NE(c.GetFunCodeOptionList(0, 3), nullptr);
  EXPECT_EQ(c.GetFunCodeOptionList(0, 3)->size(), 2u);
  EXPECT_EQ(c.GetFunCodeOptionList(0, 2), nullptr);
  c.displayType = 3;  // sub-option lists keyed by bit number
  c.options = {{2, "bit 2", 1, {{0, "low", 0, {}}}}};
  ASSERT_NE(c.GetFunCodeOptionList(0, 3), nullptr);
  EXPECT_EQ(c.GetFunCodeOptionList(0, 1), nullptr);
}

TEST(FunCodeOptions, ParserHelpers) {
  QString out = "x";
  const tagParamOption noSubs{1, "t", 1, {}};
  EXPECT_EQ(CFunCode().ParserDrop(0, noSubs, out), 0);
  EXPECT_EQ(out, "");
  const tagParamOption plain{1, "t", 0, {{0, "zero", 0, {}}}};
  out = "x";
  EXPECT_EQ(CFunCode().ParserDrop(0, plain, out), 1);
  EXPECT_EQ(out, "x");
  const tagParamOption named{1, "t", 1, {{0, "zero", 0, {}}, {1, "one", 0, {}}}};
  EXPECT_EQ(CFunCode().ParserDrop(1, named, out), 1);
  EXPECT_EQ(out, "one");
  out = "x";
  EXPECT_EQ(CFunCode().ParserBit(5, named, out), 0);
  EXPECT_EQ(out, "x");
}

// ---- selector links -------------------------------------------------------------------------------

TEST(FunCodeSelector, AmendValueFollowsTheLink) {
  CFunCode selector = Code(0, 16);
  CFunCode unitCode = Code(0, 16);
  CFunCode stepCode = Code(0, 16);
  stepCode.minimum = 0;
  stepCode.maximum = 1000;
  tagVariableFCode link;
  link.kind = 1;
  link.selectorValues = {"0", "1", "2"};
  link.entries = {{"H05-05", &unitCode, 0, {"p", "enc", "mm"}, 1},
                  {"H05-06", &stepCode, 0, {"1", "0.1", "0.01"}, 0},
                  {"H05-07", nullptr, 0, {"a", "b", "c"}, 1},
                  {"H05-08", &unitCode, 0, {"short"}, 1}};  // fewer texts than columns: left alone
  selector.selectorFlag = 1;
  selector.selectorLink = &link;
  selector.SetAmendValue(2);
  EXPECT_EQ(selector.amendValue, 2u);
  EXPECT_EQ(unitCode.unit, "mm");
  EXPECT_EQ(stepCode.decimals, 2);
  EXPECT_EQ(stepCode.rangeText, "0.00~10.00");
  selector.SetAmendValue(9);  // no column for 9: the first one
  EXPECT_EQ(unitCode.unit, "short");
  EXPECT_EQ(stepCode.decimals, 0);
  link.kind = 0;  // a load-time link does not follow
  selector.SetAmendValue(1);
  EXPECT_EQ(unitCode.unit, "short");
}

}  // namespace
