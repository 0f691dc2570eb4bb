/*
 * Converts between the drive's raw values, the texts on the pages and the lines of motor files,
 * with no device access and no widgets. File lines enter through ReadMotorTxt or ReadMotorCsv;
 * each value is matched to a page row, parsed, range-checked and collected as a row and raw-value
 * pair. The first bad value replaces the whole result with a refusal, and the caller applies the
 * pairs only when `ok` is set. MotorCsvLines goes the other way and writes the layout that
 * ReadMotorCsv expects. The only state kept between calls is constant tables and compiled
 * patterns.
 */
#include "rz330panel/rz330logic.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "paramcatalog/funcode.h"
#include "textbank/lanservices.h"
#include "utilbox/iutilbox.h"

namespace rz330 {

namespace {

// C's atoi: leading blanks, a sign, digits; 0 when there are none.
long long LeadingNumber(const QString& text) {
  int i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long n = 0;
  // isDigit also accepts the digits of other scripts, for which subtracting '0' would give
  // nonsense; the test against 128 keeps to ASCII.
  for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
    n = n * 10 + (text[i].unicode() - '0');
    // The cap is applied inside the loop, so even a very long run of digits cannot overflow:
    // 99999999999 gives 4294967295.
    if (n > 0xFFFFFFFFLL) n = 0xFFFFFFFFLL;
  }
  return negative ? -n : n;
}

// Stops at 10^18, the largest power of ten a signed 64-bit number holds. Zero or a negative `d`
// gives 1.
long long Pow10(int d) {
  long long p = 1;
  for (int i = 0; i < d && i < 18; ++i) p *= 10;
  return p;
}

long long RawMin(const CFunCode& code) { return code.minimum; }
// For an unsigned 32-bit code a stored maximum of -1 comes back as 4294967295. Without this its
// range would be empty and each file value refused.
long long RawMax(const CFunCode& code) {
  // An unsigned 32-bit code may hold a maximum above INT_MAX as a negative int.
  if (!code.signedFlag && code.maximum < 0 && code.width == 32) return static_cast<unsigned>(code.maximum);
  return code.maximum;
}

// Finds the first row with this exact tag, case included, or -1. Rows without a code are passed
// over, so a caller may use rows[row].code unchecked once the index is not negative.
int FindRow(const std::vector<struMTParamInfo>& rows, const QString& tag) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].tag == tag && rows[i].code) return static_cast<int>(i);
  return -1;
}

// Starts from a fresh record, which drops the values gathered so far: a file is taken whole or not
// at all.
tagMotorFileData Refuse(int textNumber, const QString& detail) {
  tagMotorFileData d;
  d.ok = false;
  d.errorText = textNumber;
  d.error = detail;
  return d;
}

// Sets a row's value from the file, or refuses it.
bool TakeValue(tagMotorFileData& d, const std::vector<struMTParamInfo>& rows, const QString& tag, const QString& text,
               int line) {
  // On false `d` has already been replaced by the refusal, and the caller has to return it at
  // once. A tag that occurs twice is stored twice, and the later value wins when the pairs are
  // applied in order.
  const int row = FindRow(rows, tag);
  if (row < 0) return true;  // a tag the page does not show
  long long raw = 0;
  const CFunCode& code = *rows[row].code;
  if (!ParseFileValue(tag, text, code, &raw)) {
    d = Refuse(kTextFileBadValue, QStringLiteral("%1: %2 \"%3\"").arg(line).arg(tag, text));
    return false;
  }
  if (!InRange(code, raw)) {
    d = Refuse(kTextFileRange,
               QStringLiteral("%1: %2 \"%3\" [%4, %5]").arg(line).arg(tag, text).arg(RawMin(code)).arg(RawMax(code)));
    return false;
  }
  // Keeps the low 32 bits, so a negative number is stored in two's complement: -5 becomes
  // 4294967291.
  d.values.emplace_back(row, static_cast<unsigned>(raw & 0xFFFFFFFFLL));
  return true;
}

