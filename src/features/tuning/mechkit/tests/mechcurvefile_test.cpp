// The curve file of the mechanism analyses against golden files written by
// an independent printf ("%d", "%lf", CR LF): a classic result with offset
// 200 and 1500 points, a new closed-loop, an open-loop and an inverter
// module's result; truncated files, counts above the capacity and the test
// type read from the header.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "mechkit/mechcurvefile.h"

using namespace mechkit;

namespace {

struct Golden {
  const char* file;
  int para1, para2, count, rows;
  double rate, cutGain, cutFreq;
};

// The cases the golden files hold (tests/data, made by the same formulas).
const Golden kGolden[] = {
    {"classic-offset200.msf", 20, 200, 1500, 1500, 16000.0, -3.1, 1234.5},
    {"newclosed.msf", 300, 0, 1024, 1024, 8000.0, -3.05, 849.0},
    {"openloop.msf", 30, 1001, 1024, 1024, 8000.0, -0.01, 101.5625},
    {"tq470-closed.msf", 20, 1, 1024, 1024, 10000.0, -3.2, 600.0},
};

struct Curve {
  std::vector<double> freq, phase, gain;
  explicit Curve(int n = kMaxCurvePoints) : freq(n, 0.0), phase(n, 0.0), gain(n, 0.0) {}
};

Curve Make(const Golden& g, tagMechCurveHeader& h) {
  Curve c(g.rows);
  for (int i = 0; i < g.rows; ++i) {
    c.freq[i] = (i + 1) * g.rate / 2048.0;
    c.gain[i] = 6.5 - 0.03 * i;
    c.phase[i] = 10.0 - 0.125 * i;
  }
  h.para1 = g.para1;
  h.para2 = g.para2;
  h.count = g.count;
  h.gainMax = 6.5;
  h.gainMin = c.gain[g.rows - 1];
  h.phaseMax = 10.0;
  h.phaseMin = c.phase[g.rows - 1];
  h.cutGain = g.cutGain;
  h.cutFreq = g.cutFreq;
  return c;
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Data(const char* file) { return QDir(MECHKIT_TEST_DATA).filePath(file); }

}  // namespace

TEST(MechCurveFile, WritesTheGoldenFilesByteForByteAndReadsThemBack) {
  QTemporaryDir dir;
  for (const Golden& g : kGolden) {
    SCOPED_TRACE(g.file);
    tagMechCurveHeader h;
    const Curve c = Make(g, h);
    const QString path = dir.filePath(g.file);
    QString error;
    ASSERT_TRUE(WriteMechCurveFile(path, h, c.freq.data(), c.phase.data(), c.gain.data(), &error))
        << error.toStdString();
    EXPECT_EQ(Bytes(path), Bytes(Data(g.file)));

    tagMechCurveHeader r;
    Curve back;
    int rows = -1;
    ASSERT_EQ(ReadMechCurveFile(Data(g.file), r, back.freq.data(), back.phase.data(), back.gain.data(), kMaxCurvePoints,
                                &rows),
              0);
    EXPECT_EQ(r.mark, kCurveFileMark);
    EXPECT_EQ(r.para1, g.para1);
    EXPECT_EQ(r.para2, g.para2);
    EXPECT_EQ(r.count, g.count);
    EXPECT_EQ(rows, g.rows);
    EXPECT_DOUBLE_EQ(r.cutGain, g.cutGain);
    EXPECT_DOUBLE_EQ(r.cutFreq, g.cutFreq);
    EXPECT_NEAR(r.phaseMin, h.phaseMin, 1e-6);
    for (int i : {0, g.rows / 2, g.rows - 1}) {
      EXPECT_NEAR(back.freq[i], c.freq[i], 1e-6);
      EXPECT_NEAR(back.phase[i], c.phase[i], 1e-6);
      EXPECT_NEAR(back.gain[i], c.gain[i], 1e-6);
    }
    EXPECT_EQ(MechCurveFileType(Data(g.file)), g.para2 == kOpenLoopMark ? 1 : 0);
  }
}

TEST(MechCurveFile, ACountAboveTheCapacityReadsOnlyWhatTheArraysHold) {
  // The classic file (1500 points) read into a capacity of 1024, and a file
  // that announces 30000 points but holds three rows.
  tagMechCurveHeader h;
  std::vector<double> freq(1024, -1), phase(1024, -1), gain(1024, -1);
  int rows = 0;
  ASSERT_EQ(ReadMechCurveFile(Data("classic-offset200.msf"), h, freq.data(), phase.data(), gain.data(), 1024, &rows),
            0);
  EXPECT_EQ(h.count, 1024);
  EXPECT_EQ(rows, 1024);

  QTemporaryDir dir;
  const QString path = dir.filePath("big.msf");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("16000\r\n5\r\n0\r\n30000\r\n1\r\n-1\r\n2\r\n-2\r\n-3.5\t100\r\n1\t2\t3\r\n4\t5\t6\r\n7\t8\t9\r\n");
  f.close();
  Curve c(8192);
  ASSERT_EQ(ReadMechCurveFile(path, h, c.freq.data(), c.phase.data(), c.gain.data(), 8192, &rows), 0);
  EXPECT_EQ(h.count, 8192);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(c.gain[2], 9.0);
  EXPECT_EQ(c.freq[3], 0.0);

  // Saving a header whose count is beyond the largest result writes no row beyond it.
  tagMechCurveHeader w;
  w.count = 1 << 30;
  Curve big;
  ASSERT_TRUE(WriteMechCurveFile(dir.filePath("w.msf"), w, big.freq.data(), big.phase.data(), big.gain.data()));
  EXPECT_EQ(Bytes(dir.filePath("w.msf")).count('\n'), 9 + kMaxCurvePoints);
}

TEST(MechCurveFile, ATruncatedFileKeepsWhatItHeldAndLeavesTheRest) {
  const QByteArray whole = Bytes(Data("newclosed.msf"));
  QTemporaryDir dir;
  struct Cut {
    int lines;  // whole lines kept
    int extraBytes;
    int expectCount, expectRows;
    double expectCutFreq;
  };
  // Targets start at count 77 and cut-off frequency 5.
  const Cut cuts[] = {
      {0, 0, 77, 0, 5.0},            // empty file
      {2, 0, 77, 0, 5.0},            // no count yet
      {4, 0, 1024, 0, 5.0},          // header numbers, no extremes
      {9, 0, 1024, 0, 849.0},        // the header, no rows
      {9 + 10, 4, 1024, 10, 849.0},  // ten rows and half a number
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.lines);
    int at = 0;
    for (int l = 0; l < cut.lines; ++l) at = whole.indexOf('\n', at) + 1;
    const QString path = dir.filePath(QString("cut%1.msf").arg(cut.lines));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(whole.left(at + cut.extraBytes));
    f.close();
    tagMechCurveHeader h;
    h.count = 77;
    h.cutFreq = 5.0;
    Curve c(8192);
    int rows = -1;
    ASSERT_EQ(ReadMechCurveFile(path, h, c.freq.data(), c.phase.data(), c.gain.data(), 8192, &rows), 0);
    EXPECT_EQ(h.count, cut.expectCount);
    EXPECT_EQ(rows, cut.expectRows);
    EXPECT_EQ(h.cutFreq, cut.expectCutFreq);
  }
  // Text where a number should be stops the reading there.
  const QString garbage = dir.filePath("garbage.msf");
  QFile g(garbage);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("16000\r\n12\r\nabc\r\n50\r\n");
  g.close();
  tagMechCurveHeader h;
  h.para2 = -9;
  h.count = 4;
  Curve c(100);
  ASSERT_EQ(ReadMechCurveFile(garbage, h, c.freq.data(), c.phase.data(), c.gain.data(), 100), 0);
  EXPECT_EQ(h.para1, 12);
  EXPECT_EQ(h.para2, -9);
  EXPECT_EQ(h.count, 4);
  EXPECT_EQ(MechCurveFileType(garbage), 0);
}

