// The N-device wave helpers: the channel-id pre-reader on good and damaged
// files, the typed file name's rules, and a free name for an automatic save.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "scopebase/nwave.h"
#include "scopebase/wavefile.h"

namespace {
void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
const QByteArray kHead = "VERSION,FROM ZELK,\r\nh,\r\np,WN,\r\ns,130,\r\nm,,\r\nh,\r\nA,2,\r\nn,3,\r\n";
}  // namespace

TEST(WaveChannelIds, ReadsTheChannelBlockOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.csv");
  Put(path, kHead + "c,3,\r\nch1,11,\r\nch2,0,\r\nch3,14,\r\nrest is not read\r\n");
  std::vector<int> ids;
  int error = -1;
  ASSERT_EQ(ReadWaveChannelIds(path, ids, error), 1);
  EXPECT_EQ(ids, (std::vector<int>{11, 0, 14}));
  EXPECT_EQ(error, 0);
}

TEST(WaveChannelIds, DamagedFilesGiveTheirText) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray bytes;
    int text;
  } cases[] = {
      {"zero.csv", kHead + "c,0,\r\n", wavetext::kCounts},
      {"neg.csv", kHead + "c,-2,\r\n", wavetext::kCounts},
      {"huge.csv", kHead + "c,2000000000,\r\n", wavetext::kCounts},  // never allocated
      {"short.csv", kHead + "c,3,\r\nch1,11,\r\n", wavetext::kCounts},
      {"bad.csv", kHead + "c,2,\r\nch1,11,\r\nch2,\r\n", wavetext::kCounts},
      {"line.csv", kHead + "c,2,x,\r\n", wavetext::kCounts},
      {"trunc.csv", "VERSION,FROM ZELK,\r\n", wavetext::kCounts},
      {"name.txt", kHead + "c,1,\r\nch,1,\r\n", wavetext::kNotCsv},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(c.name);
    Put(path, c.bytes);
    std::vector<int> ids{99};
    int error = 0;
    EXPECT_EQ(ReadWaveChannelIds(path, ids, error), 0) << c.name;
    EXPECT_EQ(error, c.text) << c.name;
    EXPECT_TRUE(ids.empty()) << c.name;
  }
  std::vector<int> ids;
  int error = 0;
  EXPECT_EQ(ReadWaveChannelIds(dir.filePath("missing.csv"), ids, error), 0);
  EXPECT_EQ(error, wavetext::kCounts);
  // The ".csv" rule is one: any case.
  Put(dir.filePath("UP.CSV"), kHead + "c,1,\r\nch,5,\r\n");
  EXPECT_EQ(ReadWaveChannelIds(dir.filePath("UP.CSV"), ids, error), 1);
}

TEST(WaveFileName, TypedNamesBecomePathsInTheFolder) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  Put(dir.filePath("taken.csv"), "x");
  struct Case {
    const char* typed;
    const char* path;  // relative to the folder, empty when refused
    int text;
  } cases[] = {
      {"data", "data.csv", 0},
      {"  data  ", "data.csv", 0},
      {"data.CSV", "data.CSV", 0},  // the writer accepts it too: one rule
      {"   ", "", nwavetext::kNameEmpty},
      {"", "", nwavetext::kNameEmpty},
      {"taken", "", nwavetext::kNameExists},
      {"../up", "", nwavetext::kBadName},
      {"sub/x", "", nwavetext::kBadName},
      {"a\\b", "", nwavetext::kBadName},
      {"..", "", nwavetext::kBadName},
  };
  for (const Case& c : cases) {
    QString path;
    int text = -1;
    const int ok = MakeWaveFilePath(folder, QString::fromUtf8(c.typed), path, text);
    EXPECT_EQ(ok, c.text == 0 ? 1 : 0) << c.typed;
    EXPECT_EQ(text, c.text) << c.typed;
    EXPECT_EQ(path, c.text == 0 ? folder + c.path : QString()) << c.typed;
  }
  // Without a separator at the folder's end, one is added.
  QString path;
  int text = 0;
  ASSERT_EQ(MakeWaveFilePath(dir.path(), "x", path, text), 1);
  EXPECT_EQ(path, folder + "x.csv");
}

TEST(WaveFileName, AnAutomaticSaveNeverOverwrites) {
  QTemporaryDir dir;
  const QString first = UniqueAutoSaveWaveFileName(dir.path());
  EXPECT_TRUE(first.endsWith(".csv"));
  Put(first, "x");
  const QString second = UniqueAutoSaveWaveFileName(dir.path());
  // Within the same second the name gets a number; a second later a new stamp.
  EXPECT_NE(second, first);
  Put(second, "x");
  const QString third = UniqueAutoSaveWaveFileName(dir.path());
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
}