// Accepts an optional sign and one to ten digits, a length that cannot overflow 64 bits. "12.0",
// "0x10" and an empty text are refused, and *value is then left untouched.
bool WholeDecimal(const QString& text, long long* value) {
  static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,10}$"));
  const QString t = text.trimmed();
  if (!re.match(t).hasMatch()) return false;
  *value = t.toLongLong();
  return true;
}

}  // namespace

// ---- basic information ------------------------------------------------------

const std::vector<std::pair<QString, QString>>& MotorTable() {
  // The VQTA series (our sample table: numbers and names are invented).
  static const std::vector<std::pair<QString, QString>> table = {
      {"14000", "VQTA-04C30CB-A1"}, {"14001", "VQTA-04C30CB-A2"},  {"14002", "VQTA-06C30CB-A1"},
      {"14003", "VQTA-06C30CB-A2"}, {"14004", "VQTA-08C30CB-A1"},  {"14005", "VQTA-08C30CB-A2"},
      {"14006", "VQTA-10C30CB-A1"}, {"14007", "VQTA-10C30CB-A2"},  {"14010", "VQTA-13C20DB-A1"},
      {"14011", "VQTA-13C20DB-A2"}, {"14012", "VQTA-18C20DB-A1"},  {"14013", "VQTA-18C20DB-A2"},
      {"14020", "VQTA-20C15EB-A1"}, {"14021", "VQTA-20C15EB-A2"},  {"14022", "VQTA-29C15EB-A1"},
      {"14023", "VQTA-29C15EB-A2"}, {"14030", "VQTA-44C15FB-A1"},  {"14031", "VQTA-55C15FB-A1"},
      {"14040", "VQTA-75C15GB-A1"}, {"14041", "VQTA-110C15GB-A1"}, {"13000", "VQTA-04C30IB-I1"},
      {"13001", "VQTA-06C30IB-I1"}, {"01201", "VQTA-02C30SB-S1"},  {"00401", "VQTA-01C30SB-S1"},
  };
  return table;
}

QString MotorModelName(const QString& motorNumber) {
  long long n = 0;
  QString key = motorNumber.trimmed();
  // The table's keys have five digits, leading zeros included, so a number is padded first: "401"
  // becomes "00401" and finds VQTA-01C30SB-S1. A text that is no number in this range is compared
  // as it stands.
  if (WholeDecimal(key, &n) && n >= 0 && n <= 99999) key = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
  for (const auto& [k, name] : MotorTable())
    if (k.compare(key, Qt::CaseInsensitive) == 0) return name;
  return QStringLiteral("--");
}

// ---- fault records ----------------------------------------------------------

QString FaultCodeText(const QString& valueText) {
  // The fault name is the last three hexadecimal digits of the value: 2611 is a33, and 4368, which
  // is 1110, gives "110". Shorter results are not padded. The letters come out in lower case,
  // which is why HasFaultHelp ignores case.
  const long long n = LeadingNumber(valueText);
  const QString hex = QString::number(static_cast<unsigned>(n & 0xFFFFFFFFLL), 16);
  return hex.size() > 3 ? hex.right(3) : hex;
}

