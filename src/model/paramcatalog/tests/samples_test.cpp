// The sample definitions of share/device: each loads in both languages
// without an error line, names every code and option, and links its lists.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"
#include "paramcatalog/commandregisters.h"
#include "win/paths.h"

using testsupport::LogCapture;

namespace {

// One device definition with what its load must give. The counts are exact, so adding a code to or
// removing one from a definition means changing the number here too.
struct Sample {
  const char* path;  // as the device database writes it: ".\" relative, backslashes
  const char* family;
  unsigned codes;
};

// Order matters: the tests below take the servo set as kSamples[0], the first inverter as
// kSamples[1] and the bus module as kSamples[2]. Append new samples at the end.
const Sample kSamples[] = {
    {".\\device\\Elehydraulic_ProductLine\\QS7\\FuncCodeInf 1.0\\FunCodeInf.xml", "Servo", 500},
    {".\\device\\Inv_ProductLine\\TQ170\\FuncCodeInf 1.0\\FunCodeInf.xml", "TQ170", 65},
    {".\\device\\VivuZazudu_DEZir\\Module\\IOModule\\BM-IO16\\FuncCodeInf 1.0\\FunCodeInf.xml", "BusModule", 46},
    {".\\device\\Inv_ProductLine\\TQ210Plus\\FuncCodeInf 1.0\\FunCodeInf.xml", "TQ210Plus", 65},
    {".\\device\\Inv_ProductLine\\TQ210\\FuncCodeInf 1.0\\FunCodeInf.xml", "TQ210", 65},
};

// Visits depth first, an option before its own sub-options. The recursion ends at an option whose
// subOptions list is empty.
void ForEachOption(const std::vector<tagParamOption>& options, const std::function<void(const tagParamOption&)>& f) {
  for (const tagParamOption& o : options) {
    f(o);
    ForEachOption(o.subOptions, f);
  }
}

// Log lines that tell of something in a definition that was passed over.
bool IsWarning(const QString& line) {
  // The match is on case-sensitive pieces of the log wording, so rewording such a message in the
  // loader would let it pass unnoticed here. The spaces around "cut" keep words like "shortcut"
  // from matching.
  return line.contains(" [E] ") || line.contains("not used") || line.contains("ignored") || line.contains("left out") ||
         line.contains(" cut ");
}

TEST(SampleDefinitions, LoadCleanlyInBothLanguages) {
  // The log is one shared instance, so the level found here is kept and put back at the end for
  // the tests that run after this one.
  const CLog::Level level = CLog::Instance()->GetLevel();
  CLog::Instance()->SetLevel(CLog::LevelDebug);  // the passed-over texts are debug lines
  for (const Sample& s : kSamples) {
    for (int language : {testsupport::kEnglish, testsupport::kChinese}) {
      // Made before the load and anew for each pass, so that a line from one sample or language
      // isn't charged to the next.
      LogCapture log;
      testsupport::InstallLanguages();
      CFunCodeInterface set;
      // An assertion rather than an expectation, because every check below reads the loaded set.
      ASSERT_EQ(set.InitFunCode(s.path, s.family, "", 1, language, FCLimitAll), 1) << s.path;
      EXPECT_EQ(set.GetFunCodeCount(), s.codes) << s.path;
      QStringList warnings;
      for (const QString& line : log.Lines())
        if (IsWarning(line)) warnings << line;
      EXPECT_TRUE(warnings.isEmpty()) << s.path << "\n" << warnings.join("\n").toStdString();
      // An absent text file may be reported in words that IsWarning does not look for, so it gets
      // its own check. It runs in the Chinese pass as well.
      EXPECT_FALSE(log.Lines("is not present").join("\n").contains("FunCodeInf_LanEng.xml"));
      for (const CFunCode* c : *set.GetFunCodeVectorPtr()) {
        EXPECT_FALSE(c->name.isEmpty()) << c->number.toStdString();
        EXPECT_FALSE(c->groupName.isEmpty()) << c->number.toStdString();
        // The dash is part of the prefix: a group number "H0" would otherwise also fit the code
        // "H02-00".
        EXPECT_TRUE(c->number.startsWith(c->groupNumber + "-")) << c->number.toStdString();
        EXPECT_LE(c->minimum, c->maximum) << c->number.toStdString();
        // A default text of "-" exempts the code from the range check; otherwise the default must
        // lie within the limits, both ends included.
        EXPECT_TRUE(c->defaultText == "-" || (c->minimum <= c->defaultValue && c->defaultValue <= c->maximum))
            << c->number.toStdString();
        // The lookup returns a single record, so comparing pointers finds duplicates: of two codes
        // with the same number, at least one would get the other's record back. The address check
        // below works the same way.
        EXPECT_EQ(set.GetFunCodePtrByNum(c->number), c) << "numbers are unique: " << c->number.toStdString();
        EXPECT_EQ(set.GetFunCodePtrByAddr(c->regAddr), c) << "addresses are unique: " << c->number.toStdString();
        // Codes of these two kinds must have at least one option; for the other kinds an empty
        // list is accepted.
        if (c->parseKind == kParseOptionList || c->parseKind == kParseBitList) {
          EXPECT_FALSE(c->options.empty()) << c->number.toStdString();
        }
        ForEachOption(c->options,
                      [&](const tagParamOption& o) { EXPECT_FALSE(o.text.isEmpty()) << c->number.toStdString(); });
      }
      EXPECT_FALSE(set.GetOscAppFunCodePtr()->empty()) << s.path;
      for (const tagOscAppConfig& a : *set.GetOscAppFunCodePtr()) {
        // The application entry is tied to its code by number, while its own code field holds a
        // register address. Both must lead to the same code.
        const CFunCode* c = set.GetFunCodePtrByNum(a.name);
        ASSERT_NE(c, nullptr) << a.name.toStdString();
        EXPECT_EQ(static_cast<unsigned>(a.code), c->regAddr) << a.name.toStdString();
      }
      EXPECT_FALSE(set.GetDITermsListPtr()->empty()) << s.path;
      EXPECT_FALSE(set.GetDOTermsListPtr()->empty()) << s.path;
      for (const tagTermsStatusFCode& t : *set.GetTermsStatusListPtr())
        EXPECT_NE(t.code, nullptr) << t.number.toStdString();
      for (const tagChannelPar& ch : set.GetOscParInfoPtr()->channels) {
        EXPECT_FALSE(ch.name.isEmpty()) << ch.id;
        // A channel may come without a code number, and then no link is expected. With a number,
        // the link must have been resolved.
        if (!ch.number.isEmpty()) {
          EXPECT_NE(ch.code, nullptr) << ch.number.toStdString();
        }
      }
      for (const tagDeviceVersion& v : *set.GetSoftVerFCodePtr()) EXPECT_NE(v.code, nullptr) << v.number.toStdString();
      const tagMonitorControl& m = *set.GetMonitorParPtr();
      ASSERT_NE(m.runStatus.code, nullptr) << s.path;
      ASSERT_NE(m.fault.code, nullptr) << s.path;
      for (const QString& t : m.runStatus.texts) EXPECT_FALSE(t.isEmpty()) << s.path;
      for (const tagMonitorCommand& cmd : m.commands) EXPECT_FALSE(cmd.name.isEmpty()) << s.path;
    }
  }
  CLog::Instance()->SetLevel(level);
}

TEST(SampleDefinitions, ServoDrive) {
  testsupport::InstallLanguages();
  CFunCodeInterface set;
  ASSERT_EQ(set.InitFunCode(kSamples[0].path, "Servo", "", 1, testsupport::kEnglish, FCLimitAll), 1);
  // Register address = group * 256 + index.
  const CFunCode* mode = set.GetFunCodePtrByNum("H02-00");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->regAddr, 0x0200u);
  // The group part of a number is hexadecimal and the index part decimal: 0x2F1C splits into group
  // 0x2F and index 0x1C, which is 28, hence H2F-28.
  EXPECT_EQ(set.GetFunCodePtrByAddr(0x2F1C)->number, "H2F-28");
  EXPECT_EQ(mode->GetFCodeShowValue(1), "1");
  QString text;
  // The shown value above is the bare number "1"; ParserValue turns the same value into the
  // option's text and returns 1 when it has one.
  EXPECT_EQ(mode->ParserValue(static_cast<int>(mode->curValue), text), 1);
  EXPECT_EQ(text, "Position mode");
  // Widths, signs, radix, decimals.
  EXPECT_EQ(set.GetFunCodePtrByNum("H05-07")->width, 32);
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-00")->signedFlag, 1);
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-34")->GetFCodeShowValue(1), "0x0000");
  EXPECT_EQ(set.GetFunCodePtrByNum("H08-00")->GetFCodeShowValue(1), "25.0");
  EXPECT_EQ(set.GetFunCodePtrByNum("H0A-02")->parseKind, kParseFiveSeg);
  EXPECT_EQ(set.GetFunCodePtrByNum("H04-22")->options.size(), 5u);
  // Dynamic limits.
  EXPECT_EQ(set.GetFunCodePtrByNum("H06-08")->GetMaxFCodePtr(), set.GetFunCodePtrByNum("H06-07"));
  // One code can limit several others: H06-07 is the upper limit of H06-08 and the lower limit of
  // H0A-08. The links are pointers to the set's own records.
  EXPECT_EQ(set.GetFunCodePtrByNum("H0A-08")->GetMinFCodePtr(), set.GetFunCodePtrByNum("H06-07"));
  // A limit that comes from another code is printed as that code's number, not as its present
  // value.
  EXPECT_EQ(set.GetFunCodePtrByNum("H06-08")->GetFunCodeArea(), "0~H06-07");
  // Terminal lists: DI1-DI10, DO1-DO5, VDI1-VDI8, VDO1-VDO4.
  EXPECT_EQ(set.GetDITermsListPtr()->size(), 10u);
  EXPECT_EQ(set.GetDITermsListPtr()->front()->number, "H03-02");
  EXPECT_EQ(set.GetDOTermsListPtr()->size(), 5u);
  EXPECT_EQ(set.GetDI2TermsListPtr()->size(), 8u);
  EXPECT_EQ(set.GetDO2TermsListPtr()->size(), 4u);
  // Oscilloscope: entry 0 none, 1 DI, 2 DO, at least four variables.
  const tagOscParInfo& osc = *set.GetOscParInfoPtr();
  ASSERT_GE(osc.channels.size(), 4u);
  EXPECT_EQ(osc.channels[1].id, 1);
  EXPECT_EQ(osc.channels[2].id, 2);
  // Channels link to the set's own record, so the pointers must be equal, not merely the numbers.
  EXPECT_EQ(osc.channels[3].code, set.GetFunCodePtrByNum("H0B-00"));
  EXPECT_FLOAT_EQ(osc.channels[5].scale, 0.1f);
  ASSERT_EQ(osc.bitChannels.size(), 1u);
  EXPECT_EQ(osc.bitChannels[0].bits[1], "Servo on");
  EXPECT_EQ(osc.triggers.size(), 7u);
  // Monitor control, versions, units, tuning, faults.
  const tagMonitorControl& m = *set.GetMonitorParPtr();
  EXPECT_EQ(m.runStatus.code->regAddr, 0x0B32u);
  EXPECT_EQ(m.runStatus.texts.size(), 4);
  EXPECT_EQ(m.statusWord.values.size(), 4u);
  ASSERT_EQ(m.commands.size(), 4u);
  EXPECT_EQ(m.commands[2].name, "Fault reset");
  ASSERT_EQ(set.GetSoftVerFCodePtr()->size(), 2u);
  EXPECT_EQ(set.GetSoftVerFCodePtr()->at(0).code->curValue, 0u);
  // The version entry must not share the set's H01-00 record. This compares pointers, so it says
  // nothing about the two records' contents.
  EXPECT_NE(set.GetSoftVerFCodePtr()->at(0).code, set.GetFunCodePtrByNum("H01-00"));
  EXPECT_EQ(set.GetFunCodePtrByNum("H08-15")->unit, "times");
  EXPECT_EQ(set.GetTuneFCode()->size(), 6u);
  EXPECT_EQ(set.GetTuneFCode()->at(2).code, set.GetFunCodePtrByNum("H08-00"));
  EXPECT_EQ(set.GetStatusTuneToStop(), 1);
  ASSERT_NE(set.GetErrorInfo(0x101), nullptr);
  EXPECT_EQ(set.GetErrorInfo(0x101)->name, "Parameter abnormal");
  // GetErrorStatus takes the fault from the current value of the monitor's fault code, so the
  // value has to be set first. 0x620 is shown by its hexadecimal digits, giving "E 620.0".
  set.GetMonitorParPtr()->fault.code->SetCurValue(0x620);
  EXPECT_EQ(set.GetErrorStatus(text), 1);
  EXPECT_EQ(text, "E 620.0");
  // Home page, selector links, applications.
  EXPECT_EQ(set.GetDevMonitorPar()->size(), 4u);
  EXPECT_EQ(set.GetDevControlPar()->size(), 2u);
  EXPECT_EQ(set.GetFunCodePtrByNum("H05-30")->selectorFlag, 1);
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-24")->decimals, 2);
  // Amending the selector H05-30 changes the unit of H05-05 in the loaded set, with no reload. The
  // unit must therefore be read after this call.
  set.GetFunCodePtrByNum("H05-30")->SetAmendValue(2);
  EXPECT_EQ(set.GetFunCodePtrByNum("H05-05")->unit, "mm");
  EXPECT_EQ(set.GetIndustryAppPtr()->size(), 5u);
  const std::vector<tagOscAppConfig>& apps = *set.GetOscAppFunCodePtr();
  ASSERT_EQ(apps.size(), 16u);
  EXPECT_EQ(apps[0].id, 1);
  // By the rule above, 0x3200 is group 0x32, index 0.
  EXPECT_EQ(apps[0].code, 0x3200);
  EXPECT_EQ(apps[0].description, "Start(1)\r\nstop(0)");
}

