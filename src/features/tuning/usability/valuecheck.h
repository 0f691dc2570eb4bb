// The value checks of the key-bound edits: the C library's reading of a
// number from the start of a text, and the check's message boxes.
#pragma once

#include <QString>

class QWidget;

namespace usability {

// What a check found wrong with a text.
enum class CheckFault { None, Empty, DecimalPoint, OutOfRange, NotANumber };

// The integer the text starts with, as atoi reads it (leading blanks, a
// sign, digits; 0 when there are none; clamped to the int range).
int LeadingInt(const QString& text);
// The real number the text starts with, as atof reads it (0 when there is none).
double LeadingReal(const QString& text);

// The integer edits' check: empty, a decimal point, "0" or a non-zero value
// within lower..upper, anything else is not a number.
CheckFault CheckIntegerText(const QString& text, int lower, int upper);
// The real edits' check: empty, a text other than "0" whose value is 0 (not
// a number), a value within lower..upper; a decimal point is allowed.
CheckFault CheckRealText(const QString& text, double lower, double upper);

// The message box of a refused check, its texts as the tuning pages show
// them (the range with the limits as given).
void ShowCheckFault(QWidget* owner, CheckFault fault, const QString& lower, const QString& upper);

// A limit of a real edit as text 10147 shows it.
QString RealLimitText(double v);

}  // namespace usability
