// The tuning trace: nothing before its set-up, its time stamp, the cut of a
// long message, the flags, the code page, and whole lines from many threads.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "usability/usabilitylog.h"
#include "win/codepage.h"

namespace {

// A file that cannot be opened gives the same empty result as an empty one, so the tests compare
// against expected text. Without text mode the line ends are compared byte for byte.
QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QDateTime At(int h, int m, int s, int ms) { return QDateTime(QDate(2026, 3, 1), QTime(h, m, s, ms)); }

// Write reports through its result: 0 when nothing could be written, 1 on success.
TEST(UsabilityLog, WritesNothingBeforeItsPathIsSetUp) {
  CUsabilityLog log;
  EXPECT_EQ(log.Write("early %d", 1), 0);
  EXPECT_TRUE(log.Path().isEmpty());
}

TEST(UsabilityLog, StampsEachLineWithBlankPaddedTimeAndTheMilliseconds) {
  QTemporaryDir dir;
  CUsabilityLog log;
  log.SetupPath(dir.path());
  log.SetClock([] { return At(9, 5, 3, 7); });
  EXPECT_EQ(log.Path(), dir.filePath("Usability.log"));
  EXPECT_EQ(log.Write("CMySlider::SetMaxValue: m_maxValue=:%d ", 12), 1);
  log.SetClock([] { return At(23, 59, 58, 999); });
  EXPECT_EQ(log.Write("%s", "second"), 1);
  // Hours, minutes and seconds are padded with a blank to two places and the milliseconds are not,
  // so 09:05:03.007 becomes " 9: 5: 3 7". The blank before the first line end belongs to the
  // format string and is kept.
  EXPECT_EQ(Contents(log.Path()), " 9: 5: 3 7 CMySlider::SetMaxValue: m_maxValue=:12 \n23:59:58 999 second\n");
}

TEST(UsabilityLog, FlagsChooseWhatALineCarries) {
  QTemporaryDir dir;
  CUsabilityLog log;
  log.SetupPath(dir.path());
  log.SetClock([] { return At(10, 0, 0, 0); });
  log.SetTimeStamp(false);
  log.SetTitlePrefix(true);
  EXPECT_EQ(log.Write("plain"), 1);
  log.SetEnabled(false);
  EXPECT_EQ(log.Write("dropped"), 1) << "a disabled writer reports success and writes nothing";
  // The enabled flag is tested before the format: null gives 1 while disabled, but 0 once enabled
  // again.
  EXPECT_EQ(log.Write(nullptr), 1);
  log.SetEnabled(true);
  EXPECT_EQ(log.Write(nullptr), 0) << "no format";
  EXPECT_EQ(Contents(log.Path()), "Usability : plain\n");
}

TEST(UsabilityLog, CutsALongMessageAtTheBufferAndWritesTheCodePage) {
  QTemporaryDir dir;
  CUsabilityLog log;
  log.SetupPath(dir.path());
  log.SetTimeStamp(false);
  const std::string longText(5000, 'x');
  EXPECT_EQ(log.Write("%s", longText.c_str()), 1);
  const QByteArray line = Contents(log.Path());
  EXPECT_EQ(line.size(), CUsabilityLog::kMessageBytes - 1 + 1) << "2999 bytes and the line end";
  // Removed so that the next read holds one message only; the following Write makes the file
  // again.
  QFile::remove(log.Path());
  // Chinese texts go out in GBK, and a cut never splits a character.
  const QString chinese = QString::fromUtf8("定位运行距离大于允许运行圈数!");
  EXPECT_EQ(log.Write("%s", chinese.toUtf8().constData()), 1);
  EXPECT_EQ(Contents(log.Path()), win::UnicodeToAnsi(chinese) + "\n");
  QFile::remove(log.Path());
  std::string many;
  // 2000 characters take 4000 bytes in GBK, which is over the limit.
  for (int i = 0; i < 2000; ++i) many += "调";
  EXPECT_EQ(log.Write("%s", many.c_str()), 1);
  const QByteArray cut = Contents(log.Path());
  // The limit of 2999 bytes is odd, so 1499 characters of two bytes fill 2998 and the half
  // character is dropped. The limit counts GBK bytes: 2999 bytes of UTF-8, at three each, would
  // leave only 999 characters.
  EXPECT_EQ(cut.size() - 1, 2998) << "whole double-byte characters only";
  EXPECT_EQ(win::AnsiToUnicode(cut.left(cut.size() - 1)), QString(1499, QChar(0x8C03)));
}

TEST(UsabilityLog, LinesOfManyThreadsNeverInterleave) {
  QTemporaryDir dir;
  CUsabilityLog log;
  log.SetupPath(dir.path());
  log.SetTimeStamp(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The number t is captured by value because the loop changes it while threads run; log is
    // shared by reference and outlives them through the joins below.
    threads.emplace_back([&log, t] {
      const std::string body(200, static_cast<char>('a' + t));
      for (int i = 0; i < 50; ++i) log.Write("%d:%s", t, body.c_str());
    });
  }
  for (std::thread& t : threads) t.join();
  const QList<QByteArray> lines = Contents(log.Path()).split('\n');
  // Four threads with 50 lines each give 200 line ends, so split returns 201 parts. It is an
  // ASSERT because the loop indexes the first 200.
  ASSERT_EQ(lines.size(), 201);  // and the empty rest after the last line end
  for (int i = 0; i < 200; ++i) {
    const QByteArray& l = lines[i];
    // One digit, a colon and 200 letters make 202 bytes. Each thread has its own letter, so 200
    // copies of the last byte mean that no other thread wrote into the line.
    ASSERT_EQ(l.size(), 202) << i;
    EXPECT_EQ(l.count(l.back()), 200) << "one thread's line: " << i;
  }
}

TEST(UsabilityLog, ALogMovedAsideIsMadeAnewAtItsPath) {
  QTemporaryDir dir;
  CUsabilityLog log;
  log.SetupPath(dir.path());
  log.SetTimeStamp(false);
  EXPECT_EQ(log.Write("first"), 1);
  const QString aside = dir.filePath("Usability.old");
  // Where a renamed file can stay open, a writer that kept its old handle would go on writing into
  // the moved file. The next line must follow the path instead.
  ASSERT_TRUE(QFile::rename(log.Path(), aside));
  EXPECT_EQ(log.Write("second"), 1);
  EXPECT_EQ(Contents(aside), "first\n") << "the file moved aside keeps its lines";
  EXPECT_EQ(Contents(log.Path()), "second\n");
  // Another file put in its place takes the next lines.
  ASSERT_TRUE(QFile::remove(log.Path()));
  // The copy already holds "first", so the result below also shows that Write appends and does not
  // empty a file it finds.
  ASSERT_TRUE(QFile::copy(aside, log.Path()));
  EXPECT_EQ(log.Write("third"), 1);
  EXPECT_EQ(Contents(log.Path()), "first\nthird\n");
  EXPECT_EQ(Contents(aside), "first\n");
}

TEST(UsabilityLog, TheLibraryLogsToTheFolderItsSettingNames) {
  // The test program's user folder stands in for the user's log folder
  // (LogConfig.ini of the build names no folder).
  EXPECT_FALSE(UsabilityLogFolder().isEmpty());
  StartUsabilityLog();
  // Looks for the text anywhere, so a time stamp or earlier lines in the log do not matter.
  EXPECT_TRUE(Contents(UsabilityLog()->Path()).contains("Start Usability!"));
  EXPECT_TRUE(UsabilityLog()->Path().startsWith(UsabilityLogFolder()));
}

}  // namespace