bool HasFaultHelp(const QString& code) {
  static const char* const kCodes[] = {"100", "101", "102", "104", "105", "106", "107", "108", "111", "120", "121",
                                       "130", "136", "200", "201", "207", "208", "210", "220", "234", "300", "400",
                                       "410", "420", "430", "500", "510", "602", "610", "650", "740", "834", "A33",
                                       "A34", "A35", "B00", "B01", "B03", "D03", "110", "601", "831", "900", "920",
                                       "922", "939", "941", "942", "950", "952", "980", "990", "994"};
  if (code.isEmpty()) return false;
  for (const char* c : kCodes)
    if (code.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
  return false;
}

QString FaultHelpTopic(const QString& code) { return QStringLiteral("Err/") + code + QStringLiteral(".html"); }

QString FaultHelpFile(const QString& helpFilePath, const QString& code) {
  // Only codes from the table get a path, so no other cell text can become part of a file name.
  // Whether the file exists is left to the opener.
  if (helpFilePath.isEmpty() || !HasFaultHelp(code)) return QString();
  const QFileInfo help(helpFilePath);
  // The topics lie in a folder beside the help file that bears its name without the last suffix:
  // C:/docs/help.chm and code 110 give C:/docs/help/Err/110.html.
  return help.absolutePath() + QLatin1Char('/') + help.completeBaseName() + QLatin1Char('/') + FaultHelpTopic(code);
}

// ---- motor parameters -------------------------------------------------------

const std::vector<tagMotorParam>& MotorParams() {
  // The order here is the order of the page's rows and of the lines in a saved file. The page
  // leaves out codes the device lacks, so a row index is not an index into this table. The tags
  // are the keys of the motor files.
  static const std::vector<tagMotorParam> params = {
      {"Mt_07", "H00-09"}, {"Mt_08", "H00-10"}, {"Mt_09", "H00-11"}, {"Mt_10", "H00-12"}, {"Mt_11", "H00-13"},
      {"Mt_12", "H00-14"}, {"Mt_13", "H00-15"}, {"Mt_14", "H00-16"}, {"Mt_15", "H00-17"}, {"Mt_16", "H00-18"},
      {"Mt_17", "H00-19"}, {"Mt_18", "H00-20"}, {"Mt_19", "H00-21"}, {"Mt_20", "H00-22"}, {"Mt_21", "H00-23"},
      {"Mt_22", "H00-24"}, {"Mt_26", "H00-28"}, {"Mt_28", "H00-30"}, {"Mt_29", "H00-31"}, {"Mt_31", "H00-35"},
      {"Mt_32", "H00-37"}, {"Mt_33", "H01-22"}, {"Mt_34", "H01-23"}, {"Mt_35", "H01-24"}, {"Mt_36", "H01-25"},
      {"Mt_37", "H01-27"}, {"Mt_38", "H01-28"}, {"Mt_40", "H01-52"}, {"Mt_41", "H01-53"}, {"Mt_42", "H01-54"},
      {"Mt_43", "H01-55"},
  };
  return params;
}

// Integer division accepts 14000 to 14999: 14041 gives 14 and passes, 13001 gives 13 and does not.
bool IsAbsoluteEncoderMotor(unsigned raw) { return raw / 1000 == 14; }

// Both CellNumber and ValueCellText decide by this test, so a cell is read back in the form in
// which it was written.
bool HasOptions(const CFunCode& code) { return code.displayType != 0 && !code.options.empty(); }

// The inverse of ValueCellText. For an option cell the number before the dash counts: "2-On" gives
// 2 and "-1-Off" gives -1, because the search starts after the first character. A number that
// cannot be parsed gives 0.
long long CellNumber(const CFunCode& code, const QString& cell) {
  if (HasOptions(code)) {
    const int dash = cell.indexOf(QLatin1Char('-'), 1);  // a leading sign is no separator
    return LeadingNumber(dash > 0 ? cell.left(dash) : cell);
  }
  long long raw = 0;
  return code.ParseShowText(cell, &raw) ? raw : 0;
}

QString ValueCellText(const CFunCode& code, unsigned raw) {
  if (HasOptions(code)) {
    // The comparison is unsigned because raw values are: an option of -1 matches 4294967295. A
    // value that is no option falls through to the plain number text.
    for (const tagParamOption& o : code.options)
      if (static_cast<unsigned>(o.value) == raw) return QString::number(o.value) + QLatin1Char('-') + o.text;
  }
  return code.GetShowText(code.UnsignToSign(raw));
}

QString LimitText(const CFunCode& code, long long raw) { return code.GetShowText(raw); }

// ---- UV balance -------------------------------------------------------------

int UvStateRefusal(unsigned h3000) {
  // Looks at bits 12 and 13 alone: 0x1000 gives state 1, which returns 0 for no refusal, while
  // 0x2000 returns 871 and 0x3000 returns 872.
  switch ((h3000 >> 12) & 3) {
    case 1: return 0;
    case 0: return 870;
    case 2: return 871;
    default: return 872;
  }
}

// The raw value is a fraction with 15 binary places, so 32768 is 1.0. The limits 0.9 and 1.1 let
// raw values from 29492 to 36044 pass.
bool UvBalanceWithin(unsigned raw) {
  const double v = std::ldexp(static_cast<double>(raw), -15);
  return v >= 0.9 && v <= 1.1;
}

// ---- motor parameter files ---------------------------------------------------

bool ParseFileValue(const QString& tag, const QString& text, const CFunCode& code, long long* raw) {
  const QString t = text.trimmed();
  // Hexadecimal is read for this one tag, with a lower-case prefix and at most 32 bits. Any other
  // tag with "0x" fails the decimal pattern below, and this tag without the prefix is read as a
  // decimal.
  if (tag == QLatin1String(kHexTag) && t.startsWith(QLatin1String("0x"))) {
    static const QRegularExpression hex(QStringLiteral("^0x[0-9a-fA-F]{1,8}$"));
    if (!hex.match(t).hasMatch()) return false;
    bool ok = false;
    *raw = t.mid(2).toLongLong(&ok, 16);
    return ok;
  }
  // A decimal with at most the parameter's decimals.
  static const QRegularExpression dec(QStringLiteral("^([+-]?)([0-9]{1,10})(?:\\.([0-9]+))?$"));
  const auto m = dec.match(t);
  if (!m.hasMatch()) return false;
  const int decimals = code.decimals < 0 ? 0 : code.decimals;
  const QString frac = m.captured(3);
  // Surplus decimals are refused rather than rounded: with two decimals "1.234" fails, and so does
  // "1.230".
  if (frac.size() > decimals) return false;
  // Scales to the raw integer without floating point. With two decimals "1.5" is 1 * 100 + 5 * 10
  // = 150. The sign is applied last, because in "-0.25" the whole part alone would lose it; the
  // result is -25.
  long long v = m.captured(2).toLongLong() * Pow10(decimals);
  if (!frac.isEmpty()) v += frac.toLongLong() * Pow10(decimals - static_cast<int>(frac.size()));
  *raw = m.captured(1) == QLatin1String("-") ? -v : v;
  return true;
}

// Both ends belong to the range. The upper one comes from RawMax, so large unsigned maxima are
// honoured.
bool InRange(const CFunCode& code, long long raw) { return raw >= RawMin(code) && raw <= RawMax(code); }

// Drops one trailing empty field, so "a,b," has two fields like "a,b". Quotes have no meaning
// here: a comma inside them splits the field all the same.
QStringList CsvFields(const QString& line) {
  QStringList f = line.split(QLatin1Char(','));
  if (f.size() > 1 && f.last().isEmpty()) f.removeLast();
  return f;
}

// Takes lines already split into fields. The H0000 line carries the motor number in its third
// field, a parameter line its value in the fourth, and lines with fewer than three fields are
// skipped. There is no check of the code number as in the CSV reader.
tagMotorFileData ReadMotorTxt(const std::vector<tagTxtFileLine>& lines, const std::vector<struMTParamInfo>& rows) {
  tagMotorFileData d;
  if (lines.empty()) return Refuse(kTextFileTooShort, QString());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QStringList& f = lines[i].fields;
    const int lineNo = static_cast<int>(i) + 1;
    if (f.size() < 3) continue;
    if (f[0].compare(QLatin1String("H0000"), Qt::CaseInsensitive) == 0) {
      long long n = 0;
      if (!WholeDecimal(f[2], &n) || n < 0 || n > 65535)
        return Refuse(kTextFileBadMotor, QStringLiteral("%1: \"%2\"").arg(lineNo).arg(f[2]));
      d.hasMotorNumber = true;
      d.motorNumber = static_cast<int>(n);
    } else if (f.size() >= 4) {
      if (!TakeValue(d, rows, f[0], f[3], lineNo)) return d;
    }
  }
  // A file that names neither the motor nor a parameter of the page is no
  // motor file (random bytes, another encoding).
  if (!d.hasMotorNumber && d.values.empty()) return Refuse(kTextFileNoValues, QString());
  d.ok = true;
  return d;
}

