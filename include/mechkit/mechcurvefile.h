// The curve file of the mechanism analyses (".msf"): a text file of nine
// header lines and one row per point, lines ending in CR LF.
//
//   line 1      16000                       "%d"
//   line 2      a test parameter            "%d"  (amplitude, or current)
//   line 3      a test parameter            "%d"  (1001 marks an open-loop file)
//   line 4      the number of points c      "%d"
//   lines 5..8  gain max, gain min, phase max, phase min   "%lf"
//   line 9      cut-off gain TAB cut-off frequency          "%lf\t%lf"
//   then c rows frequency TAB phase TAB gain                "%lf\t%lf\t%lf"
//
//   tagMechCurveHeader h;  h.para1 = 300;  h.para2 = 0;  h.count = n;  ...
//   QString error;
//   if (!WriteMechCurveFile(path, h, freq, phase, gain, &error)) ...;
//   int rows = 0;
//   if (ReadMechCurveFile(path, h, freq, phase, gain, 8192, &rows) != 0) ...;
//
// Saving is atomic: the old file stays when any part of the write fails.
// Reading takes what the file holds as far as its numbers go: a number that
// is missing or unreadable leaves its target (and every later one) as it
// was. At most `capacity` rows are read, and the header's count is limited
// to the capacity, so nothing beyond the arrays is ever read or written.
#pragma once

#include <QString>

namespace mechkit {

constexpr int kCurveFileMark = 16000;   // line 1
constexpr int kOpenLoopMark = 1001;     // line 3 of an open-loop file
constexpr int kMaxCurvePoints = 20480;  // the largest result (open loop)

struct tagMechCurveHeader {
  int mark = kCurveFileMark;
  int para1 = 0;
  int para2 = 0;
  int count = 0;
  double gainMax = 0, gainMin = 0, phaseMax = 0, phaseMin = 0;
  double cutGain = 0, cutFreq = 0;
};

// Writes the header and min(header.count, kMaxCurvePoints) rows (a count
// below 0 writes none). False with a reason when the file cannot be made.
bool WriteMechCurveFile(const QString& path, const tagMechCurveHeader& header, const double* freq, const double* phase,
                        const double* gain, QString* error = nullptr);

// 0, or -1 when the file cannot be opened. Header fields missing from the
// file keep the values `header` held; header.count is limited to
// [0, capacity]. `rows` (when given) receives the number of rows read.
int ReadMechCurveFile(const QString& path, tagMechCurveHeader& header, double* freq, double* phase, double* gain,
                      int capacity, int* rows = nullptr);

// The test type of a file from its first three numbers: 1 open loop (the
// third is 1001), 0 otherwise (closed loop), -1 when the file cannot be
// opened.
int MechCurveFileType(const QString& path);

}  // namespace mechkit
