/*
 * Keeps the oscilloscope's settings as keys of an INI file in a given folder. Loading begins with
 * the defaults and falls back to them when a Y range, the coefficient or the sample number id is
 * out of bounds. Saving is split in two, so that the channel keys and the display switches can be
 * written without touching each other. Each save puts its writes between a begin and a commit.
 */
#include "scopeaxis/scopesettings.h"

#include "scopebase/inifile.h"
#include "win/paths.h"

namespace {
constexpr const char* kParamSection = "PARAM_SET";
constexpr int kNoSampCoef = 0;  // outside 1..100: read as missing
QString ChannelSection(int i) { return QString::asprintf("CHANNEL_%02d", i + 1); }
}  // namespace

// These values double as the read defaults: LoadScopeSettings passes the selection and colour set
// here as what a missing key gives.
SCOPE_SETTINGS::SCOPE_SETTINGS() {
  for (int i = 0; i < 4; ++i) {
    channels[i].chnSel = i < 2 ? 1 : 3;
    channels[i].color = scope::kDefaultChannelColors[i];
  }
}

namespace scope {

QString OscConfigPath(const QString& folder) { return win::WithTrailingSeparator(folder) + kOscConfigFile; }

// Both ends must lie within the limit and the span must reach the minimum, which also refuses
// equal or reversed ends.
bool IsValidYRange(float maxValue, float minValue) {
  if (maxValue > kRangeLimit || maxValue < -kRangeLimit) return false;
  if (minValue > kRangeLimit || minValue < -kRangeLimit) return false;
  return maxValue - minValue >= kMinRangeSpan;
}

SCOPE_SETTINGS LoadScopeSettings(const QString& folder) {
  SCOPE_SETTINGS s;
  CIniFile ini;
  ini.SetFileName(OscConfigPath(folder));
  ini.TakeSnapshot();  // every key from one reading
  for (int i = 0; i < 4; ++i) {
    SCOPE_CHANNEL_SETTINGS& c = s.channels[i];
    const QString section = ChannelSection(i);
    ini.ReadInt("CHN_SEL", section, c.chnSel, &c.chnSel);
    int colour = 0;
    ini.ReadColor(&colour, section, static_cast<int>(c.color));
    c.color = static_cast<COLORREF>(colour);
    ini.ReadFloat("MAX_VALUE", section, kDefaultMaxValue, &c.maxValue);
    ini.ReadFloat("MIN_VALUE", section, kDefaultMinValue, &c.minValue);
    // Both ends fall back together. Keeping a minimum of 2000 beside the default maximum of 1000
    // would turn the range upside down.
    if (!IsValidYRange(c.maxValue, c.minValue)) {
      c.maxValue = kDefaultMaxValue;
      c.minValue = kDefaultMinValue;
    }
  }
  ini.ReadInt("SAMP_COEF", kParamSection, kNoSampCoef, &s.sampCoef);
  // Decided before the default goes in, because a stored 3 and a missing key both end as 3 and
  // only this flag tells them apart.
  s.sampCoefStored = s.sampCoef >= 1 && s.sampCoef <= 100;
  if (!s.sampCoefStored) s.sampCoef = kDefaultSampCoef;
  ini.ReadInt("SAMP_NUMB_ID", kParamSection, kDefaultSampNumbId, &s.sampNumbId);
  if (s.sampNumbId < 0 || s.sampNumbId >= kSampNumbIds) s.sampNumbId = kDefaultSampNumbId;
  int on = 1;
  ini.ReadInt("AUTO_RANGE", kParamSection, 1, &on);
  // Any number but 0 means on, so 7 loads as 1. A missing key is on as well, through the default
  // of 1.
  s.autoRange = on != 0 ? 1 : 0;
  ini.ReadInt("DISCRETE_POINT", kParamSection, 1, &on);
  s.discretePoint = on != 0 ? 1 : 0;
  return s;
}

void SaveChannelSettings(const QString& folder, const SCOPE_SETTINGS& settings) {
  if (folder.isEmpty()) return;
  CIniFile ini;
  ini.SetFileName(OscConfigPath(folder));
  ini.BeginWrites();  // the channel panel's keys are one set: all written, or none
  for (int i = 0; i < 4; ++i) {
    const SCOPE_CHANNEL_SETTINGS& c = settings.channels[i];
    const QString section = ChannelSection(i);
    ini.WriteInt("CHN_SEL", section, c.chnSel);
    ini.WriteColor(section, c.color);
    ini.WriteFloat("MAX_VALUE", section, c.maxValue);
    ini.WriteFloat("MIN_VALUE", section, c.minValue);
  }
  ini.WriteInt("SAMP_COEF", kParamSection, settings.sampCoef);
  ini.WriteInt("SAMP_NUMB_ID", kParamSection, settings.sampNumbId);
  ini.CommitWrites();
}

// Writes only the two switches, so a change of display options leaves the channel keys alone.
// Values are reduced to 0 or 1: a 5 is stored as 1.
void SaveDisplaySettings(const QString& folder, int autoRange, int discretePoint) {
  if (folder.isEmpty()) return;
  CIniFile ini;
  ini.SetFileName(OscConfigPath(folder));
  ini.BeginWrites();
  ini.WriteInt("AUTO_RANGE", kParamSection, autoRange != 0 ? 1 : 0);
  ini.WriteInt("DISCRETE_POINT", kParamSection, discretePoint != 0 ? 1 : 0);
  ini.CommitWrites();
}

}  // namespace scope
