/*
 * Chooses font face and height from the system language and a Windows version code. The functions
 * in zelk take these as parameters and can be tried with any combination; the global ones feed
 * them the system locale and the fixed version 6.2, which gives code 8.
 */
#include "zelkcontrols/skinfont.h"

#include <QLocale>
#include <cstdlib>

namespace {

constexpr int kLcidTaiwan = 1028;
constexpr int kLcidChina = 2052;
constexpr int kLcidHongKong = 3076;
constexpr int kLcidSingapore = 4100;
constexpr int kLcidMacau = 5124;
constexpr int kLcidEnglishUs = 1033;
// Windows 8 and later report version 6.2 to programs without a manifest for newer versions.
constexpr int kReportedMajor = 6;
constexpr int kReportedMinor = 2;
constexpr int kCaptionFontHeight = 14;
constexpr int kSmallFontHeight = 12;

bool ChineseSystem() { return zelk::IsChineseLocaleId(zelk::SystemLocaleId()); }

}  // namespace

namespace zelk {

bool IsChineseLocaleId(int lcid) {
  return lcid == kLcidTaiwan || lcid == kLcidChina || lcid == kLcidHongKong || lcid == kLcidSingapore ||
         lcid == kLcidMacau;
}

// Pairs not listed, such as 10.0, give 0, and the font functions then treat them like the old
// versions up to 5.
int WindowsVersionCode(int major, int minor) {
  if (major == 6 && minor == 2) return 8;
  if (major == 6 && minor == 1) return 7;
  if (major == 6 && minor == 0) return 6;
  if (major == 5 && minor == 1) return 5;
  if (major == 5 && minor == 0) return 4;
  return 0;
}

// In a Windows font request a negative height means character height and a positive one cell
// height. For 14 the result is -14 in Chinese with version 8, 14 with version 5, and 15 in other
// languages. The sign of h does not matter.
int FontHeightFor(int h, bool chinese, int windowsVersion) {
  if (chinese) return windowsVersion > 5 ? -std::abs(h) : std::abs(h);
  return std::abs(h) + 1;
}

QString DefaultFontFaceFor(bool chinese, int windowsVersion) {
  if (chinese) return windowsVersion > 5 ? QString::fromUtf8("微软雅黑") : QString::fromUtf8("宋体");
  return QStringLiteral("Times New Roman");
}

int SystemLocaleId() {
  const QLocale loc = QLocale::system();
  // Any language but Chinese is reported as US English; a Chinese locale with an unlisted
  // territory counts as China.
  if (loc.language() != QLocale::Chinese) return kLcidEnglishUs;
  switch (loc.territory()) {
    case QLocale::Taiwan: return kLcidTaiwan;
    case QLocale::HongKong: return kLcidHongKong;
    case QLocale::Singapore: return kLcidSingapore;
    case QLocale::Macau: return kLcidMacau;
    default: return kLcidChina;
  }
}

}  // namespace zelk

QString GetSystemLanguage() { return ChineseSystem() ? QStringLiteral("Chinese") : QStringLiteral("Other"); }

int GetWindowsVersion() { return zelk::WindowsVersionCode(kReportedMajor, kReportedMinor); }

int GetFontHeight(int h) { return zelk::FontHeightFor(h, ChineseSystem(), GetWindowsVersion()); }

int GetCaptionFontHeight() { return GetFontHeight(kCaptionFontHeight); }

int GetSmallFontHeight() { return GetFontHeight(kSmallFontHeight); }

QString GetDefaultFontFace() { return zelk::DefaultFontFaceFor(ChineseSystem(), GetWindowsVersion()); }
