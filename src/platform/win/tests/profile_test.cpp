#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "childprocess.h"
#include "win/codepage.h"
#include "win/profile.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath("test.ini"); }
  void put(const QByteArray& bytes) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray get() const {
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
};

struct ReadCase {
  const char* content;
  const char* section;
  const char* key;
  const char* expected;
};

TEST_F(ProfileTest, ReadsWithWindowsRules) {
  const ReadCase cases[] = {
      {"[Config]\r\nSimDataFlg=1\r\n", "Config", "SimDataFlg", "1"},
      {"[Config]\r\nSimDataFlg=1\r\n", "CONFIG", "simdataflg", "1"},                    // names ignore case
      {"  [ Config ]  \r\n  Key  =  some value  \r\n", "Config", "Key", "some value"},  // blanks dropped
      {"[A]\r\nKey=\"quoted text\"\r\n", "A", "Key", "quoted text"},                    // matching quotes dropped
      {"[A]\r\nKey=\"half\r\n", "A", "Key", "\"half"},                                  // a lone quote stays
      {"[A]\r\nKey=\r\n", "A", "Key", ""},                                       // empty value is not the default
      {"[A]\r\nKey=first\r\nKey=second\r\n", "A", "Key", "first"},               // the first key wins
      {"[A]\r\nx=1\r\n[B]\r\nKey=b\r\n[A]\r\nKey=a2\r\n", "A", "Key", "<def>"},  // only the first [A] counts
      {"[A]\r\n;Key=comment\r\n", "A", "Key", "<def>"},                          // comments are not keys
      {"Key=outside\r\n[A]\r\n", "A", "Key", "<def>"},                           // keys before any section
      {"[A]\nKey=lf endings\n", "A", "Key", "lf endings"},
      {"[A]\r\nKey=a=b\r\n", "A", "Key", "a=b"},  // the first '=' splits
      {"", "A", "Key", "<def>"},
  };
  for (const ReadCase& c : cases) {
    put(c.content);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<def>", path()), QString::fromUtf8(c.expected))
        << "content: " << c.content;
  }
  EXPECT_EQ(GetPrivateProfileString("A", "Key", "<def>", dir.filePath("missing.ini")), "<def>");
}

TEST_F(ProfileTest, ReadsIntegersLikeWindows) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {
      {"42", 42},         {"  -17", -17}, {"+5", 5}, {"0x1F", 31},
      {"12abc", 12},      {"abc", 0},     {"", 99},  // empty gives the default
      {"4294967295", -1},
  };
  for (const auto& c : cases) {
    put(QByteArray("[N]\r\nv=") + c.value + "\r\n");
    EXPECT_EQ(GetPrivateProfileInt("N", "v", 99, path()), c.expected) << c.value;
  }
  EXPECT_EQ(GetPrivateProfileInt("N", "missing", 7, path()), 7);
}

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
    QFile::remove(path());
    if (c.before) put(c.before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key ? QString(c.key) : QString(),
                                          c.value ? QString(c.value) : QString(), path()))
        << c.name;
    EXPECT_EQ(get(), QByteArray(c.after)) << c.name;
  }
}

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
  EXPECT_EQ(get(), QByteArray("[Osc]\r\nName=") + win::UnicodeToAnsi(chinese) +
                       "\r\nOther=" + win::UnicodeToAnsi(QString::fromUtf8("速度")) + "\r\n");

  QFile::remove(path());
  ASSERT_TRUE(WritePrivateProfileString("Osc", "Name", chinese, path()));
  EXPECT_EQ(get(), QByteArray("[Osc]\r\nName=") + chinese.toUtf8() + "\r\n");  // new files are UTF-8
}

// A UTF-16 file (either byte order, with its mark) reads its keys, and a
// write keeps it UTF-16 with its mark and its other lines.
TEST_F(ProfileTest, ReadsAndKeepsUtf16Files) {
  const auto utf16 = [](const QString& text, bool littleEndian) {
    QByteArray out(littleEndian ? "\xFF\xFE" : "\xFE\xFF");
    for (const QChar c : text) {
      const char low = static_cast<char>(c.unicode() & 0xFF);
      const char high = static_cast<char>(c.unicode() >> 8);
      out += littleEndian ? low : high;
      out += littleEndian ? high : low;
    }
    return out;
  };
  for (const bool le : {true, false}) {
    SCOPED_TRACE(le ? "LE" : "BE");
    const QString chinese = QString::fromUtf8("示波器通道");
    put(utf16("; settings\r\n[Osc]\r\nName=" + chinese + "\r\nRate=250\r\n", le));
    EXPECT_EQ(GetPrivateProfileString("Osc", "Name", "", path()), chinese);
    EXPECT_EQ(GetPrivateProfileInt("Osc", "Rate", 0, path()), 250);
    EXPECT_EQ(GetPrivateProfileSectionNames(path()), QStringList{"Osc"});
    ASSERT_TRUE(WritePrivateProfileString("Osc", "Rate", "500", path()));
    EXPECT_EQ(get(), utf16("; settings\r\n[Osc]\r\nName=" + chinese + "\r\nRate=500\r\n", le));
  }
}

