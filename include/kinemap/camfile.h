// Cam files: the .ecam text file of a cam (the page's unit settings and its
// key points), the comma-field splitter, and the special points exchanged
// with workbooks. Pure functions apart from the file reads and the atomic
// saves.
//
// .ecam: text in the ANSI code page (GBK) with CR LF line ends:
//   1 "后台软件版本, <program version>"
//   2 "文件保存时间, <%Y年%m月%d日%H:%M:%S>"
//   3 "主轴长度, <master length>"        4 "单位, <unit>"
//   5 "从轴单位转换率, <slave pulses>/<slave units>"
//   6 "主轴单位转换率, <master pulses>/<master units>"
//   7 "凸轮点数量,   <count>"
//   8 the column names M, S, V, T ("%12s,\t %12s,\t %12s,\t %12s\t")
//   9.. one key point a line: master, slave, speed, type ("%12f,\t ... %12d\t")
// Only the text after the first comma of a line counts when reading.
//
// Reading refuses a file whole (and the caller keeps its cam) when it is
// larger than kMaxFileBytes (it is then not read), holds a NUL byte, the
// point count is not above 0, above kMaxFilePoints or promises more lines
// than the file has, when the master length lies outside 1 .. 2147483, when
// a point's field is not one decimal number within +-kMaxPointValue, or
// when anything but blank lines follows the points. The lines are taken in
// turn; lines of any length are read safely.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "motionkit/ecamalgorithm.h"

namespace kinemap {

constexpr int kMaxFilePoints = 100000;     // far more than a crank cam's 3601
constexpr int kMinMasterLength = 1;        // master units
constexpr int kMaxMasterLength = 2147483;  // 2^31 / 1000: the standard table's masters fit 32 bits
// A point's master, slave or speed: far beyond what a drive's 32-bit table takes.
constexpr double kMaxPointValue = 1e9;
// The largest file read: the head and kMaxFilePoints lines of the 260 bytes
// the writer formats a line into.
constexpr qint64 kMaxFileBytes = (8LL + kMaxFilePoints) * 260;

// The fields of one line: field n is the text between the n-th and the
// (n+1)-th comma, trimmed; empty when the line has fewer commas.
class CCommaSubStr {
 public:
  CCommaSubStr() = default;
  explicit CCommaSubStr(const QString& line) : line_(line) {}
  virtual ~CCommaSubStr() = default;
  void SetLine(const QString& line) { line_ = line; }
  QString Field(int n) const;

 private:
  QString line_;
};

struct tagECamUnits {
  QString masterLength;
  QString unit;
  QString slavePulses;
  QString slaveUnits;
  QString masterPulses;
  QString masterUnits;
};

struct tagECamFile {
  tagECamUnits units;
  std::vector<tagECamKeyPoint> points;
};

// Why a file was refused.
struct tagECamFileProblem {
  enum Kind {
    kNone,
    kUnreadable,     // the file cannot be opened or read
    kTooShort,       // fewer than the 8 head lines
    kMasterLength,   // the master length is outside 1 .. 2147483
    kCount,          // the point count is not within 1 .. kMaxFilePoints
    kMissingPoints,  // fewer point lines than the count says
    kNotANumber,     // a point's field is not one number within +-kMaxPointValue
    kTooLarge,       // larger than kMaxFileBytes (text: the size)
    kNotText,        // a NUL byte
    kTrailing,       // text after the last point line (text: its start)
    kNotWritten,     // the file could not be written
  };
  Kind kind = kNone;
  int line = 0;  // the line (from 1) the problem is on
  QString text;  // the offending text, or the file layer's error
};

// The program version as line 1 gives it: "," becomes ".", blanks go.
QString ECamVersionText(const QString& version);
// The time of line 2 ("%Y年%m月%d日%H:%M:%S", local time).
QString ECamTimeText(const QDateTime& when);

QByteArray WriteECamBytes(const tagECamFile& file, const QString& version, const QDateTime& when);
bool ParseECamBytes(const QByteArray& bytes, tagECamFile& out, tagECamFileProblem* problem);
// Writes the file atomically (a failure leaves the old one).
bool SaveECamFile(const QString& path, const tagECamFile& file, const QString& version, const QDateTime& when,
                  tagECamFileProblem* problem);
bool LoadECamFile(const QString& path, tagECamFile& out, tagECamFileProblem* problem);

// ---- special points ------------------------------------------------------------
// Key points from the two columns of a workbook: (0, 0, 0, Linear) first when
// the first row is not (0, 0); one Linear point a row with both cells, the
// last row's Poly. Rows with an empty cell are skipped. False (and the row
// from 1) when a cell is not a finite number or no row has both cells.
bool BuildSpecialPoints(const std::vector<QString>& masters, const std::vector<QString>& slaves,
                        std::vector<tagECamKeyPoint>& out, int* badRow);
// The same from numbers (the crank calculator's lists).
void BuildSpecialPoints(const std::vector<double>& masters, const std::vector<double>& slaves,
                        std::vector<tagECamKeyPoint>& out);
// Master and slave of every key point, "%.2f" each, in pairs.
std::vector<QString> SpecialPointTexts(const std::vector<tagECamKeyPoint>& keys);

// The text of a number as C's atof/atoi read it (leading blanks, a sign,
// digits; the rest ignored); false when nothing numeric starts the text or
// the number is not finite.
bool ReadLeadingNumber(const QString& text, double& value);
int ReadLeadingInt(const QString& text);

}  // namespace kinemap
