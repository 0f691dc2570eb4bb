// Fuzz target: an oscilloscope settings file (OscConfig.ini), read by every
// schema and by the bus oscilloscopes' section readers; every value read
// lies within its clamp, and reading writes nothing.
#include <QFile>
#include <QFileInfo>

#include "../fuzzfiles.h"
#include "../fuzzsupport.h"
#include "scopebase/inifile.h"
#include "scopebase/oscini.h"

// Writes the input once and reads it under two schemas, then through the section readers on a
// CIniFile, checking the values after each step.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = (FuzzQuietLog(), true);
  (void)quiet;
  const QString path = FuzzFile(data, size, oscini::kFileName);
  // Taken before any reader runs, for the comparison at the end; it is the size that is compared,
  // not the content.
  const qint64 before = QFileInfo(path).size();
  // This schema sets its own coefficient keys, channel rule and colour switch, while tq170 below
  // keeps the defaults, so the reader runs with both settings.
  OSC_INI_SCHEMA tq210;
  tq210.coefKeys[0] = "CONT_SAMP_COEF";
  tq210.coefKeys[1] = "SING_SAMP_COEF";
  tq210.channelRule = OSC_INI_SCHEMA::CLAMP_TO_LAST;
  tq210.readColour = false;
  OSC_INI_SCHEMA tq170;
  for (const OSC_INI_SCHEMA& schema : {tq210, tq170}) {
    const OSC_INI_VALUES v = oscini::Read(FuzzFolder(), schema, 12, 6);
    FuzzCheck(v.spanId >= 0 && v.spanId < oscini::kSpanIds, "the span within its ids");
    for (int i = 0; i < OSC_INI_VALUES::kChannels; ++i)
      FuzzCheck(oscini::IsValidYRange(v.maxValue[i], v.minValue[i]), "a kept Y range");
  }
  CIniFile ini;
  ini.SetFileName(path);
  ini.TakeSnapshot();
  int coef = 0, span = 0, sel = 0;
  float maxValue = 0, minValue = 0;
  oscini::ReadCoefAndSpan(ini, "SAMP_COEF", 3, coef, span);
  FuzzCheck(coef >= oscini::kMinCoef && coef <= oscini::kMaxCoef, "the coefficient within 1..100");
  // The list length passed is 12, so a valid selection is 0 to 11, whatever number the file gives.
  oscini::ReadChannelSection(ini, "CHANNEL_01", 12, sel, maxValue, minValue);
  FuzzCheck(sel >= 0 && sel < 12, "the selection within the list");
  FuzzCheck(QFileInfo(path).size() == before, "reading writes nothing");
  return 0;
}