TEST(MechCurveFile, MissingFilesAndFailedSavesAreReported) {
  tagMechCurveHeader h;
  Curve c(10);
  EXPECT_EQ(ReadMechCurveFile(QString(), h, c.freq.data(), c.phase.data(), c.gain.data(), 10), -1);
  EXPECT_EQ(ReadMechCurveFile("/nonexistent/x.msf", h, c.freq.data(), c.phase.data(), c.gain.data(), 10), -1);
  EXPECT_EQ(MechCurveFileType("/nonexistent/x.msf"), -1);

  QTemporaryDir dir;
  QString error;
  h.count = 10;
  EXPECT_FALSE(WriteMechCurveFile(dir.filePath("no/such/folder/x.msf"), h, c.freq.data(), c.phase.data(), c.gain.data(),
                                  &error));
  EXPECT_FALSE(error.isEmpty());
  // A failed save leaves the old file as it was.
  const QString path = dir.filePath("keep.msf");
  ASSERT_TRUE(WriteMechCurveFile(path, h, c.freq.data(), c.phase.data(), c.gain.data()));
  const QByteArray before = Bytes(path);
  h.count = 5;
  EXPECT_FALSE(WriteMechCurveFile(path, h, nullptr, nullptr, nullptr, &error));
  EXPECT_EQ(Bytes(path), before);
}
