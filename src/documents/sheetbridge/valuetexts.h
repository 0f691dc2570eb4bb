// The texts of a code in the exchanged files: value, unit, change attribute
// and attribute, and the local time of an export.
#pragma once

#include <QString>

class CFunCode;

namespace sheetbridge {

// The value column: the parameter model's FormatFunCodeValue of the current
// value, "0x" before hexadecimal digits.
QString ValueText(const CFunCode& code);
// "0.01 Hz": the step of the code's decimals and its unit; empty beyond 6
// decimals and for a code without a unit.
QString UnitText(const CFunCode& code);
// The range column: the definition's range text, or, where the definition
// gives none, the range the parameter list shows (GetFunCodeArea).
QString RangeText(const CFunCode& code);
QString ChangeAttrText(int changeAttr);
QString AttributeText(int attribute);
// "2026-12-14 09:05:01", local time now.
QString ExportTimeText();
// A value cell read back: its text as it is, less the "0x" that hexadecimal values are written with.
QString ReadBackValue(const QString& cell);
// A cell read from a workbook against the text that was written there: a
// text that looks like a number was stored as that number and reads back in
// the general format ("1.50" reads "1.5").
bool SameCellText(const QString& cell, const QString& written);
// Versions compared as numbers (within 0.000001) when both are numbers, else as texts.
bool SameVersion(const QString& a, const QString& b);

}  // namespace sheetbridge