tagMotorFileData ReadMotorCsv(const QStringList& lines, const std::vector<struMTParamInfo>& rows, const QString& model,
                              const QString& version) {
  tagMotorFileData d;
  // The layout is fixed: model, version, two lines that are not looked at, the motor line, then
  // the parameters. A file of just these five lines is accepted and sets the motor number alone.
  if (lines.size() < 5) return Refuse(kTextFileTooShort, QString::number(lines.size()));
  const int c1 = lines[0].indexOf(QLatin1Char(','));
  const int c2 = lines[1].indexOf(QLatin1Char(','));
  if (c1 < 0 || c2 < 0) return Refuse(kTextFileHeader, c1 < 0 ? lines[0] : lines[1]);
  // Everything after the first comma is compared exactly. A difference in model or version is only
  // a warning; the page reports it and loads the file all the same.
  if (lines[0].mid(c1 + 1) != model) d.warnings << QStringLiteral("model");
  if (lines[1].mid(c2 + 1) != version) d.warnings << QStringLiteral("version");
  const QStringList motor = CsvFields(lines[4]);
  long long n = 0;
  if (motor.size() != 3 || !WholeDecimal(motor[2], &n) || n < 0 || n > 65535)
    return Refuse(kTextFileBadMotor, QStringLiteral("5: %1").arg(lines[4]));
  d.hasMotorNumber = true;
  d.motorNumber = static_cast<int>(n);
  for (int i = 5; i < lines.size(); ++i) {
    if (lines[i].trimmed().isEmpty()) continue;
    const QStringList f = CsvFields(lines[i]);
    // A tag the page does not show gives -1. Its line must still have four fields, but its code
    // number is not compared and TakeValue ignores its value.
    const int row = f.isEmpty() ? -1 : FindRow(rows, f[0]);
    // A line of another shape, or whose number is not its tag's code (a
    // comma in a name shifts the fields), makes the file unsound.
    if (f.size() != 4 || (row >= 0 && f[1] != rows[row].code->number))
      return Refuse(kTextFileShifted, QStringLiteral("%1: %2").arg(i + 1).arg(lines[i]));
    if (!TakeValue(d, rows, f[0], f[3], i + 1)) return d;
  }
  d.ok = true;
  return d;
}

