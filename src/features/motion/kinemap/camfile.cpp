/*
 * Reads and writes cam files, ANSI text with eight head lines followed by comma-separated points,
 * and turns rows of typed master and slave values into key points. WriteECamBytes and
 * ParseECamBytes work on bytes in memory; SaveECamFile and LoadECamFile add the disk access.
 * Parsing goes line by line through CLineCursor, splits lines with CCommaSubStr and checks
 * lengths, counts and numbers before handing anything over. Failures go through Problem, which
 * records kind, line and text for the caller.
 */
#include "kinemap/camfile.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "win/atomicsave.h"
#include "win/cnumber.h"
#include "win/codepage.h"

namespace kinemap {
namespace {

constexpr int kHeadLines = 8;
constexpr int kLineMasterLength = 3;
constexpr int kLineUnit = 4;
constexpr int kLineSlaveRatio = 5;
constexpr int kLineMasterRatio = 6;
constexpr int kLineCount = 7;

QByteArray Ansi(const QString& text) { return win::UnicodeToAnsi(text); }

QByteArray LabelLine(const char* label, const QString& value) {
  return Ansi(QString::fromUtf8(label)) + ", " + Ansi(value) + "\r\n";
}

QByteArray Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
QByteArray Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = win::CVsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // The formatted length can exceed the buffer, so it is cut to the 511 characters that fit; a
  // negative result gives an empty array.
  return QByteArray(buffer, n < 0 ? 0 : std::min<int>(n, sizeof buffer - 1));
}

// "a/b" split at the first "/": (a, b); without "/": ("", whole).
void SplitRatio(const QString& field, QString& pulses, QString& units) {
  // "10000/360" gives "10000" and "360"; a second slash stays in the units. The writer puts in the
  // slash even when pulses is empty, and "/360" reads back as the same pair.
  const qsizetype slash = field.indexOf('/');
  if (slash < 0) {
    pulses.clear();
    units = field;
    return;
  }
  pulses = field.left(slash);
  units = field.mid(slash + 1);
}

// Returning false lets a caller report and fail in one statement; problem may be null.
bool Problem(tagECamFileProblem* problem, tagECamFileProblem::Kind kind, int line, const QString& text) {
  if (problem) *problem = {kind, line, text};
  return false;
}

}  // namespace

// Fields count from 0 and come back without surrounding blanks: in "a, b,c" field 1 is "b". A
// field past the end gives an empty string, the same as a field that is there but empty.
QString CCommaSubStr::Field(int n) const {
  if (line_.isEmpty() || n < 0) return QString();
  qsizetype from = 0;
  for (int i = 0; i < n; ++i) {
    from = line_.indexOf(',', from);
    if (from < 0) return QString();
    ++from;
  }
  const qsizetype to = line_.indexOf(',', from);
  return line_.mid(from, to < 0 ? -1 : to - from).trimmed();
}

QString ECamVersionText(const QString& version) {
  QString text = version;
  text.replace(',', '.');
  text.remove(' ');
  return text;
}

QString ECamTimeText(const QDateTime& when) {
  return when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy年MM月dd日HH:mm:ss")) : QString();
}

