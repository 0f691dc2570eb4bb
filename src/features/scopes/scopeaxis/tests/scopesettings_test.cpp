// The oscilloscope settings file: the typed INI keys, defaults, fallbacks
// and a save read back.
#include "scopeaxis/scopesettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QFileInfo>
#include <csignal>

#include "childprocess.h"
#include "scopebase/inifile.h"
#include "win/profile.h"

namespace {

// Each test has its own temporary folder. Write goes through the profile functions instead of the
// save code, so loading is tested apart from saving.
class SettingsFile : public ::testing::Test {
 protected:
  void Write(const QString& section, const QString& key, const QString& value) {
    ASSERT_TRUE(WritePrivateProfileString(section, key, value, path()));
  }
  // Ends in a separator while path() passes the folder without one. Both name the same file,
  // because OscConfigPath adds the separator itself.
  QString folder() const { return dir.path() + "/"; }
  QString path() const { return scope::OscConfigPath(dir.path()); }
  QTemporaryDir dir;
};

TEST_F(SettingsFile, TypedKeysParseHexSignsAndStopAtTheFirstStrangeCharacter) {
  CIniFile ini;
  ini.SetFileName(path());
  EXPECT_FALSE(QFile::exists(path()));  // naming the file writes nothing
  struct Case {
    const char* text;
    int asInt;
    int asColor;
  };
  // Reading stops at the first character that does not fit, so 12abc gives 12. A key that is there
  // but has no digits, such as abc, gives 0 and not the default.
  const Case cases[] = {{"-20", -20, -20},       {"0x10", 16, 16},           {"12abc", 12, 12}, {"0xFF", 255, 255},
                        {"65280", 65280, 65280}, {"0X00FFFF", 65535, 65535}, {"abc", 0, 0}};
  for (const Case& c : cases) {
    Write("S", "K", c.text);
    Write("S", "COLOR", c.text);
    // Neither the default 7 nor any expected result, so a read that stored nothing would show.
    int v = -99;
    ini.ReadInt("K", "S", 7, &v);
    EXPECT_EQ(v, c.asInt) << c.text;
    int colour = -99;
    // The return value tells whether the key was found, not whether it made sense: abc returns 1
    // with colour 0, and the missing section below returns 0 with the default.
    EXPECT_EQ(ini.ReadColor(&colour, "S", 5), 1) << c.text;
    EXPECT_EQ(colour, c.asColor) << c.text;
  }
  int colour = 0;
  EXPECT_EQ(ini.ReadColor(&colour, "Empty", 5), 0);
  EXPECT_EQ(colour, 5);
  float f = 0;
  EXPECT_FLOAT_EQ(ini.ReadFloat("None", "S", 1.5f, &f), 1.5f);

  // Colours are written in decimal: 0x00FF00 is 255 x 256 = 65280. Floats get six decimals.
  ini.WriteColor("W", 0x00FF00);
  ini.WriteFloat("F", "W", 2.5f);
  EXPECT_EQ(GetPrivateProfileString("W", "COLOR", "", path()), "65280");
  EXPECT_EQ(GetPrivateProfileString("W", "F", "", path()), "2.500000");
}

TEST_F(SettingsFile, AMissingFileGivesTheDefaults) {
  const SCOPE_SETTINGS s = scope::LoadScopeSettings(folder());
  const int sel[4] = {1, 1, 3, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.channels[i].chnSel, sel[i]);
    EXPECT_EQ(s.channels[i].color, scope::kDefaultChannelColors[i]);
    EXPECT_FLOAT_EQ(s.channels[i].maxValue, 1000.f);
    EXPECT_FLOAT_EQ(s.channels[i].minValue, -1000.f);
  }
  EXPECT_EQ(s.sampCoef, 3);
  EXPECT_FALSE(s.sampCoefStored);
  EXPECT_EQ(s.sampNumbId, 6);
  EXPECT_EQ(s.autoRange, 1);
  EXPECT_EQ(s.discretePoint, 1);
}

