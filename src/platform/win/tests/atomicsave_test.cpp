// Atomic saves: the temporary's name, what a failed or killed save leaves,
// what the next save removes (and what it never touches), a running save
// left alone, the old file's permissions kept.
#include "win/atomicsave.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "childprocess.h"

namespace {

class AtomicSaveTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
  void Put(const QString& name, const QByteArray& bytes) {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray Get(const QString& name) const {
    QFile f(Path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QTemporaryDir dir;
};

TEST(AtomicSaveNames, OnlyASavesOwnTemporaryNamesItsTarget) {
  const QString fresh = QFileInfo(win::TemporaryPathBeside("/x/OscConfig.ini")).fileName();
  EXPECT_EQ(win::SaveTemporaryTarget(fresh), "OscConfig.ini");
  const std::pair<const char*, const char*> cases[] = {
      {".OscConfig.ini.0123456789ab.tmp", "OscConfig.ini"},
      {".a.b.c.0123456789AB.tmp", "a.b.c"},
      {".x.0123456789ag.tmp", ""},  // not hexadecimal
      {".x.0123456789a.tmp", ""},   // eleven digits
      {"x.0123456789ab.tmp", ""},   // not hidden
      {".x.0123456789ab.tmpx", ""},
      {"..0123456789ab.tmp", ""},    // no target
      {"OscConfig.ini.AbCdEf", ""},  // another writer's
      {"OscConfig.ini.backup", ""},
  };
  for (const auto& [name, target] : cases) EXPECT_EQ(win::SaveTemporaryTarget(name), target) << name;
}

TEST_F(AtomicSaveTest, AFailedOrCancelledSaveLeavesTheOldFileAndNoTemporary) {
  Put("a.ini", "old");
  {
    win::CAtomicSave save(Path("a.ini"));
    QString error;
    ASSERT_TRUE(save.Open(&error)) << error.toStdString();
    save.File().write("new");
    EXPECT_EQ(Files(), (QStringList{QFileInfo(save.TemporaryPath()).fileName(), "a.ini"}));
  }  // neither committed nor cancelled
  EXPECT_EQ(Files(), QStringList{"a.ini"});
  EXPECT_EQ(Get("a.ini"), "old");

  // A disk that takes no more: the write fails at the commit.
  const zelktest::ChildResult r = zelktest::RunWithFileSizeLimit(2, [&] {
    QString error;
    return win::SaveBytesAtomically(Path("a.ini"), "longer than two bytes", &error) || error.isEmpty() ? 1 : 0;
  });
  EXPECT_EQ(r.status, zelktest::ChildResult::kExited);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Files(), QStringList{"a.ini"});
  EXPECT_EQ(Get("a.ini"), "old");

  QString error;
  EXPECT_FALSE(win::SaveBytesAtomically(Path("no/such/folder/a.ini"), "x", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(win::SaveBytesAtomically(dir.path(), "x", &error));  // a folder
}

TEST_F(AtomicSaveTest, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse) {
  Put("a.ini", "old");
  // A save killed before its rename (the child ends without running a destructor).
  const zelktest::ChildResult r = zelktest::RunInChild([&] {
    static win::CAtomicSave save(Path("a.ini"));
    if (!save.Open(nullptr)) return 1;
    save.File().write("half");
    save.File().flush();
    return 0;
  });
  ASSERT_EQ(r.status, zelktest::ChildResult::kExited);
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(Files().size(), 2);
  // Files the save never touches: another file's temporary, names like a
  // temporary's that are not, a link and a folder named like its temporary.
  const QStringList others = {".b.ini.0123456789ab.tmp", "a.ini.AbCdEf", ".a.ini.0123456789ag.tmp", "a.ini.bak"};
  for (const QString& name : others) Put(name, "keep");
  const QString linkName = ".a.ini.aaaaaaaaaaaa.tmp";
  ASSERT_TRUE(QFile::link(Path("a.ini.bak"), Path(linkName)));
  ASSERT_TRUE(QDir(dir.path()).mkdir(".a.ini.bbbbbbbbbbbb.tmp"));

  ASSERT_TRUE(win::SaveBytesAtomically(Path("a.ini"), "new", nullptr));
  EXPECT_EQ(Get("a.ini"), "new");
  QStringList expected = others;
  expected << "a.ini" << linkName;
  expected.sort();
  EXPECT_EQ(Files(), expected);
  for (const QString& name : others) EXPECT_EQ(Get(name), "keep") << name.toStdString();
}

TEST_F(AtomicSaveTest, ARunningSaveIsLeftAloneByAnother) {
  Put("a.ini", "old");
  win::CAtomicSave first(Path("a.ini"));
  ASSERT_TRUE(first.Open(nullptr));
  first.File().write("first");
  // Another save of the same file (another thread or program) meanwhile.
  ASSERT_TRUE(win::SaveBytesAtomically(Path("a.ini"), "second", nullptr));
  EXPECT_TRUE(QFile::exists(first.TemporaryPath()));
  EXPECT_EQ(Get("a.ini"), "second");
  QString error;
  ASSERT_TRUE(first.Commit(&error)) << error.toStdString();
  EXPECT_EQ(Get("a.ini"), "first");
  EXPECT_EQ(Files(), QStringList{"a.ini"});
}

TEST_F(AtomicSaveTest, TheSavedFileKeepsItsPermissionsAndALinkIsSavedThrough) {
  Put("a.ini", "old");
  ASSERT_TRUE(QFile::setPermissions(Path("a.ini"), QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_TRUE(win::SaveBytesAtomically(Path("a.ini"), "new", nullptr));
  EXPECT_EQ(QFile::permissions(Path("a.ini")) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);  // owner, group, others
  ASSERT_TRUE(QFile::link(Path("a.ini"), Path("link.ini")));
  ASSERT_TRUE(win::SaveBytesAtomically(Path("link.ini"), "through", nullptr));
  EXPECT_TRUE(QFileInfo(Path("link.ini")).isSymLink());
  EXPECT_EQ(Get("a.ini"), "through");
}

}  // namespace
