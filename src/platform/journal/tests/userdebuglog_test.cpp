/*
 * Exercises the user journal through its public calls: concurrent recording, saving to a file
 * named after the project, and the limit on kept records. The saving tests work in temporary
 * folders.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "journal/userdebuglog.h"

namespace {

TEST(Journal, RecordsFromManyThreadsAndSavesWhole) {
  QTemporaryDir dir;
  CUserDebugLog journal;
  journal.SetFolder(dir.path());
  std::vector<std::thread> threads;
  // t is captured by value because the loop changes it while earlier threads are still running.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) journal.AddUserLog(t, i % 3, QString::fromUtf8("写功能码【H02-00】成功"), i % 2);
    });
  for (auto& th : threads) th.join();
  ASSERT_EQ(journal.Records().size(), 4000u);

  journal.AddUserLog(-1, 2, "line\nbreak", 1);
  const QString path = journal.SaveUserLog(QString::fromUtf8("演示项目"));
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.contains(QString::fromUtf8("演示项目")));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  // 4000 threaded records plus one more make 4001 lines only if the line break inside the last
  // text was replaced when saving.
  ASSERT_EQ(lines.size(), 4001);
  EXPECT_TRUE(lines.back().endsWith("\t-1\t2\t1\tline break"));
}

TEST(Journal, UnsafeProjectNamesStayInTheFolder) {
  QTemporaryDir dir;
  CUserDebugLog journal;
  journal.SetFolder(dir.filePath("j"));
  journal.AddUserLog(3, 0, "x", 0);
  // A path climbing upwards, an empty name and one with a slash must all fall back to a "session-"
  // file name.
  for (const char* name : {"../../etc/evil", "", "a/b"}) {
    const QString path = journal.SaveUserLog(name);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(dir.filePath("j") + "/session-")) << path.toStdString();
  }
  EXPECT_TRUE(journal.SaveUserLog("x").startsWith(dir.filePath("j/x-")));
  // Folders cannot be created under /proc, so saving has to fail here.
  journal.SetFolder("/proc/no/such");
  EXPECT_TRUE(journal.SaveUserLog("x").isEmpty());  // a failure says so
}

TEST(Journal, KeepsTheNewestRecordsWhenFull) {
  CUserDebugLog journal;
  // Ids run from 0 and five records exceed the limit, so ids 0 to 4 are dropped and 5 becomes the
  // oldest.
  for (size_t i = 0; i < CUserDebugLog::kMaxRecords + 5; ++i) journal.AddUserLog(static_cast<int>(i), 0, "", 0);
  const auto records = journal.Records();
  EXPECT_EQ(records.size(), CUserDebugLog::kMaxRecords);
  EXPECT_EQ(records.front().id, 5);
  EXPECT_EQ(journal.DroppedCount(), 5u);
}

}  // namespace
