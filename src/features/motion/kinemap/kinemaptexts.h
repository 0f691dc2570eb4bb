// The language texts of the cam page's own messages (the page's fixed
// Chinese texts are its own literals). share/language/<language>/kinemap.txt.
#pragma once

namespace kinemap {

// Cam tables refused before anything is written (%1 the key point from 0, %2 the value).
constexpr int kTextFirstPointMoved = 42000;  // %1 %2 the first key point, sent as (0, 0)
constexpr int kTextMasterRange = 42001;
constexpr int kTextSlaveRange = 42002;
constexpr int kTextSpeedRange = 42003;
constexpr int kTextNotIncreasing = 42004;
constexpr int kTextNotANumber = 42005;
constexpr int kTextIndexBeyond = 42006;  // %1 the index, %2 the number of key points
// How a transfer ended.
constexpr int kTextWordFailed = 42010;   // %1 entry, %2 register
constexpr int kTextWordDiffers = 42011;  // %1 entry, %2 register, %3 written, %4 held
constexpr int kTextCountFailed = 42012;
constexpr int kTextUnitsDiffer = 42013;  // %1 register, %2 written, %3 held
constexpr int kTextStopped = 42014;      // %1 entry
constexpr int kTextCountLeftZero = 42015;
constexpr int kTextReadFailed = 42016;     // %1 entry
constexpr int kTextTooManyToRead = 42017;  // %1 the count the drive reports
// The crank calculator.
constexpr int kTextCrankNotPositive = 42020;
constexpr int kTextCrankZoneOrder = 42021;
constexpr int kTextCrankUnreachable = 42022;  // %1 degrees
constexpr int kTextCrankZeroRatio = 42023;    // %1 degrees
constexpr int kTextCrankNotIncreasing = 42024;
// Files and workbooks.
constexpr int kTextFileTooShort = 42030;
constexpr int kTextFileMasterLength = 42031;   // %1 the text
constexpr int kTextFileCount = 42032;          // %1 the text
constexpr int kTextFileMissingPoints = 42033;  // %1 the count
constexpr int kTextFileNotANumber = 42034;     // %1 line, %2 text
constexpr int kTextSheetNotANumber = 42035;    // %1 row
constexpr int kTextSheetEmpty = 42036;
constexpr int kTextTooFewPoints = 42037;  // a cam without key points, or one whose last master is not above 0
constexpr int kTextFileTooLarge = 42038;  // %1 the size in bytes
constexpr int kTextFileTrailing = 42039;  // %1 line, %2 its start
constexpr int kTextFileNotText = 42046;   // %1 line
// The standard write waits for a unit under the PUU settings.
constexpr int kTextUnitMissing = 42047;
constexpr int kTextUnitMissingShort = 42048;
constexpr int kTextClose = 42049;  // a dialog's close button
// Edits refused.
constexpr int kTextInsertBeforeFirst = 42040;
constexpr int kTextDeleteFirst = 42041;
constexpr int kTextLastLinear = 42042;
constexpr int kTextMasterBetween = 42043;     // %1 %2 the neighbours' masters
constexpr int kTextNotANumberTyped = 42044;   // %1 the text
constexpr int kTextSaveFailedDetail = 42045;  // %1 the file layer's error
// The function tree entry (page kind 63) has its texts in the device's LanFunc.

}  // namespace kinemap