TEST(SampleDefinitions, ChineseTexts) {
  testsupport::InstallLanguages();
  CFunCodeInterface set;
  ASSERT_EQ(set.InitFunCode(kSamples[0].path, "Servo", "", 1, testsupport::kChinese, FCLimitAll), 1);
  EXPECT_EQ(set.GetFunCodePtrByNum("H02-00")->name, QString::fromUtf8("控制模式选择"));
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-19")->unit, QString::fromUtf8("秒"));
  QString text;
  set.GetMonitorParPtr()->fault.code->SetCurValue(0);
  // With a fault value of 0 the result is 0, but the text is still filled in, in the language of
  // the set.
  EXPECT_EQ(set.GetErrorStatus(text), 0);
  EXPECT_EQ(text, QString::fromUtf8("无故障"));
  // The set already loaded changes its names and units in place. The codes are looked up again
  // afterwards rather than kept across the switch.
  EXPECT_EQ(set.ChangeLanguage(testsupport::kEnglish), 1);
  EXPECT_EQ(set.GetFunCodePtrByNum("H02-00")->name, "Control mode");
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-19")->unit, "s");
}

TEST(SampleDefinitions, InverterAndBusModule) {
  testsupport::InstallLanguages();
  CFunCodeInterface tq;
  ASSERT_EQ(tq.InitFunCode(kSamples[1].path, "TQ170", "", 1, testsupport::kEnglish, FCLimitAll), 1);
  EXPECT_EQ(tq.GetFunCodePtrByNum("F0-08")->GetMaxFCodePtr(), tq.GetFunCodePtrByNum("F0-10"));
  EXPECT_EQ(tq.GetFunCodePtrByNum("F0-08")->GetFCodeShowValue(1), "50.00");
  EXPECT_EQ(tq.GetOscAppFunCodePtr()->size(), 16u);
  tq.GetMonitorParPtr()->fault.code->SetCurValue(9);
  QString text;
  EXPECT_EQ(tq.GetErrorStatus(text), 1);
  // This set shows the fault number without the ".0" part that the servo's text has.
  EXPECT_EQ(text, "E 9");
  EXPECT_EQ(tq.GetErrorInfo(9)->name, "Undervoltage");

  CFunCodeInterface bm;
  ASSERT_EQ(bm.InitFunCode(kSamples[2].path, "BusModule", "", 1, testsupport::kEnglish, FCLimitAll), 1);
  EXPECT_EQ(bm.GetRPParamGrid()->size(), 2u);
  EXPECT_EQ(bm.GetTPParamGrid()->size(), 5u);
  const PDOGroupMap& rx = *bm.GetRPDOGroup();
  // Checked first because at() throws when group 1 is missing from the map.
  ASSERT_EQ(rx.count(1), 1u);
  EXPECT_EQ(rx.at(1).at(0).mapCode->number, "P3-00");
  // One group entry can link two codes, here mapCode and secondCode, and both have to be resolved
  // by the load.
  EXPECT_EQ(rx.at(1).at(0).secondCode->regAddr, 0x2301u);
  EXPECT_EQ(bm.GetTPDOGroup()->at(1).size(), 2u);
}

}  // namespace