TEST_F(SettingsFile, OutOfRangeValuesFallBack) {
  struct RangeCase {
    const char* max;
    const char* min;
    float keptMax;
    float keptMin;
  };
  // Equal and reversed ends fall back, and the limits of 1000000 are themselves allowed. The
  // smallest span kept is 0.1, so 0.09 is refused.
  const RangeCase ranges[] = {
      {"5", "5", 1000.f, -1000.f},       {"4", "5", 1000.f, -1000.f}, {"1000000", "-1000000", 1e6f, -1e6f},
      {"1000001", "0", 1000.f, -1000.f}, {"0.1", "0.0", 0.1f, 0.f},   {"0.09", "0", 1000.f, -1000.f},
  };
  for (const RangeCase& r : ranges) {
    // Sections count from 1 and the array from 0, so CHANNEL_02 is channels[1].
    Write("CHANNEL_02", "MAX_VALUE", r.max);
    Write("CHANNEL_02", "MIN_VALUE", r.min);
    const SCOPE_SETTINGS s = scope::LoadScopeSettings(folder());
    EXPECT_FLOAT_EQ(s.channels[1].maxValue, r.keptMax) << r.max << " " << r.min;
    EXPECT_FLOAT_EQ(s.channels[1].minValue, r.keptMin) << r.max << " " << r.min;
  }
  // A coefficient that falls back counts as none stored (the panel then
  // offers one the link carries).
  struct CoefCase {
    const char* text;
    int value;
    bool stored;
  };
  // Valid coefficients run from 1 to 100, so 0 and 101 fall back. A stored 3 equals the default
  // and still counts as stored.
  const CoefCase coefs[] = {{"0x10", 16, true},  {"0", 3, false}, {"101", 3, false},
                            {"12abc", 12, true}, {"", 3, false},  {"3", 3, true}};
  for (const CoefCase& c : coefs) {
    Write("PARAM_SET", "SAMP_COEF", c.text);
    const SCOPE_SETTINGS s = scope::LoadScopeSettings(folder());
    EXPECT_EQ(s.sampCoef, c.value) << c.text;
    EXPECT_EQ(s.sampCoefStored, c.stored) << c.text;
  }
  // Valid ids are 0 to 10. The values just outside, -1 and 11, give the default 6.
  const std::pair<const char*, int> ids[] = {{"11", 6}, {"-1", 6}, {"10", 10}, {"0", 0}};
  for (const auto& [text, value] : ids) {
    Write("PARAM_SET", "SAMP_NUMB_ID", text);
    EXPECT_EQ(scope::LoadScopeSettings(folder()).sampNumbId, value) << text;
  }
  // Text without digits reads as 0 and switches the option off, unlike a missing key, which leaves
  // it on.
  const std::pair<const char*, int> autos[] = {{"0", 0}, {"7", 1}, {"garbage", 0}};
  for (const auto& [text, value] : autos) {
    Write("PARAM_SET", "AUTO_RANGE", text);
    EXPECT_EQ(scope::LoadScopeSettings(folder()).autoRange, value) << text;
  }
}

TEST_F(SettingsFile, ASaveReadsBackAndColoursAreWrittenInDecimal) {
  Write("CHANNEL_01", "COLOR", "0xFF");
  SCOPE_SETTINGS s = scope::LoadScopeSettings(folder());
  EXPECT_EQ(s.channels[0].color, 255u);
  // Loading puts no bounds on the selection, so -1 must come back as it was saved.
  s.channels[3].chnSel = -1;
  s.channels[2].maxValue = 12.5f;
  s.channels[2].minValue = -2.25f;
  s.sampCoef = 17;
  s.sampNumbId = 2;
  scope::SaveChannelSettings(folder(), s);
  scope::SaveDisplaySettings(folder(), 0, 5);
  EXPECT_EQ(GetPrivateProfileString("CHANNEL_01", "COLOR", "", path()), "255");
  EXPECT_EQ(GetPrivateProfileString("CHANNEL_04", "CHN_SEL", "", path()), "-1");
  EXPECT_EQ(GetPrivateProfileString("PARAM_SET", "DISCRETE_POINT", "", path()), "1");
  const SCOPE_SETTINGS back = scope::LoadScopeSettings(folder());
  EXPECT_EQ(back.channels[3].chnSel, -1);
  EXPECT_FLOAT_EQ(back.channels[2].maxValue, 12.5f);
  EXPECT_FLOAT_EQ(back.channels[2].minValue, -2.25f);
  EXPECT_EQ(back.sampCoef, 17);
  EXPECT_EQ(back.sampNumbId, 2);
  EXPECT_EQ(back.autoRange, 0);
  EXPECT_EQ(back.discretePoint, 1);
}