// Takes the number at the start and ignores what follows, so "12.5mm" gives 12.5. Without a
// number, or with one that is not finite, value keeps its old content.
bool ReadLeadingNumber(const QString& text, double& value) {
  const QByteArray bytes = text.toLatin1();
  const char* begin = bytes.constData();
  char* end = nullptr;
  const double v = win::CStrtod(begin, &end);
  if (end == begin || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Text without a leading number gives 0, and larger values stop at the int limits: "3000000000"
// gives 2147483647. Callers can thus range-check the result without an overflow.
int ReadLeadingInt(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  errno = 0;
  const long long v = std::strtoll(bytes.constData(), nullptr, 10);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// The order of these lines must match the kLine constants, because the parser finds values by line
// number and not by label.
QByteArray WriteECamBytes(const tagECamFile& file, const QString& version, const QDateTime& when) {
  const tagECamUnits& u = file.units;
  QByteArray out;
  out += LabelLine("后台软件版本", ECamVersionText(version));
  out += LabelLine("文件保存时间", ECamTimeText(when));
  out += LabelLine("主轴长度", u.masterLength);
  out += LabelLine("单位", u.unit);
  out += LabelLine("从轴单位转换率", u.slavePulses + "/" + u.slaveUnits);
  out += LabelLine("主轴单位转换率", u.masterPulses + "/" + u.masterUnits);
  out += Ansi(QString::fromUtf8("凸轮点数量")) + Printf(",   %d\r\n", static_cast<int>(file.points.size()));
  out += Printf("%12s,\t %12s,\t %12s,\t %12s\t\r\n", "M", "S", "V", "T");
  // The width of 12 is a minimum: 90 is written as "90.000000" after three blanks, and longer
  // numbers are not cut. Field() trims the blanks and tabs on reading.
  for (const tagECamKeyPoint& p : file.points)
    out += Printf("%12f,\t %12f,\t %12f,\t %12d\t\r\n", p.master, p.slave, p.speed, p.type);
  return out;
}

namespace {

// The lines of a file's bytes in turn, without their CR LF; nothing is split
// or copied ahead.
class CLineCursor {
 public:
  explicit CLineCursor(const QByteArray& bytes) : bytes_(bytes) {}
  // The next line; false at the end of the bytes.
  bool Next(QByteArrayView& line) {
    if (pos_ >= bytes_.size()) return false;
    // A last line without a line feed still counts, while a line feed at the very end does not
    // start another, empty line.
    qsizetype end = bytes_.indexOf('\n', pos_);
    const qsizetype next = end < 0 ? bytes_.size() : end + 1;
    if (end < 0) end = bytes_.size();
    line = QByteArrayView(bytes_.constData() + pos_, end - pos_);
    if (line.endsWith('\r')) line.chop(1);
    pos_ = next;
    ++number_;
    return true;
  }
  int Number() const { return number_; }

 private:
  // Held by reference, and the lines handed out point into it, so the array must outlive both the
  // cursor and those lines.
  const QByteArray& bytes_;
  qsizetype pos_ = 0;
  int number_ = 0;
};

bool IsBlank(QByteArrayView line) {
  for (const char c : line) {
    if (c != ' ' && c != '\t' && c != '\r') return false;
  }
  return true;
}

// A point's field: one decimal number (blanks around it), finite and within
// kMaxPointValue; an empty field is 0.
bool ReadPointValue(const QString& text, double& value) {
  if (text.isEmpty()) {
    value = 0;
    return true;
  }
  const QByteArray bytes = text.toLatin1();
  const char* begin = bytes.constData();
  const char* end = begin + bytes.size();
  // from_chars does not accept a leading plus sign, so it is skipped here.
  if (begin != end && *begin == '+') ++begin;
  double v = 0;
  const auto r = std::from_chars(begin, end, v, std::chars_format::general);
  // The whole field must be used up: "12abc" fails here, although ReadLeadingNumber would take the
  // 12. The finite test is needed because from_chars also reads "inf" and "nan".
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || std::fabs(v) > kMaxPointValue) return false;
  value = v;
  return true;
}

}  // namespace

// Fills a local file and moves it to out at the very end, so out is unchanged after a failure.
bool ParseECamBytes(const QByteArray& bytes, tagECamFile& out, tagECamFileProblem* problem) {
  if (bytes.size() > kMaxFileBytes)
    return Problem(problem, tagECamFileProblem::kTooLarge, 0, QString::number(bytes.size()));
  if (bytes.contains('\0')) {
    // Text files hold no NUL byte; name its line.
    const qsizetype nul = bytes.indexOf('\0');
    const int line = static_cast<int>(QByteArrayView(bytes.constData(), nul).count('\n')) + 1;
    return Problem(problem, tagECamFileProblem::kNotText, line, {});
  }
  CLineCursor cursor(bytes);
  QByteArrayView head[kHeadLines];
  for (QByteArrayView& l : head) {
    if (!cursor.Next(l)) return Problem(problem, tagECamFileProblem::kTooShort, cursor.Number(), {});
  }
  // The number must lie within 1 to kHeadLines, as it indexes head directly.
  const auto line = [&head](int number) {  // a head line, from 1
    return CCommaSubStr(win::AnsiToUnicode(head[number - 1].toByteArray()));
  };

  tagECamFile file;
  const QString lengthText = line(kLineMasterLength).Field(1);
  const int length = ReadLeadingInt(lengthText);
  if (length < kMinMasterLength || length > kMaxMasterLength)
    return Problem(problem, tagECamFileProblem::kMasterLength, kLineMasterLength, lengthText);
  // Stores the parsed number, not the text: "360.5" is kept as "360".
  file.units.masterLength = QString::number(length);
  file.units.unit = line(kLineUnit).Field(1);
  SplitRatio(line(kLineSlaveRatio).Field(1), file.units.slavePulses, file.units.slaveUnits);
  SplitRatio(line(kLineMasterRatio).Field(1), file.units.masterPulses, file.units.masterUnits);

  const QString countText = line(kLineCount).Field(1);
  const int count = ReadLeadingInt(countText);
  // The count must be checked before reserve, which would otherwise request memory for whatever
  // number the file states.
  if (count < 1 || count > kMaxFilePoints) return Problem(problem, tagECamFileProblem::kCount, kLineCount, countText);
  file.points.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    QByteArrayView raw;
    // The cursor still stands on the last line read, so the missing one is the next number.
    if (!cursor.Next(raw))
      return Problem(problem, tagECamFileProblem::kMissingPoints, cursor.Number() + 1, QString::number(count));
    const int number = cursor.Number();
    const CCommaSubStr fields(win::AnsiToUnicode(raw.toByteArray()));
    double v[3] = {0, 0, 0};
    for (int f = 0; f < 3; ++f) {
      const QString text = fields.Field(f);
      if (!ReadPointValue(text, v[f])) return Problem(problem, tagECamFileProblem::kNotANumber, number, text);
    }
    const int type = ReadLeadingInt(fields.Field(3));
    // A type other than kECamPoly is read as linear, including a missing column.
    file.points.push_back({v[0], v[1], v[2], type == kECamPoly ? kECamPoly : kECamLinear});
  }
  // Only blank lines may follow the points.
  QByteArrayView rest;
  while (cursor.Next(rest)) {
    if (!IsBlank(rest))
      return Problem(problem, tagECamFileProblem::kTrailing, cursor.Number(),
                     win::AnsiToUnicode(rest.first(std::min<qsizetype>(40, rest.size())).toByteArray()));
  }
  out = std::move(file);
  if (problem) *problem = {};
  return true;
}

bool SaveECamFile(const QString& path, const tagECamFile& file, const QString& version, const QDateTime& when,
                  tagECamFileProblem* problem) {
  QString why;
  if (!win::SaveBytesAtomically(path, WriteECamBytes(file, version, when), &why))
    return Problem(problem, tagECamFileProblem::kNotWritten, 0, why);
  return true;
}

bool LoadECamFile(const QString& path, tagECamFile& out, tagECamFileProblem* problem) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Problem(problem, tagECamFileProblem::kUnreadable, 0, f.errorString());
  // No cam file is larger: the bytes are not read at all.
  if (f.size() > kMaxFileBytes) return Problem(problem, tagECamFileProblem::kTooLarge, 0, QString::number(f.size()));
  // Asks for one byte more than the size found, so a file that has grown past the limit since then
  // still fails the size check in ParseECamBytes.
  const QByteArray bytes = f.read(std::min<qint64>(f.size(), kMaxFileBytes) + 1);
  if (f.error() != QFileDevice::NoError) return Problem(problem, tagECamFileProblem::kUnreadable, 0, f.errorString());
  return ParseECamBytes(bytes, out, problem);
}

