/*
 * Tests the log by pointing it at a file in a temporary folder, writing entries and reading the
 * lines back as text. The fixture sets the file and level before its tests, and those that need
 * dumps lower the level themselves. Covered are whole lines under concurrent writers, level
 * filtering, the last error, and the masking of secret bytes within one dump and across several.
 * The start-level test needs no log file: it calls the static level functions and also checks the
 * shipped settings.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>
#include <thread>
#include <vector>

#include "log/log.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {

QStringList readLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
  // The newline after the last line leaves an empty piece in the split, which would add one to the
  // line counts.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log = CLog::Instance();
    ASSERT_NE(log, nullptr);
    // A test has its own temporary folder, so its file starts empty and exact line counts can be
    // checked.
    ASSERT_TRUE(log->SetLogFilePath(dir.filePath("test.log")));
    log->SetLevel(CLog::LevelDebug);
  }
  QTemporaryDir dir;
  CLog* log = nullptr;
};

TEST_F(LogTest, EightWritersNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kLines = 2000;
  log->SetLevel(CLog::LevelDump);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      // The writer's number is also the fifth byte, so the dump pattern can require the number in
      // the heading to match the one in the bytes.
      const unsigned char frame[8] = {0x01, 0x03, 0x02, 0x00, static_cast<unsigned char>(t), 0x00, 0xB8, 0x44};
      for (int i = 0; i < kLines; ++i) {
        // One line in four is a dump: 500 of a writer's 2000, so 4000 dumps and 12000 debug lines
        // in all. The debug text ends in a newline of its own, which Write strips; otherwise blank
        // lines would upset the total.
        if (i % 4 == 0) log->Dump(frame, sizeof(frame), "Com%d IO_Write  (Len=%3d Byte): ", t, 8);
        else log->Debug("writer %d line %d %s\n", t, i, "读功能码成功");
      }
    });
  }
  for (auto& th : threads) th.join();

  const QStringList lines = readLines(log->LogFilePath());
  ASSERT_EQ(lines.size(), kThreads * kLines);
  const QRegularExpression debugLine(QString::fromUtf8(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[D\] \[\d+\] writer (\d) line (\d+) 读功能码成功$)"));
  const QRegularExpression dumpLine(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[X\] \[\d+\] Com(\d) IO_Write  \(Len=  8 Byte\): 01 03 02 00 0\1 00 B8 44$)");
  // Pairs of writer and line number: a line written twice in place of another would leave the set
  // smaller than 12000.
  std::set<std::pair<int, int>> seen;
  int dumps = 0;
  for (const QString& l : lines) {
    const auto m = debugLine.match(l);
    if (m.hasMatch()) {
      seen.insert({m.captured(1).toInt(), m.captured(2).toInt()});
      continue;
    }
    ASSERT_TRUE(dumpLine.match(l).hasMatch()) << l.toStdString();
    ++dumps;
  }
  EXPECT_EQ(dumps, kThreads * kLines / 4);
  EXPECT_EQ(static_cast<int>(seen.size()), kThreads * kLines * 3 / 4);
}

TEST_F(LogTest, LevelsFilterAndDumpsCostNothingWhenOff) {
  log->SetLevel(CLog::LevelInfo);
  log->Debug("hidden");
  log->Info("shown %d", 1);
  log->Error("%s", "bad");
  const unsigned char b[2] = {0xAA, 0x55};
  EXPECT_FALSE(log->DumpEnabled());
  log->Dump(b, 2, "heading: ");
  const QStringList lines = readLines(log->LogFilePath());
  ASSERT_EQ(lines.size(), 2);
  // The text between the second '[' and the next ']' is the thread id, which the test cannot know
  // beforehand, so it is taken from the line itself.
  EXPECT_TRUE(lines[0].endsWith("[I] [" + lines[0].section('[', 2, 2).section(']', 0, 0) + "] shown 1"));
  EXPECT_TRUE(lines[1].contains("[E]") && lines[1].endsWith("bad"));

  EXPECT_EQ(CLog::ParseLevel("DUMP", CLog::LevelOff), CLog::LevelDump);
  EXPECT_EQ(CLog::ParseLevel("nonsense", CLog::LevelInfo), CLog::LevelInfo);
}

// The level a run starts with: the environment before the settings before
// the built-in level, which writes no debug line in a release build; and the
// shipped settings ask for no debug lines either.
TEST(LogStartLevel, EnvironmentThenSettingsThenInfoInARelease) {
  // The row with "nonsense" and "debug" shows that a bad environment value does not fall through
  // to the settings. Only a release build can tell the difference, since the built-in level is
  // debug otherwise.
  const struct {
    const char* environment;
    const char* configured;
    CLog::Level level;
  } cases[] = {
      {"dump", "error", CLog::LevelDump},
      {"", "error", CLog::LevelError},
      {"", "debug", CLog::LevelDebug},
      {"", "", CLog::BuiltInLevel()},
      {"nonsense", "debug", CLog::BuiltInLevel()},
      {"", "nonsense", CLog::BuiltInLevel()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CLog::StartLevel(c.environment, QString::fromLatin1(c.configured)), c.level)
        << "'" << c.environment << "' '" << c.configured << "'";
  }
#ifdef NDEBUG
  EXPECT_EQ(CLog::BuiltInLevel(), CLog::LevelInfo);
#endif
  const QString shipped =
      GetPrivateProfileString("Log", "Level", QString(), win::ProgramFolder() + "config/LogConfig.ini");
  // A higher level writes less, so the shipped setting may not be more talkative than the built-in
  // level. In a debug build this alone would let "debug" pass, which is why the next check
  // excludes it.
  EXPECT_GE(CLog::ParseLevel(shipped, CLog::BuiltInLevel()), CLog::BuiltInLevel()) << shipped.toStdString();
  EXPECT_NE(CLog::ParseLevel(shipped, CLog::LevelInfo), CLog::LevelDebug) << shipped.toStdString();
}

TEST_F(LogTest, LastErrorTextAndCodeSurviveSuccess) {
  log->SetLastError(QString::fromUtf8("地址错误"));
  // Sets the code alone; the text from the call before must still be there.
  log->SetLastError(7808);
  EXPECT_EQ(log->GetLastErrorW(), QString::fromUtf8("地址错误"));
  EXPECT_EQ(log->GetLastErrorCode(), 7808);
  log->Info("a later success");
  EXPECT_EQ(log->GetLastErrorCode(), 7808);
  log->SetLastError(7810, "crc");
  EXPECT_EQ(log->GetLastErrorW(), "crc");
  EXPECT_EQ(log->GetLastErrorCode(), 7810);
}

TEST_F(LogTest, DumpsHideTheBytesAfterASecretsMarker) {
  log->SetLevel(CLog::LevelDump);
  log->AddDumpSecret({0x06, 0x02, 0x29}, 4);
  // The marker starts at index 1 and ends before index 4, so the four hidden bytes are exactly the
  // last four.
  const unsigned char frame[] = {0x01, 0x06, 0x02, 0x29, 0x12, 0x34, 0xAB, 0xCD};  // value and CRC hidden
  // Only one of the four hidden bytes is present. Without a stream the other three are not carried
  // over, so the dump of other after it must show its first bytes.
  const unsigned char tail[] = {0x06, 0x02, 0x29, 0x12};                           // marker at the end of a dump
  // Differs from the marker in its last byte, 28 for 29, so nothing may be masked.
  const unsigned char other[] = {0x01, 0x06, 0x02, 0x28, 0x12, 0x34};
  log->Dump(frame, sizeof frame, "w: ");
  log->Dump(tail, sizeof tail, "t: ");
  log->Dump(other, sizeof other, "o: ");
  const QStringList lines = readLines(log->LogFilePath());
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith("w: 01 06 02 29 ** ** ** **")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith("t: 06 02 29 **")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].endsWith("o: 01 06 02 28 12 34")) << lines[2].toStdString();
}

// The bytes of one stream arrive in pieces: a secret split anywhere, in the
// marker or in the hidden bytes, over two or more dumps stays hidden.
TEST_F(LogTest, StreamDumpsHideASecretSplitAcrossDumps) {
  log->SetLevel(CLog::LevelDump);
  log->AddDumpSecret({0x06, 0x02, 0x29}, 4);
  const std::vector<unsigned char> echo = {0x01, 0x06, 0x02, 0x29, 0x2F, 0x5D, 0x84, 0x73, 0x11};
  const std::string masked = "01 06 02 29 ** ** ** ** 11";
  // Every way of cutting the echo into two pieces, and one into single bytes.
  std::vector<std::vector<std::size_t>> cuts;
  // Nine bytes give eight ways to cut in two; the last entry has all eight cuts and so makes nine
  // dumps of one byte.
  for (std::size_t c = 1; c < echo.size(); ++c) cuts.push_back({c});
  std::vector<std::size_t> each;
  for (std::size_t c = 1; c < echo.size(); ++c) each.push_back(c);
  cuts.push_back(each);
  for (const auto& cut : cuts) {
    // A new stream for each way of cutting, so no tail or pending count comes from the one before.
    CLog::CDumpStream stream;
    // The file needs a name of its own because the log appends: the two-piece cases use 1 to 8,
    // the single-byte case 0.
    const QString path = dir.filePath(QString("split-%1.log").arg(cut.size() == 1 ? cut[0] : 0));
    ASSERT_TRUE(log->SetLogFilePath(path));
    std::size_t from = 0;
    // There is one piece more than there are cuts; the last one runs to the end of the echo. In
    // single bytes, the dump of 29 completes the marker and leaves four pending, the next four
    // dumps use one each, and 11 is shown again.
    for (std::size_t i = 0; i <= cut.size(); ++i) {
      const std::size_t to = i < cut.size() ? cut[i] : echo.size();
      log->Dump(stream, echo.data() + from, to - from, "r: ");
      from = to;
    }
    std::string joined;
    for (const QString& line : readLines(path)) {
      const qsizetype at = line.indexOf("r: ");
      ASSERT_GE(at, 0);
      // A dump ends without a blank, so one is put between the pieces to match the uncut text.
      if (!joined.empty()) joined += ' ';
      joined += line.mid(at + 3).toStdString();
    }
    EXPECT_EQ(joined, masked) << "cut after " << cut[0] << " (" << cut.size() << " cuts)";
  }
  // Dumps without a stream, and other streams, do not carry anything over.
  ASSERT_TRUE(log->SetLogFilePath(dir.filePath("plain.log")));
  // Only joined do head and rest contain the marker 06 02 29, so a masked byte in b or in the
  // plain dump would mean that state had leaked from a.
  const unsigned char head[] = {0x01, 0x06, 0x02};
  const unsigned char rest[] = {0x29, 0x2F, 0x5D};
  CLog::CDumpStream a;
  CLog::CDumpStream b;
  log->Dump(a, head, sizeof head, "a: ");
  log->Dump(b, rest, sizeof rest, "b: ");
  log->Dump(rest, sizeof rest, "n: ");
  const QStringList lines = readLines(dir.filePath("plain.log"));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[1].endsWith("b: 29 2F 5D")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].endsWith("n: 29 2F 5D")) << lines[2].toStdString();
}

TEST_F(LogTest, UnwritableFileDoesNotStopTheProgram) {
  // No folder can be created under /proc, so the open fails and the call returns false. The Error
  // call after it meets the remembered failure and skips the file.
  EXPECT_FALSE(log->SetLogFilePath("/proc/forbidden/x.log"));
  log->Error("goes nowhere");  // must not crash
  SUCCEED();
}

}  // namespace
