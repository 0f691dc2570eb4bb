/*
 * Loads and stores a scope's settings: for each channel a selection, colour and Y range, and for
 * the whole scope two coefficients and a span. Read checks what it gets and replaces values out of
 * range, with the schema deciding which keys exist and which defaults apply. Write stores the
 * values as one set. ReadCoefAndSpan and ReadChannelSection do similar checks on an ini object
 * that the caller has already bound.
 */
#include "scopebase/oscini.h"

#include "scopebase/inifile.h"
#include "win/paths.h"

namespace oscini {

namespace {
constexpr const char* kParamSection = "PARAM_SET";
// Sections count from 1: channel 0 is CHANNEL_01.
QString ChannelSection(int i) { return QString::asprintf("CHANNEL_%02d", i + 1); }
}  // namespace

bool IsValidYRange(float maxValue, float minValue) {
  if (maxValue > kRangeLimit || maxValue < -kRangeLimit) return false;
  if (minValue > kRangeLimit || minValue < -kRangeLimit) return false;
  // The difference is signed, so a maximum of 1 with a minimum of 5 gives -4, not 4. A NaN passes
  // the limit tests above but makes this comparison false.
  return maxValue - minValue >= kMinRangeSpan;
}

QString FilePath(const QString& folder) { return win::WithTrailingSeparator(folder) + kFileName; }

OSC_INI_VALUES Read(const QString& folder, const OSC_INI_SCHEMA& schema, int listCount, int spanDefault) {
  OSC_INI_VALUES v;
  CIniFile ini;
  ini.SetFileName(FilePath(folder));
  for (int i = 0; i < OSC_INI_VALUES::kChannels; ++i) {
    const QString section = ChannelSection(i);
    ini.ReadInt("CHN_SEL", section, schema.chnSelDefault, &v.chnSel[i]);
    // With a list of 8, a stored 12 or -1 becomes 7. Under another channelRule the stored number
    // is returned unchecked, and the caller has to allow for that.
    if (schema.channelRule == OSC_INI_SCHEMA::CLAMP_TO_LAST && (v.chnSel[i] < 0 || v.chnSel[i] > listCount - 1)) {
      v.chnSel[i] = listCount - 1;
    }
    v.colour[i] = kDefaultColours[i];
    if (schema.readColour) {
      int colour = 0;
      if (ini.ReadColor(&colour, section, static_cast<int>(kDefaultColours[i])))
        v.colour[i] = static_cast<COLORREF>(colour);
    }
    ini.ReadFloat("MAX_VALUE", section, kDefaultMax, &v.maxValue[i]);
    ini.ReadFloat("MIN_VALUE", section, kDefaultMin, &v.minValue[i]);
    // Maximum and minimum are replaced together, as a stored limit paired with a default one could
    // again form an invalid range.
    if (!IsValidYRange(v.maxValue[i], v.minValue[i])) {
      v.maxValue[i] = kDefaultMax;
      v.minValue[i] = kDefaultMin;
    }
  }
  for (int k = 0; k < 2; ++k) {
    v.coef[k] = schema.coefDefault;
    // A null key means the schema lacks this coefficient; it keeps the default, and Write skips it
    // too.
    if (!schema.coefKeys[k]) continue;
    ini.ReadInt(schema.coefKeys[k], kParamSection, schema.coefDefault, &v.coef[k]);
    if (v.coef[k] < kMinCoef || v.coef[k] > kMaxCoef) v.coef[k] = schema.coefDefault;
  }
  ini.ReadInt("SAMP_NUMB_ID", kParamSection, spanDefault, &v.spanId);
  // Two fallbacks apply: a missing key gives the caller's spanDefault, a stored number out of
  // range gives kDefaultSpanId.
  if (v.spanId < 0 || v.spanId >= kSpanIds) v.spanId = kDefaultSpanId;
  return v;
}

void Write(const QString& folder, const OSC_INI_SCHEMA& schema, const OSC_INI_VALUES& values) {
  if (folder.isEmpty()) return;
  CIniFile ini;
  ini.SetFileName(FilePath(folder));
  // One set, one replacement of the file: a kill mid-save leaves the old settings whole.
  ini.BeginWrites();
  for (int i = 0; i < OSC_INI_VALUES::kChannels; ++i) {
    const QString section = ChannelSection(i);
    ini.WriteInt("CHN_SEL", section, values.chnSel[i]);
    // Colours are written even when the schema does not read them back.
    ini.WriteColor(section, values.colour[i]);
    ini.WriteFloat("MAX_VALUE", section, values.maxValue[i]);
    ini.WriteFloat("MIN_VALUE", section, values.minValue[i]);
  }
  for (int k = 0; k < 2; ++k) {
    if (schema.coefKeys[k]) ini.WriteInt(schema.coefKeys[k], kParamSection, values.coef[k]);
  }
  ini.WriteInt("SAMP_NUMB_ID", kParamSection, values.spanId);
  ini.CommitWrites();
}

void ReadCoefAndSpan(CIniFile& ini, const QString& coefKey, int coefDefault, int& coef, int& span) {
  coef = coefDefault;
  ini.ReadInt(coefKey, QStringLiteral("PARAM_SET"), coefDefault, &coef);
  if (coef < kMinCoef || coef > kMaxCoef) coef = 1;
  span = kDefaultSpanId;
  ini.ReadInt(QStringLiteral("SAMP_NUMB_ID"), QStringLiteral("PARAM_SET"), kDefaultSpanId, &span);
  if (span < 0 || span >= kSpanIds) span = kDefaultSpanId;
}

void ReadChannelSection(CIniFile& ini, const QString& section, int listCount, int& sel, float& maxValue,
                        float& minValue) {
  sel = 0;
  ini.ReadInt(QStringLiteral("CHN_SEL"), section, 0, &sel);
  // Applied without regard to a schema: with a list of 5, a stored 5 becomes 4.
  if (sel < 0 || sel >= listCount) sel = listCount - 1;
  maxValue = kDefaultMax;
  minValue = kDefaultMin;
  ini.ReadFloat(QStringLiteral("MAX_VALUE"), section, kDefaultMax, &maxValue);
  ini.ReadFloat(QStringLiteral("MIN_VALUE"), section, kDefaultMin, &minValue);
  if (!IsValidYRange(maxValue, minValue)) {
    maxValue = kDefaultMax;
    minValue = kDefaultMin;
  }
}

}  // namespace oscini
