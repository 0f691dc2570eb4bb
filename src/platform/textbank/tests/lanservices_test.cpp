/*
 * Tests the text service in two ways. The LanTest cases build a small language folder and a
 * private user folder for each test, then check loading, switching, fallbacks and concurrent
 * reading. The InstalledTexts cases read the real language folder instead and check the data:
 * equal numbers in the languages, an entry for each number the sources ask for, and no number
 * defined twice.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>
#include <thread>

#include "textbank/lanservices.h"
#include "win/paths.h"

namespace {

// Returns void because ASSERT_TRUE needs it; a failure ends only this helper, not the calling
// test. The file is closed on return, so the service can read the full content.
void write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

class LanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service finds settings.ini through this variable, so it must be set before the first
    // load. A fresh folder per test keeps one test's saved choice out of the next.
    qputenv("ZELK_USER_DIR", user.path().toLocal8Bit());
    write(lang.filePath("languages.ini"),
          "[Languages]\r\nDefault=1\r\n[Language0]\r\nFolder=chs\r\nName=简体中文\r\nFile=LanChs.xml\r\nSuffix=CHS\r\n"
          "[Language1]\r\nFolder=eng\r\nName=English\r\nFile=LanEng.xml\r\nSuffix=ENG\r\nFlag=1\r\n");
    write(lang.filePath("chs/a.txt"), "# 注释\n5=切换成功\n134=写入失败：\n");
    write(lang.filePath("chs/b.txt"), "200=第一行\\n第二行\n");
    write(lang.filePath("eng/a.txt"), "5=Switched\r\n134=Write failed: \r\n");
    // Sorted after a.txt, so its 134 comes second and is dropped, and the last line has no number.
    // Three texts remain for English: 5, 134 and 200.
    write(lang.filePath("eng/b.txt"), "200=first\\nsecond\n134=duplicate is ignored\nbroken line\n");
    svc.SetLanguageFolder(lang.path());
  }
  QTemporaryDir lang, user;
  ISysLanServices svc;
};

TEST_F(LanTest, SwitchesLanguageAndKeepsTheChoice) {
  EXPECT_EQ(svc.LoadLanguageTexts(), 3);
  EXPECT_EQ(svc.GetCurLanguage(), 1);  // the list's default
  EXPECT_EQ(svc.GetLanText(5), "Switched");
  EXPECT_EQ(svc.GetLanText(134), "Write failed: ");  // the first definition wins, blanks kept
  EXPECT_EQ(svc.GetLanText(200), "first\nsecond");

  ASSERT_NE(svc.SetCurLanguage(0), 0);
  EXPECT_EQ(svc.GetCurLanguage(), 0);
  EXPECT_EQ(svc.GetLanText(5), QString::fromUtf8("切换成功"));
  EXPECT_EQ(svc.GetCurLanguageInfo()->suffix, "CHS");

  ISysLanServices later;  // a new process start remembers the user's choice
  later.SetLanguageFolder(lang.path());
  // The index 0 saved by the other object in settings.ini takes precedence over Default=1 in the
  // list.
  EXPECT_EQ(later.GetCurLanguage(), 0);
  EXPECT_EQ(later.GetLanText(200), QString::fromUtf8("第一行\n第二行"));
}

TEST_F(LanTest, MissingNumbersAndBadIndexesAreVisibleNotFatal) {
  EXPECT_EQ(svc.GetLanText(1234), "#1234");  // lazily loaded on first use
  EXPECT_EQ(svc.SetCurLanguage(2), 0);
  EXPECT_EQ(svc.SetCurLanguage(-1), 0);
  EXPECT_EQ(svc.GetCurLanguage(), 1);

  const auto* list = svc.GetLanguageList();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, QString::fromUtf8("简体中文"));
  EXPECT_EQ((*list)[1].fileName, "LanEng.xml");
  EXPECT_EQ((*list)[1].flag, 1);

  ISysLanServices none;
  // A folder without languages.ini gives an empty list, so even index 0 is refused and lookups
  // show the number itself.
  none.SetLanguageFolder(lang.filePath("nowhere"));
  EXPECT_EQ(none.LoadLanguageTexts(), 0);
  EXPECT_EQ(none.GetLanText(5), "#5");
  EXPECT_EQ(none.GetCurLanguageInfo(), nullptr);
  EXPECT_EQ(none.SetCurLanguage(0), 0);
}

TEST_F(LanTest, ReadersSeeAWholeLanguageWhileItSwitches) {
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop) {
      const QString t = svc.GetLanText(5);
      // Text 5 exists in both languages, so anything else, "#5" included, means that the reader
      // met a half-finished switch. The thread only counts; the check follows after the join.
      if (t != "Switched" && t != QString::fromUtf8("切换成功")) ++bad;
    }
  });
  for (int i = 0; i < 200; ++i) svc.SetCurLanguage(i % 2);
  stop = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
}

// The installed texts: every language has the same numbers, and every number
// that the code asks for with LanText(n) or GetLanText(n) exists.
TEST(InstalledTexts, EveryNumberInEveryLanguage) {
  ISysLanServices svc;
  svc.SetLanguageFolder(win::ProgramFolder() + "language");
  const auto* list = svc.GetLanguageList();
  ASSERT_GE(list->size(), 2u);
  // TextNumbers returns sorted vectors, so a plain comparison with the first language finds
  // missing as well as extra numbers.
  const std::vector<int> first = svc.TextNumbers(0);
  for (int i = 1; i < static_cast<int>(list->size()); ++i) EXPECT_EQ(svc.TextNumbers(i), first) << "language " << i;

  const std::set<int> known(first.begin(), first.end());
  // Only literal numbers are caught: GetLanText(5) yields 5, while a call with a variable is
  // passed over.
  const QRegularExpression use(R"((?:\bLanText|GetLanText)\(\s*(\d+)\s*\))");
  QDirIterator it(ZELK_SOURCE_DIR, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Tests are left out because they ask for absent numbers on purpose, such as 1234.
    if (path.contains("/build") || path.contains("/tests/")) continue;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto m = use.globalMatch(QString::fromUtf8(f.readAll()));
    while (m.hasNext()) {
      const int n = m.next().captured(1).toInt();
      EXPECT_TRUE(known.count(n)) << "text " << n << " used in " << path.toStdString() << " has no entry";
    }
  }
}

// The text files of one language are written by different parts of the
// workbench; a number that two files define would show one of two wordings.
TEST(InstalledTexts, EveryNumberDefinedOnce) {
  const QDir root(win::ProgramFolder() + "language");
  for (const QString& lang : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    std::map<int, QString> seen;
    for (const QString& name : QDir(root.filePath(lang)).entryList({"*.txt"}, QDir::Files)) {
      QFile f(root.filePath(lang + "/" + name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      // The files are parsed here directly, since the service keeps the first definition and its
      // table would hide a repeated number.
      for (const QByteArray& line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        bool number = false;
        const int n = eq > 0 ? line.left(eq).trimmed().toInt(&number) : 0;
        if (!number) continue;
        // When the number is already present, emplace changes nothing and returns the earlier
        // entry, so the message can name both files.
        const auto [at, fresh] = seen.emplace(n, name);
        EXPECT_TRUE(fresh) << lang.toStdString() << ": text " << n << " in " << name.toStdString() << " and "
                           << at->second.toStdString();
      }
    }
  }
}

}  // namespace