// Skips rows where either text is blank, then passes the numbers to the overload below. On failure
// badRow is the row counted from 1, skipped rows included, or 0 if no row was filled in; out is
// left unchanged.
bool BuildSpecialPoints(const std::vector<QString>& masters, const std::vector<QString>& slaves,
                        std::vector<tagECamKeyPoint>& out, int* badRow) {
  std::vector<double> m, s;
  const std::size_t rows = std::min(masters.size(), slaves.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const QString a = masters[r].trimmed(), b = slaves[r].trimmed();
    if (a.isEmpty() || b.isEmpty()) continue;
    double x = 0, y = 0;
    if (!ReadLeadingNumber(a, x) || !ReadLeadingNumber(b, y)) {
      if (badRow) *badRow = static_cast<int>(r) + 1;
      return false;
    }
    m.push_back(x);
    s.push_back(y);
  }
  if (m.empty()) {
    if (badRow) *badRow = 0;
    return false;
  }
  BuildSpecialPoints(m, s, out);
  return true;
}

// Puts (0, 0) in front unless the first row is already there: (90, 10), (180, 0) becomes (0, 0),
// (90, 10), (180, 0). The points are linear except the last, which becomes kECamPoly. Without
// rows, out ends up empty.
void BuildSpecialPoints(const std::vector<double>& masters, const std::vector<double>& slaves,
                        std::vector<tagECamKeyPoint>& out) {
  out.clear();
  const std::size_t rows = std::min(masters.size(), slaves.size());
  if (rows == 0) return;
  out.reserve(rows + 1);
  if (masters[0] != 0.0 || slaves[0] != 0.0) out.push_back({0, 0, 0, kECamLinear});
  for (std::size_t r = 0; r < rows; ++r) out.push_back({masters[r], slaves[r], 0, kECamLinear});
  out.back().type = kECamPoly;
}

// Master and slave alternate, so key i is at 2i and 2i + 1. Two decimals are kept: 12.3456 becomes
// "12.35", and points built again from these texts can differ slightly.
std::vector<QString> SpecialPointTexts(const std::vector<tagECamKeyPoint>& keys) {
  std::vector<QString> texts;
  texts.reserve(keys.size() * 2);
  for (const tagECamKeyPoint& k : keys) {
    texts.push_back(QString::fromLatin1(Printf("%.2f", k.master)));
    texts.push_back(QString::fromLatin1(Printf("%.2f", k.slave)));
  }
  return texts;
}

}  // namespace kinemap
