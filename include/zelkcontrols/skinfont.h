// The font choice by system language and Windows version.
//
// The system language is "Chinese" when the user's locale is Chinese (the
// Windows locale ids 1028, 2052, 3076, 4100 and 5124: Taiwan, China, Hong
// Kong, Singapore, Macau), otherwise "Other".
// The Windows version: this program reports 8 (version 6.2), which is what
// Windows 8 and every later Windows report to programs like it; the table
// below keeps the older answers for completeness.
#pragma once

#include <QString>

// "Chinese" or "Other".
QString GetSystemLanguage();
// 8 for version 6.2, 7 for 6.1, 6 for 6.0, 5 for 5.1, 4 for 5.0, 0 otherwise.
int GetWindowsVersion();
// -abs(h) on a Chinese system with GetWindowsVersion above 5; abs(h) on a
// Chinese system with a lower value (0 included); abs(h) + 1 otherwise.
int GetFontHeight(int h);
int GetCaptionFontHeight();  // GetFontHeight(14)
int GetSmallFontHeight();    // GetFontHeight(12)
// "微软雅黑" on a Chinese system with GetWindowsVersion above 5, "宋体" on
// another Chinese system, "Times New Roman" otherwise.
QString GetDefaultFontFace();

namespace zelk {

// The rules above for a given system.
bool IsChineseLocaleId(int lcid);
int WindowsVersionCode(int major, int minor);
int FontHeightFor(int h, bool chinese, int windowsVersion);
QString DefaultFontFaceFor(bool chinese, int windowsVersion);
// The Windows locale id of the user's locale (2052 for zh_CN, ...; 1033 for
// anything not Chinese).
int SystemLocaleId();

}  // namespace zelk
