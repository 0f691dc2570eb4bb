/*
 * Checks the profile functions against real files in a temporary folder. Most tests put raw bytes
 * into test.ini, call the functions and compare either the returned values or the file's exact
 * bytes, so line endings and encoding are tested along with the content. The read and write rules
 * are tables of cases run in a loop over the same path; enumeration, encoding, failed writes and
 * path forms have tests of their own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "win/codepage.h"
#include "win/profile.h"

namespace {

// The test framework builds a new fixture for each test, so each starts with an empty folder,
// which QTemporaryDir removes at the end.
class ProfileTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath("test.ini"); }
  void put(const QByteArray& bytes) {
    QFile f(path());
    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray get() const {
    QFile f(path());
    // The marker tells a file that is absent from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
};

// An expected value of "<def>" means the key must not be found, since the test passes that text as
// the default.
struct ReadCase {
  const char* content;
  const char* section;
  const char* key;
  const char* expected;
};

TEST_F(ProfileTest, ReadsWithWindowsRules) {
  const ReadCase cases[] = {
      {"[Config]\r\nSimDataFlg=1\r\n", "Config", "SimDataFlg", "1"},
      {"[Config]\r\nSimDataFlg=1\r\n", "CONFIG", "simdataflg", "1"},           // names ignore case
      {"  [ Config ]  \r\n  Key  =  some value  \r\n", "Config", "Key", "some value"},  // blanks dropped
      {"[A]\r\nKey=\"quoted text\"\r\n", "A", "Key", "quoted text"},          // matching quotes dropped
      {"[A]\r\nKey=\"half\r\n", "A", "Key", "\"half"},                        // a lone quote stays
      {"[A]\r\nKey=\r\n", "A", "Key", ""},                                   // empty value is not the default
      {"[A]\r\nKey=first\r\nKey=second\r\n", "A", "Key", "first"},            // the first key wins
      {"[A]\r\nx=1\r\n[B]\r\nKey=b\r\n[A]\r\nKey=a2\r\n", "A", "Key", "<def>"},  // only the first [A] counts
      {"[A]\r\n;Key=comment\r\n", "A", "Key", "<def>"},                      // comments are not keys
      {"Key=outside\r\n[A]\r\n", "A", "Key", "<def>"},                       // keys before any section
      {"[A]\nKey=lf endings\n", "A", "Key", "lf endings"},
      {"[A]\r\nKey=a=b\r\n", "A", "Key", "a=b"},                             // the first '=' splits
      {"", "A", "Key", "<def>"},
  };
  // Opening for writing truncates the file, so nothing of the case before is left.
  for (const ReadCase& c : cases) {
    put(c.content);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<def>", path()), QString::fromUtf8(c.expected))
        << "content: " << c.content;
  }
  EXPECT_EQ(GetPrivateProfileString("A", "Key", "<def>", dir.filePath("missing.ini")), "<def>");
}

// The default 99 is no case's parsed result, so it shows when the default was used: "" gives 99,
// while "abc" is present and gives 0. 4294967295 has all 32 bits set, which reads as -1.
TEST_F(ProfileTest, ReadsIntegersLikeWindows) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {
      {"42", 42}, {"  -17", -17}, {"+5", 5}, {"0x1F", 31}, {"12abc", 12}, {"abc", 0},
      {"", 99},  // empty gives the default
      {"4294967295", -1},
  };
  for (const auto& c : cases) {
    put(QByteArray("[N]\r\nv=") + c.value + "\r\n");
    EXPECT_EQ(GetPrivateProfileInt("N", "v", 99, path()), c.expected) << c.value;
  }
  EXPECT_EQ(GetPrivateProfileInt("N", "missing", 7, path()), 7);
}

// before and after are the whole file, so a case also proves that the other lines were left alone.
struct WriteCase {
  const char* name;
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;    // nullptr: delete the section
  const char* value;  // nullptr: delete the key
  const char* after;
};

TEST_F(ProfileTest, WritesWithWindowsRules) {
  const WriteCase cases[] = {
      {"creates the file on first write", nullptr, "Config", "SrvThreadFlg", "1", "[Config]\r\nSrvThreadFlg=1\r\n"},
      {"replaces in place, keeping the file's spelling", "[A]\r\nfirst=1\r\nKEY=old\r\nlast=3\r\n", "a", "key", "new",
       "[A]\r\nfirst=1\r\nKEY=new\r\nlast=3\r\n"},
      {"appends after the last key of its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "9",
       "[A]\r\nx=1\r\nz=9\r\n\r\n[B]\r\ny=2\r\n"},
      {"appends into an empty section", "[A]\r\n[B]\r\ny=2\r\n", "A", "z", "9", "[A]\r\nz=9\r\n[B]\r\ny=2\r\n"},
      {"appends a new section at the end", "; header\r\n[A]\r\nx=1\r\n", "B", "y", "2",
       "; header\r\n[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"keeps comments and LF endings", "[A]\n; note\nx=1\n", "A", "x", "2", "[A]\n; note\nx=2\n"},
      {"deletes a key", "[A]\r\nx=1\r\ny=2\r\n", "A", "x", nullptr, "[A]\r\ny=2\r\n"},
      {"deletes a section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "a", nullptr, nullptr, "[B]\r\ny=2\r\n"},
      {"deleting a missing key changes nothing", "[A]\r\nx=1\r\n", "A", "nope", nullptr, "[A]\r\nx=1\r\n"},
      {"line breaks in a value cannot add keys", "[A]\r\n", "A", "x", "1\r\ninjected=2", "[A]\r\nx=1  injected=2\r\n"},
      {"an empty value is written", "[A]\r\nx=1\r\n", "A", "x", "", "[A]\r\nx=\r\n"},
  };
  for (const WriteCase& c : cases) {
    // Without this, a case that wants no file would find the one left by the case before.
    QFile::remove(path());
    if (c.before) put(c.before);
    // A null pointer must become a null QString, which means delete; QString("") is empty but not
    // null, which means write an empty value.
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key ? QString(c.key) : QString(),
                                          c.value ? QString(c.value) : QString(), path()))
        << c.name;
    EXPECT_EQ(get(), QByteArray(c.after)) << c.name;
  }
}

// [ONE] repeats [One] in another case: it is not listed again and its key c is never returned. The
// keys B and b count as one name in the key list, but both lines appear in the section list.
TEST_F(ProfileTest, EnumeratesSectionsAndKeys) {
  put("[One]\r\na=1\r\nB=2\r\nb=3\r\n[two]\r\n[ONE]\r\nc=4\r\n");
  EXPECT_EQ(GetPrivateProfileSectionNames(path()), QStringList({"One", "two"}));
  EXPECT_EQ(GetPrivateProfileKeys("one", path()), QStringList({"a", "B"}));
  EXPECT_EQ(GetPrivateProfileSection("ONE", path()), QStringList({"a=1", "B=2", "b=3"}));
  EXPECT_TRUE(GetPrivateProfileKeys("none", path()).isEmpty());
}

TEST_F(ProfileTest, KeepsAnsiFilesAnsiAndReadsChinese) {
  const QString chinese = QString::fromUtf8("示波器通道");
  put(QByteArray("[Osc]\r\nName=") + win::UnicodeToAnsi(chinese) + "\r\n");
  EXPECT_EQ(GetPrivateProfileString("Osc", "Name", "", path()), chinese);
  ASSERT_TRUE(WritePrivateProfileString("Osc", "Other", QString::fromUtf8("速度"), path()));
  // The added key must be in the file's own encoding; UTF-8 bytes here would leave one file with
  // two encodings.
  EXPECT_EQ(get(), QByteArray("[Osc]\r\nName=") + win::UnicodeToAnsi(chinese) + "\r\nOther=" +
                       win::UnicodeToAnsi(QString::fromUtf8("速度")) + "\r\n");

  QFile::remove(path());
  ASSERT_TRUE(WritePrivateProfileString("Osc", "Name", chinese, path()));
  EXPECT_EQ(get(), QByteArray("[Osc]\r\nName=") + chinese.toUtf8() + "\r\n");  // new files are UTF-8
}

// Covers two ways to fail: a folder that does not exist, which the write does not create, and a
// folder that takes no new files.
TEST_F(ProfileTest, FailedWriteLeavesOldFile) {
  EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", dir.filePath("no/such/folder/x.ini")));
  put("[A]\r\nx=1\r\n");
  // The folder is locked and not the file, because the write needs to create its temporary beside
  // the target.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
  const bool canWriteAnyway = QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);  // root ignores modes
  if (!canWriteAnyway) {
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", path()));
    EXPECT_EQ(get(), QByteArray("[A]\r\nx=1\r\n"));
  }
  // Write permission has to return before the fixture ends, or QTemporaryDir could not delete the
  // file.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProfileTest, ResolvesBackslashPaths) {
  const QString native = dir.filePath("sub");
  QDir().mkpath(native);
  QString windowsStyle = native + "\\conf.ini";
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "1", windowsStyle));
  // Looks for the file by its slash form, which proves the backslash was taken as a separator and
  // not as part of a file name.
  EXPECT_TRUE(QFile::exists(native + "/conf.ini"));
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, windowsStyle), 1);
}

}  // namespace
