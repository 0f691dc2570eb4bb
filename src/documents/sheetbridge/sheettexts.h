// The maker's mark of the exchanged files and the language texts that the
// exchange shows, with the boxes that show them.
#pragma once

#include <QString>

namespace sheetbridge {

inline const QString kMakerSign = QStringLiteral("Quorvane");  // A2 of a workbook, line 2 of a CSV file

constexpr int kTextNoBackEnd = 140;  // workbooks cannot be read here
constexpr int kTextNotOurs = 141;    // not our file, or damaged
constexpr int kTextOtherProductLine = 142;
constexpr int kTextOtherSeries = 143;  // series or model
constexpr int kTextNotWritten = 170;
constexpr int kTextOtherVersion = 920;  // a question
constexpr int kTextOtherType = 921;
constexpr int kTextNotOursCsv = 922;  // not our integration CSV file, or damaged
constexpr int kTextCamNoBackEnd = 923;
constexpr int kTextCamNotOpened = 924;
constexpr int kTextCsvTooLarge = 926;  // more than a parameter file holds: not read

// An OK box with an error or a warning icon (top-most, no owner).
void ShowError(int text);
void ShowWarning(int text);
// The Yes/No question of another version: true for Yes.
bool AskGoOnWithOtherVersion();

}  // namespace sheetbridge