TEST_F(ProfileTest, FailedWriteLeavesOldFile) {
  EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", dir.filePath("no/such/folder/x.ini")));
  put("[A]\r\nx=1\r\n");
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
  const bool canWriteAnyway = QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);  // root ignores modes
  if (!canWriteAnyway) {
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", path()));
    EXPECT_EQ(get(), QByteArray("[A]\r\nx=1\r\n"));
  }
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProfileTest, ResolvesBackslashPaths) {
  const QString native = dir.filePath("sub");
  QDir().mkpath(native);
  QString windowsStyle = native + "\\conf.ini";
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "1", windowsStyle));
  EXPECT_TRUE(QFile::exists(native + "/conf.ini"));
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, windowsStyle), 1);
}

// A file that is neither clean UTF-8 nor clean GBK: a section name and a
// value with bytes neither encoding takes, a comment with a lone UTF-8 lead
// byte, mixed line endings and no ending on the last line.
const QByteArray kMixedFile = QByteArray("; \xE6 note\n[Sec\x80X]\r\nk=\xFF\xFE\r\n[Osc]\r\nName=") +
                              win::UnicodeToAnsi(QString::fromUtf8("示波器")) + "\r\nlast=1";

TEST_F(ProfileTest, WritesKeepEveryLineTheyDoNotChangeByteForByte) {
  put(kMixedFile);
  ASSERT_TRUE(WritePrivateProfileString("Osc", "Other", QString::fromUtf8("速度"), path()));
  EXPECT_EQ(get(), QByteArray("; \xE6 note\n[Sec\x80X]\r\nk=\xFF\xFE\r\n[Osc]\r\nName=") +
                       win::UnicodeToAnsi(QString::fromUtf8("示波器")) +
                       "\r\nlast=1\r\nOther=" + win::UnicodeToAnsi(QString::fromUtf8("速度")) + "\r\n");
  EXPECT_EQ(GetPrivateProfileString("Osc", "Name", "", path()), QString::fromUtf8("示波器"));

  // A value changed in place: only its line changes, its key keeps its bytes.
  put(kMixedFile);
  ASSERT_TRUE(WritePrivateProfileString("Osc", "last", "2", path()));
  EXPECT_EQ(get(), QByteArray(kMixedFile).replace("last=1", "last=2"));
}

TEST_F(ProfileTest, ASectionWithUndecodableBytesStaysReachable) {
  put(kMixedFile);
  const QStringList sections = GetPrivateProfileSectionNames(path());
  ASSERT_EQ(sections.size(), 2);
  const QString odd = sections[0];  // the name as it reads
  EXPECT_TRUE(odd.startsWith("Sec") && odd.endsWith("X")) << odd.toStdString();

  ASSERT_TRUE(WritePrivateProfileString(odd, "added", "5", path()));
  EXPECT_EQ(GetPrivateProfileInt(odd, "added", 0, path()), 5);
  EXPECT_EQ(GetPrivateProfileSectionNames(path()), sections);
  ASSERT_TRUE(WritePrivateProfileString(odd, "k", "6", path()));  // a key whose value had such bytes
  EXPECT_EQ(GetPrivateProfileInt(odd, "k", 0, path()), 6);
  EXPECT_TRUE(get().startsWith(QByteArray("; \xE6 note\n[Sec\x80X]\r\nk=6\r\nadded=5\r\n[Osc]\r\n")))
      << get().toStdString();
}

TEST_F(ProfileTest, AWriteTheFileCannotHoldFailsAndChangesNothing) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // not in GBK
  const struct {
    const char* name;
    QString section, key, value;
  } cases[] = {
      {"new section", emoji, "k", "1"},
      {"new key", "Osc", emoji, "1"},
      {"new value", "Osc", "Other", emoji},
      {"changed value", "Osc", "Name", emoji},
  };
  for (const auto& c : cases) {
    put(kMixedFile);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path())) << c.name;
    EXPECT_EQ(get(), kMixedFile) << c.name;
  }
}

