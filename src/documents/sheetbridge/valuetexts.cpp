/*
 * Turns a parameter code into the column texts of an exchanged file and interprets the cells read
 * back. Value digits come from the parameter model's formatter, and the "0x" added to hexadecimal
 * ones is taken off again on reading. Attribute numbers select text bank entries through small
 * tables. Cells and versions are compared through the workbook's own number parsing, so that a
 * change of notation alone does not count as a difference.
 */
#include "valuetexts.h"

#include "sheettexts.h"
#include "winui/msgbox.h"

#include <QDateTime>
#include <cmath>

#include "office/workbook.h"
#include "paramcatalog/funcode.h"
#include "textbank/lanservices.h"

namespace sheetbridge {

namespace {
constexpr int kRadixHex = 2;
constexpr int kMaxUnitDecimals = 6;
constexpr double kVersionTolerance = 0.000001;
constexpr int kChangeAttrTexts[] = {356, 357, 358};  // any time, at stop, read only
constexpr int kAttributeTexts[] = {897, 898, 899};   // immediately, after stop, after power cycle
}  // namespace

void ShowError(int text) { MessageBoxLan(nullptr, text, MB_OK | MB_ICONERROR | MB_TOPMOST); }

void ShowWarning(int text) { MessageBoxLan(nullptr, text, MB_OK | MB_ICONWARNING | MB_TOPMOST); }

bool AskGoOnWithOtherVersion() {
  // Any result other than Yes means not going on.
  return MessageBoxLan(nullptr, kTextOtherVersion, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES;
}

QString ValueText(const CFunCode& code) {
  // The current value is held unsigned; the cast brings a negative one back, 0xFFFFFFFB as -5.
  const QString text = ::FormatFunCodeValue(static_cast<int>(code.GetCurValue()), code);
  return code.radixKind == kRadixHex ? QStringLiteral("0x") + text : text;
}

QString UnitText(const CFunCode& code) {
  // A code without a unit has none: its step alone ("1") is no unit.
  if (code.unit.trimmed().isEmpty()) return {};
  if (code.decimals < 0 || code.decimals > kMaxUnitDecimals) return {};
  // Two decimals give "0." plus one zero plus "1", so "0.01"; one decimal adds no zero and gives
  // "0.1".
  QString step = code.decimals == 0 ? QStringLiteral("1")
                                    : QStringLiteral("0.") + QString(code.decimals - 1, u'0') + QStringLiteral("1");
  return step + u' ' + code.unit;
}

QString RangeText(const CFunCode& code) { return code.rangeText.isEmpty() ? code.GetFunCodeArea() : code.rangeText; }

QString ChangeAttrText(int changeAttr) {
  // Keeps the table index in range; other values leave the column empty.
  if (changeAttr < 0 || changeAttr > 2) return {};
  return LanText(kChangeAttrTexts[changeAttr]);
}

QString AttributeText(int attribute) {
  if (attribute < 1 || attribute > 3) return QStringLiteral(" - ");
  // Attributes count from 1 and the table from 0: attribute 3 takes entry 2, text 899.
  return LanText(kAttributeTexts[attribute - 1]);
}

QString ExportTimeText() {
  // The clock is read once, so date and time belong to the same moment even at midnight.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return QString::asprintf("%4d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                           t.second());
}

QString ReadBackValue(const QString& cell) {
  // "0X1F" is accepted too and also gives "1F". The result no longer shows its radix, so the
  // caller must take that from the code.
  if (cell.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) return cell.mid(2);
  return cell;
}

bool SameCellText(const QString& cell, const QString& written) {
  double number = 0.0;
  if (cell == written) return true;
  // Only the written text is parsed, so the order of the arguments matters: cell "1.5" matches
  // written "1.50", but cell "1.50" does not match written "1.5".
  return office::ParseTypedNumber(written, &number) && cell == office::GeneralNumberText(number);
}

bool SameVersion(const QString& a, const QString& b) {
  double x = 0.0, y = 0.0;
  // If just one side is a number, the comparison falls through to the exact texts.
  if (office::ParseTypedNumber(a, &x) && office::ParseTypedNumber(b, &y)) return std::fabs(x - y) <= kVersionTolerance;
  return a == b;
}

}  // namespace sheetbridge
