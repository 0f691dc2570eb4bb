/*
 * Judges typed numbers against limits and reports the result in a message box. The two checks
 * parse with LeadingInt or LeadingReal and return a CheckFault without touching the user
 * interface; ShowCheckFault turns that value into a box. Only the start of a text is parsed, so
 * "12abc" counts as 12.
 */
#include "valuecheck.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "usability/usabilitytexts.h"
#include "win/cnumber.h"
#include "winui/msgbox.h"

namespace usability {

int LeadingInt(const QString& text) {
  const std::string s = text.toStdString();
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  // Clamping avoids a wrapped number on conversion: "3000000000" gives 2147483647.
  return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
}

double LeadingReal(const QString& text) {
  const std::string s = text.toStdString();
  return win::CStrtod(s.c_str(), nullptr);
}

CheckFault CheckIntegerText(const QString& text, int lower, int upper) {
  if (text.isEmpty()) return CheckFault::Empty;
  if (text.contains('.')) return CheckFault::DecimalPoint;
  const int v = LeadingInt(text);
  // A result of 0 is ambiguous, since text without digits gives it too, so only the exact text "0"
  // is taken as zero.
  if (text == "0" || v != 0) return v >= lower && v <= upper ? CheckFault::None : CheckFault::OutOfRange;
  return CheckFault::NotANumber;
}

CheckFault CheckRealText(const QString& text, double lower, double upper) {
  if (text.isEmpty()) return CheckFault::Empty;
  const double v = LeadingReal(text);
  // "abc" and "0.0" both end here, while "0" goes on to the range test.
  if (text != "0" && v == 0.0) return CheckFault::NotANumber;
  return v >= lower && v <= upper ? CheckFault::None : CheckFault::OutOfRange;
}

void ShowCheckFault(QWidget* owner, CheckFault fault, const QString& lower, const QString& upper) {
  CMessageBoxService* boxes = CMessageBoxService::Instance();
  const UINT stop = MB_OK | MB_ICONERROR;
  switch (fault) {
    case CheckFault::Empty:
      boxes->Show(owner, Text(kTextEmptyValue), Text(kTextInputError), stop, kTextEmptyValue);
      break;
    case CheckFault::DecimalPoint:
      boxes->Show(owner, Text(kTextNoDecimals), Text(kTextInputError), stop, kTextNoDecimals);
      break;
    case CheckFault::OutOfRange:
      boxes->Show(owner, OutOfRangeText(lower, upper), Text(kTextInputError), stop, kTextOutOfRange);
      break;
    case CheckFault::NotANumber:
      boxes->Show(owner, Text(kTextNotANumber), Text(kTextPrompt), MB_OK, kTextNotANumber);
      break;
    case CheckFault::None: break;
  }
}

// Ten significant digits at most, without trailing zeros: 0.50 gives "0.5", and 10000000000 turns
// into "1e+10".
QString RealLimitText(double v) { return QString::number(v, 'g', 10); }

}  // namespace usability