namespace {

// The sample sets and the codes they mark as command registers.
struct CommandSample {
  const char* path;
  const char* family;
  // The full list in the order of the set's code vector: the comparison below fails on a missing
  // code, an extra one or a different order.
  QStringList commands;
};

}  // namespace

// Command registers are known from the set's own definitions (its home-page
// commands, the monitor's commands, the strobe of a guarded run command, the
// codes they mark as commands) and the registers pages command by address; a parameter at an address another
// family uses for a command (a Kelq module's P0-00 at 0x2000, a servo's
// H0D-05 at 0x0D05) stays a parameter.
TEST(SampleDefinitions, MarkTheirCommandRegisters) {
  // H0D-05 is listed for the second servo set but not for the first, though both load as the same
  // family. The mark has to follow each set's definitions, not a number or address common to the
  // family.
  const CommandSample samples[] = {
      {".\\device\\VivuZazudu_DEZir\\Module\\Inverter\\KQ-I200\\FuncCodeInf 1.0\\FunCodeInf.xml",
       "Kelq",
       {"A0-01", "A0-02", "A0-04"}},
      {".\\device\\VivuZazudu_DEZir\\Module\\Inverter\\KQ-I400\\FuncCodeInf 1.0\\FunCodeInf.xml",
       "Kelq",
       {"A0-01", "A0-02", "A0-04"}},
      {".\\device\\Elehydraulic_ProductLine\\QS7\\FuncCodeInf 1.0\\FunCodeInf.xml",
       "Servo",
       {"H0C-50", "H0C-51", "H0D-11", "H2F-01", "H2F-16", "H2F-23", "H2F-33", "H2F-54"}},
      // The tuning pages' servo-on, positioning-run, limit, self-adaptation
      // and analysis-run commands (H2F-xx) are marked by the definitions.
      {".\\device\\Elehydraulic_ProductLine\\RZ330\\FuncCodeInf 1.0\\FunCodeInf.xml",
       "Servo",
       {"H0C-50", "H0C-51", "H0D-01", "H0D-05", "H2F-01", "H2F-16", "H2F-23", "H2F-33", "H2F-54"}},
      {".\\device\\Inv_ProductLine\\Module\\Inverter\\470_Inv\\FuncCodeInf 1.1\\FunCodeInf.xml", "TQ", {"H70-01"}},
  };
  testsupport::InstallLanguages();
  for (const CommandSample& s : samples) {
    CFunCodeInterface set;
    ASSERT_EQ(set.InitFunCode(s.path, s.family, "", 1, testsupport::kEnglish, FCLimitAll), 1) << s.path;
    QStringList marked;
    for (const CFunCode* c : *set.GetFunCodeVectorPtr())
      if (cmdreg::IsCommandRegister(*c)) marked << c->number;
    EXPECT_EQ(marked, s.commands) << s.path << ": " << marked.join(", ").toStdString();
    // A copy (a page's, a worker's) keeps the mark.
    for (const CFunCode* c : *set.GetFunCodeVectorPtr()) {
      // Construction from a pointer and assignment are separate ways to copy a code, and a field
      // can get lost in either, so both are tested, for marked and unmarked codes alike.
      CFunCode copy(c);
      CFunCode assigned;
      assigned = *c;
      EXPECT_EQ(copy.commandRegister, c->commandRegister) << c->number.toStdString();
      EXPECT_EQ(assigned.commandRegister, c->commandRegister) << c->number.toStdString();
    }
  }
}
