// The oscilloscope settings file "OscConfig.ini" of a device's data folder
// as the family oscilloscopes keep it: per channel ([CHANNEL_01] ..
// [CHANNEL_04]) the chosen variable's position in the window's list
// (CHN_SEL), the curve's colour (COLOR) and Y range (MAX_VALUE, MIN_VALUE);
// in [PARAM_SET] the sampling coefficients and the time window
// (SAMP_NUMB_ID). The oscilloscopes differ in their coefficient keys, their
// defaults and what they do with a value out of range: each names its rules
// in an OSC_INI_SCHEMA.
#pragma once

#include <QString>

#include "win/types.h"

class CIniFile;

struct OSC_INI_SCHEMA {
  // What a CHN_SEL outside the variable list becomes.
  enum ChannelRule : int {
    CLAMP_TO_LAST = 0,  // the list's last entry
    KEEP = 1,           // read as it is (the panel decides)
  };
  const char* coefKeys[2] = {"SAMP_COEF", nullptr};  // one or two coefficients
  int coefDefault = 3;                               // also the value of one outside 1..100
  int chnSelDefault = 1;
  ChannelRule channelRule = KEEP;
  bool readColour = true;  // COLOR read back (else only written)
};

struct OSC_INI_VALUES {
  static constexpr int kChannels = 4;
  int chnSel[kChannels] = {1, 1, 1, 1};
  COLORREF colour[kChannels] = {0x0000FF, 0x00FFFF, 0xCBC0FF, 0x00FF00};
  float maxValue[kChannels] = {1000.f, 1000.f, 1000.f, 1000.f};
  float minValue[kChannels] = {-1000.f, -1000.f, -1000.f, -1000.f};
  int coef[2] = {3, 3};
  int spanId = 6;
};

namespace oscini {

constexpr const char* kFileName = "OscConfig.ini";
constexpr COLORREF kDefaultColours[4] = {0x0000FF, 0x00FFFF, 0xCBC0FF, 0x00FF00};
constexpr int kMinCoef = 1;
constexpr int kMaxCoef = 100;
constexpr int kSpanIds = 11;
constexpr int kDefaultSpanId = 6;
constexpr float kDefaultMax = 1000.f;
constexpr float kDefaultMin = -1000.f;
constexpr float kRangeLimit = 1000000.f;
constexpr float kMinRangeSpan = 0.099975f;

// True when a Y range is kept: both ends within +-1000000, at least 0.099975 apart.
bool IsValidYRange(float maxValue, float minValue);
// The file of a folder (a path only: nothing is created).
QString FilePath(const QString& folder);
// Reads every key by the schema: `listCount` is the size of the variable
// list (for CLAMP_TO_LAST), `spanDefault` the SAMP_NUMB_ID of a file without
// one (an out-of-range one becomes kDefaultSpanId).
OSC_INI_VALUES Read(const QString& folder, const OSC_INI_SCHEMA& schema, int listCount, int spanDefault);
// Writes every key of the schema as one set (one replacement of the file:
// all of them or, when it cannot be written, none); nothing for an empty folder.
void Write(const QString& folder, const OSC_INI_SCHEMA& schema, const OSC_INI_VALUES& values);
// The bus oscilloscopes' PARAM_SET values: the coefficient under `coefKey`
// (`coefDefault` when missing, 1 outside 1..100) and SAMP_NUMB_ID (6 when
// missing or outside 0..10).
void ReadCoefAndSpan(CIniFile& ini, const QString& coefKey, int coefDefault, int& coef, int& span);
// A channel section of the bus oscilloscopes: CHN_SEL (0 when missing; the
// last index of a list of `listCount` entries when outside it) and the Y
// range (1000 and -1000 when missing or not a valid range).
void ReadChannelSection(CIniFile& ini, const QString& section, int listCount, int& sel, float& maxValue,
                        float& minValue);

}  // namespace oscini
