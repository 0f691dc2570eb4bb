/*
 * Pins down how Windows-style paths map onto this system's folders: separators, dot-relative
 * paths, the program and user folders, and which names and paths count as contained. Folders the
 * tests touch live in a QTemporaryDir that goes away with the test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "win/paths.h"

namespace {

TEST(Paths, ProgramFolderFollowsOverrideAndResolvesDotRelatives) {
  QTemporaryDir dir;
  win::SetProgramFolder(dir.path());
  const QString home = QDir(dir.path()).absolutePath() + "/";
  EXPECT_EQ(win::ProgramFolder(), home);
  EXPECT_EQ(win::ResolvePath(".\\projects\\demo\\demo.inx"), home + "projects/demo/demo.inx");
  EXPECT_EQ(win::ResolvePath("./config/LogConfig.ini"), home + "config/LogConfig.ini");
  EXPECT_EQ(win::ResolvePath("/abs\\\\dir\\file"), "/abs/dir/file");
  // Without a leading dot only the separators change. The path stays relative and is not joined to
  // the program folder.
  EXPECT_EQ(win::ResolvePath("device\\x.xml"), "device/x.xml");
  win::SetProgramFolder(QString());
  EXPECT_TRUE(win::ProgramFolder().endsWith('/'));
}

TEST(Paths, JoinsWithOneSeparator) {
  EXPECT_EQ(win::JoinPath("a\\b\\", "c\\d.xml"), "a/b/c/d.xml");
  EXPECT_EQ(win::JoinPath("a/b", "/c"), "a/b/c");
  EXPECT_EQ(win::JoinPath("", "c"), "c");
  EXPECT_EQ(win::WithTrailingSeparator("x"), "x/");
  // Empty stays empty, since adding a slash would turn it into the root folder.
  EXPECT_EQ(win::WithTrailingSeparator(""), "");
}

TEST(Paths, SafeComponentsAndContainment) {
  const struct {
    const char* name;
    bool safe;
  } names[] = {{"Servo_1", true}, {"伺服驱动器", true}, {"", false},   {".", false},     {"..", false},
               {"a/b", false},    {"a\\b", false},      {"C:", false}, {" lead", false}, {"tab\t", false}};
  for (const auto& n : names) EXPECT_EQ(win::IsSafePathComponent(QString::fromUtf8(n.name)), n.safe) << n.name;

  QTemporaryDir dir;
  const QString root = dir.path();
  QDir().mkpath(root + "/proj/dev");
  // new.xml is not created here: a path need not exist to be judged.
  EXPECT_TRUE(win::IsInsideFolder(root + "/proj/dev/new.xml", root + "/proj"));
  EXPECT_TRUE(win::IsInsideFolder(root + "/proj", root + "/proj"));
  // The text starts with the folder's path, but the .. steps out of it again.
  EXPECT_FALSE(win::IsInsideFolder(root + "/proj/../other", root + "/proj"));
  // Here proj is a mere text prefix of project2, so the comparison must stop at whole path
  // components.
  EXPECT_FALSE(win::IsInsideFolder(root + "/project2/x", root + "/proj"));
  ASSERT_TRUE(QFile::link(root, root + "/proj/escape"));
  EXPECT_FALSE(win::IsInsideFolder(root + "/proj/escape/x", root + "/proj/dev"));
}

TEST(Paths, UserFolderFollowsEnvironment) {
  QTemporaryDir dir;
  qputenv("ZELK_USER_DIR", dir.filePath("user").toLocal8Bit());
  EXPECT_EQ(win::UserFolder(), QDir(dir.filePath("user")).absolutePath() + "/");
  // The test does not create this folder itself, so the call has to have made it.
  EXPECT_TRUE(QDir(win::UserLogFolder()).exists());
}

}  // namespace
