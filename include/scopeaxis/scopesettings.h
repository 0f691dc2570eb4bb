// The oscilloscope settings file OscConfig.ini of one device: per channel the
// selected channel, colour and Y range ([CHANNEL_01] .. [CHANNEL_04]), and the
// sampling and display settings ([PARAM_SET]). Read when the oscilloscope
// opens, written when it closes; values out of range fall back to defaults.
#pragma once

#include <QString>

#include "win/types.h"

constexpr const char* kOscConfigFile = "OscConfig.ini";

struct SCOPE_CHANNEL_SETTINGS {
  int chnSel = 1;           // the channel combo's index (-1 none)
  COLORREF color = 0;       // 0x00BBGGRR
  float maxValue = 1000.f;  // Y range
  float minValue = -1000.f;
};

struct SCOPE_SETTINGS {
  SCOPE_CHANNEL_SETTINGS channels[4];
  int sampCoef = 3;             // 1..100
  bool sampCoefStored = false;  // the file held a valid SAMP_COEF
  int sampNumbId = 6;           // 0..10, index of the time window
  int autoRange = 1;            // range the channels when a sampling ends
  int discretePoint = 1;        // tips and cursors at sample points

  SCOPE_SETTINGS();
};

namespace scope {

constexpr COLORREF kDefaultChannelColors[4] = {0x0000FF, 0x00FFFF, 0xCBC0FF, 0x00FF00};
constexpr int kDefaultSampCoef = 3;
constexpr int kDefaultSampNumbId = 6;
constexpr int kSampNumbIds = 11;
constexpr float kDefaultMaxValue = 1000.f;
constexpr float kDefaultMinValue = -1000.f;
constexpr float kRangeLimit = 1000000.f;
constexpr float kMinRangeSpan = 0.099975f;

// The path of the settings file in `folder` (a separator is put between).
QString OscConfigPath(const QString& folder);
// True when a Y range is kept: both within +-1000000 and at least 0.099975 apart.
bool IsValidYRange(float maxValue, float minValue);
// Every key of the file (creating an empty file when missing).
SCOPE_SETTINGS LoadScopeSettings(const QString& folder);
// The channel sections and SAMP_COEF, SAMP_NUMB_ID (the channel panel's keys).
void SaveChannelSettings(const QString& folder, const SCOPE_SETTINGS& settings);
// AUTO_RANGE and DISCRETE_POINT (the tool panel's keys), as 0 or 1.
void SaveDisplaySettings(const QString& folder, int autoRange, int discretePoint);

}  // namespace scope