// Sets the file's modification time (ms precision).
void SetModified(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

TEST_F(ProfileTest, AnUnchangedFileIsNotReadAgain) {
  const QDateTime past = QDateTime::currentDateTime().addSecs(-3600).addMSecs(-123);
  put("[A]\r\nx=1\r\n");
  SetModified(path(), past);
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path()), 1);
  // Other bytes behind the same size and modification time: the file is taken
  // for unchanged, so it was not read again.
  put("[A]\r\nx=2\r\n");
  SetModified(path(), past);
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path()), 1);
  // Any change of the time or size is seen at once.
  SetModified(path(), past.addSecs(1));
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path()), 2);
  put("[A]\r\nx=33\r\n");
  SetModified(path(), past.addSecs(1));
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path()), 33);
  // A file changed just now is read every time (its time stamp may not tell
  // the next change apart).
  put("[A]\r\nx=4\r\n");
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path()), 4);
  put("[A]\r\nx=5\r\n");
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path()), 5);
  // A write is seen by the next read.
  SetModified(path(), past);
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path()), 5);
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "6", path()));
  EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, path()), 6);
}

QStringList g_warnings;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtWarningMsg) g_warnings << text;
}

TEST_F(ProfileTest, AFileOverTheSizeLimitIsRefusedClearly) {
  put("[A]\r\nx=1\r\n");
  {
    QFile f(path());
    ASSERT_TRUE(f.resize(kMaxProfileFileBytes + 1));
  }
  g_warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
  const int read = GetPrivateProfileInt("A", "x", 7, path());
  const BOOL written = WritePrivateProfileString("A", "y", "2", path());
  qInstallMessageHandler(previous);
  EXPECT_EQ(read, 7);
  EXPECT_FALSE(written);
  EXPECT_EQ(QFileInfo(path()).size(), kMaxProfileFileBytes + 1);
  ASSERT_FALSE(g_warnings.isEmpty());
  EXPECT_TRUE(g_warnings[0].contains("over the limit")) << g_warnings[0].toStdString();
  EXPECT_TRUE(g_warnings[0].contains("test.ini")) << g_warnings[0].toStdString();
}

// A set of writes replaces the file once: all of them, or none when one
// cannot be written; a set that changes nothing leaves the file alone.
TEST_F(ProfileTest, ASetOfWritesIsWrittenWholeOrNotAtAll) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // not in GBK
  put(kMixedFile);
  EXPECT_FALSE(WritePrivateProfileStrings({{"Osc", "Name", "x"}, {"New", "k", "1"}, {"Osc", "Other", emoji}}, path()));
  EXPECT_EQ(get(), kMixedFile);

  put("[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
  EXPECT_TRUE(WritePrivateProfileStrings(
      {{"A", "x", "10"}, {"C", "z", "3"}, {"A", "x", "11"}, {"B", QString(), QString()}, {"A", "w", "4"}}, path()));
  EXPECT_EQ(get(), QByteArray("[A]\r\nx=11\r\nw=4\r\n[C]\r\nz=3\r\n"));
  EXPECT_EQ(GetPrivateProfileString("A", "x", "", path()), "11");

  const QString none = dir.filePath("none.ini");
  EXPECT_TRUE(WritePrivateProfileStrings({{"A", "k", QString()}, {"B", QString(), QString()}}, none));
  EXPECT_FALSE(QFile::exists(none));
}

// One reading answers every lookup, also after the file changed.
TEST_F(ProfileTest, ASnapshotAnswersFromOneReading) {
  put("[A]\r\nx=1\r\n");
  const CProfileSnapshot snapshot(path());
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", path()));
  EXPECT_EQ(snapshot.String("a", "X", "-"), "1");
  EXPECT_EQ(snapshot.String("A", "y", "-"), "-");
  EXPECT_EQ(CProfileSnapshot(path()).String("A", "x", "-"), "2");
  EXPECT_EQ(CProfileSnapshot(dir.filePath("none.ini")).String("A", "x", "-"), "-");
}

// A read takes the memory the file needs, not the largest file's: a small
// file just written (so read anew every time) is read within a bound far
// under kMaxProfileFileBytes (the read runs in a child process that may not
// grow by more).
TEST_F(ProfileTest, AReadTakesTheMemoryTheFileNeeds) {
  put("[A]\r\nx=1\r\n");
  const zelktest::ChildResult r = zelktest::RunWithinMemory(kMaxProfileFileBytes / 2, [&] {
    int sum = 0;
    for (int i = 0; i < 3; ++i) sum += GetPrivateProfileInt("A", "x", 0, path());
    return sum == 3 ? 0 : 1;
  });
  EXPECT_EQ(r.status, zelktest::ChildResult::kExited);
  EXPECT_EQ(r.code, 0);
}

}  // namespace