QStringList MotorCsvLines(const QString& model, const QString& version, const QString& motorText, int motorNumber,
                          const std::vector<struMTParamInfo>& rows) {
  QStringList lines;
  // Texts 58101 and 58102 have to bring the comma after the label, since ReadMotorCsv takes what
  // follows the first comma and refuses a line without one.
  lines << LanText(58101) + model;
  lines << LanText(58102) + version;
  // Two filler lines keep the motor number on the fifth line, where the reader looks for it.
  lines << QStringLiteral("-") << QStringLiteral("-");
  // Must come out as three fields, so motorText may not contain a comma.
  lines << QStringLiteral("H00-00,") + motorText + QLatin1Char(',') + QString::number(motorNumber);
  for (const struMTParamInfo& r : rows) {
    if (!r.code) continue;
    QString value;
    // At least three hexadecimal digits, so 10 is written as 0x00a; ParseFileValue recognises the
    // prefix when the file is read.
    if (r.tag == QLatin1String(kHexTag)) value = QString::asprintf("0x%03x", r.code->GetCurValue());
    else value = r.code->GetFunCodeValue(1);
    // Names are written without commas so that the line keeps its four fields.
    QString name = r.code->name;
    name.replace(QLatin1Char(','), QLatin1Char(' '));
    lines << r.tag + QLatin1Char(',') + r.code->number + QLatin1Char(',') + name + QLatin1Char(',') + value;
  }
  return lines;
}

}  // namespace rz330