TEST_F(SettingsFile, AReadOnlyFileStaysReadOnly) {
  Write("PARAM_SET", "SAMP_COEF", "9");
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  // Loading must work without write access and must not change the file's permissions to get it.
  EXPECT_EQ(scope::LoadScopeSettings(folder()).sampCoef, 9);
  EXPECT_FALSE(QFile::permissions(path()) & QFileDevice::WriteOwner);
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The channel panel's keys: two sets that differ in every key.
SCOPE_SETTINGS ChannelSet(int which) {
  SCOPE_SETTINGS s;
  for (int i = 0; i < 4; ++i) {
    // The first set counts 0 to 3 and the second 9 down to 6, so no channel has the same selection
    // in both and a mixed file cannot pass for either.
    s.channels[i].chnSel = which == 0 ? i : 9 - i;
    s.channels[i].color = which == 0 ? 0x10u + i : 0xABCDEFu - i;
    // The fractions .5 and .25 are exact in a float and fit in six decimals, so they survive the
    // file unchanged and can be compared with !=.
    s.channels[i].maxValue = which == 0 ? 100.f + i : 2000.5f + i;
    s.channels[i].minValue = which == 0 ? -100.f - i : -3000.25f - i;
  }
  s.sampCoef = which == 0 ? 4 : 55;
  s.sampNumbId = which == 0 ? 1 : 9;
  return s;
}

// Compares just the keys SaveChannelSettings writes. The display switches are left out, since that
// save does not touch them.
bool SameChannelSet(const SCOPE_SETTINGS& a, const SCOPE_SETTINGS& b) {
  for (int i = 0; i < 4; ++i) {
    const SCOPE_CHANNEL_SETTINGS& x = a.channels[i];
    const SCOPE_CHANNEL_SETTINGS& y = b.channels[i];
    if (x.chnSel != y.chnSel || x.color != y.color || x.maxValue != y.maxValue || x.minValue != y.minValue)
      return false;
  }
  return a.sampCoef == b.sampCoef && a.sampNumbId == b.sampNumbId;
}

// A program killed while it saves leaves the set it had or the set it was
// saving, never a mix; the next save removes what the killed one left.
TEST_F(SettingsFile, AKilledSaveLeavesTheOldSetOrTheNewOne) {
  const SCOPE_SETTINGS sets[2] = {ChannelSet(0), ChannelSet(1)};
  // Puts a whole set in the file before the first child starts, so there is an old set to fall
  // back on from round 0.
  scope::SaveChannelSettings(folder(), sets[0]);
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    // The child saves the two sets in turn and says so after each save; it
    // is killed as soon as it has said so (round % 4 + 1) times, in the middle
    // of its next save.
    const pid_t child = zelktest::StartChild([&] {
      ::close(saved[0]);
      // Starts with the set that is not in the file at round 0, then alternates, so that each save
      // replaces every key by a different value.
      for (int i = 1;; ++i) {
        scope::SaveChannelSettings(folder(), sets[i % 2]);
        const char done = 1;
        if (::write(saved[1], &done, 1) != 1) return 1;
      }
    });
    ASSERT_GT(child, 0);
    ::close(saved[1]);
    // The parent has closed its own write end, so if the child dies early the read returns 0 and
    // the assertion fails instead of waiting for ever.
    char done = 0;
    // Round 6 waits for 6 % 4 + 1 = 3 saves. The varying count makes the kill fall on saves of
    // either set.
    for (int k = 0; k <= round % 4; ++k) ASSERT_EQ(::read(saved[0], &done, 1), 1) << round;
    ::kill(child, SIGKILL);
    // Confirms that the child was killed and did not leave its loop through a failed write, and
    // collects it before the next round.
    EXPECT_EQ(zelktest::WaitForChild(child).status, zelktest::ChildResult::kSignalled);
    ::close(saved[0]);
    const SCOPE_SETTINGS back = scope::LoadScopeSettings(folder());
    // The moment of the kill is not controlled, so the old set and the new one are both right.
    EXPECT_TRUE(SameChannelSet(back, sets[0]) || SameChannelSet(back, sets[1])) << "round " << round;
  }
  scope::SaveChannelSettings(folder(), sets[0]);
  // Hidden files are listed too, so a leftover with a leading dot would also be noticed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kOscConfigFile});
  EXPECT_TRUE(SameChannelSet(scope::LoadScopeSettings(folder()), sets[0]));
}

// A save the disk cannot take (the file may not grow: the first keys of the
// new set would fit, the later ones would not) leaves the old set whole, and
// no temporary.
TEST_F(SettingsFile, AFailedSaveLeavesTheOldSet) {
  SCOPE_SETTINGS old = ChannelSet(0);
  scope::SaveChannelSettings(folder(), old);
  const qint64 size = QFileInfo(path()).size();
  // The colour of channel 4 goes from 19 to 16777215, six characters more, while 16 to 17 and the
  // id from 1 to 2 keep their length.
  SCOPE_SETTINGS grown = old;
  grown.channels[0].color = 0x11;      // as long as before
  grown.channels[3].color = 0xFFFFFF;  // longer
  grown.sampNumbId = 2;                // as long as before
  // Two bytes of room are fewer than the six the longer colour needs, so the write must fail near
  // the end of the file. The limit holds in a child process and leaves the test itself free.
  const zelktest::ChildResult r = zelktest::RunWithFileSizeLimit(size + 2, [&] {
    scope::SaveChannelSettings(folder(), grown);
    return 0;
  });
  // A normal exit shows that the failed write did not end the process by a signal.
  EXPECT_EQ(r.status, zelktest::ChildResult::kExited);
  EXPECT_TRUE(SameChannelSet(scope::LoadScopeSettings(folder()), old));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kOscConfigFile});
  // Without the limit the same save goes through.
  scope::SaveChannelSettings(folder(), grown);
  // Shows that the limit, and not the values, made the first attempt fail.
  EXPECT_TRUE(SameChannelSet(scope::LoadScopeSettings(folder()), grown));
}

}  // namespace
