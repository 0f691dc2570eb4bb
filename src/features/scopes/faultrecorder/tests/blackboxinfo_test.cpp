// The black-box definitions file and the fault state's text.
#include "faultrecorder/blackboxinfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "win/profile.h"

namespace {

// The file object is destroyed on return, which flushes and closes it, so the parser that gets the
// path reads complete bytes. Writing the same name twice in one directory replaces the earlier
// content.
QString Write(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  return path;
}

}  // namespace

// Five sections give three variables and three records because 12A counts as both. Both lists keep
// the order of the file: 1, 12, 2 for the variables and RecB, 12A, NoId for the records.
TEST(BlackBoxInfo, SectionsAreVariablesOrRecordsByTheLengthOfTheirNames) {
  QTemporaryDir dir;
  const QString path = Write(dir, "info.ini",
                             "[1]\nChs=电流\nEng=Current\n"
                             "[RecB]\nID=200\nF0=1\nF1=12\nF2=7\n"
                             "[12A]\nChs=速度\nEng=Speed\nID=2a1\nF0=1\nF2=2\n"
                             "[2]\nChs=电压\nEng=Voltage\n"
                             "[NoId]\nF0=2\n");
  BlackBoxInfoParser p;
  ASSERT_EQ(p.Parse(path), 1);
  ASSERT_EQ(p.Variables().size(), 3u);
  EXPECT_EQ(p.Variables()[0].number, 1);
  EXPECT_EQ(p.Variables()[0].chs, QString::fromUtf8("电流"));
  EXPECT_EQ(p.Variables()[1].number, 12) << "a 3-character name is a variable numbered by its leading digits";
  EXPECT_EQ(p.Variables()[1].eng, "Speed");
  EXPECT_EQ(p.Variables()[2].number, 2);
  ASSERT_EQ(p.Records().size(), 3u);
  const BlackBoxRecord& b = p.Records()[0];
  EXPECT_EQ(b.id, "200");
  ASSERT_EQ(b.fields.size(), 3u);
  EXPECT_EQ(b.fields[1].number, 12) << "a record may name a variable defined later in the file";
  // F2=7 names no section, yet the field keeps its place, so the record still has three fields.
  EXPECT_EQ(b.fields[2].number, -1) << "a variable no section defines";
  EXPECT_TRUE(b.fields[2].chs.isEmpty());
  const BlackBoxRecord& a = p.Records()[1];
  EXPECT_EQ(a.id, "2a1") << "and 12A is a record too";
  ASSERT_EQ(a.fields.size(), 1u) << "F1 missing ends the list; F2 after the gap is not read";
  EXPECT_EQ(a.fields[0].eng, "Current");
  EXPECT_TRUE(p.Records()[2].id.isEmpty()) << "a record without an ID";
}

// The only variable stands behind 80 records with nine-character names, so field F0=1 of the last
// record resolves only if the reading reached the very end.
TEST(BlackBoxInfo, EverySectionIsReadHoweverLongTheNames) {
  QTemporaryDir dir;
  QByteArray text;
  for (int i = 0; i < 80; ++i) text += QString("[Record%1]\nID=%1\nF0=1\n").arg(i, 3, 10, QChar('0')).toLatin1();
  text += "[1]\nEng=Last\n";
  BlackBoxInfoParser p;
  ASSERT_EQ(p.Parse(Write(dir, "long.ini", text)), 1);
  EXPECT_EQ(p.Records().size(), 80u);
  ASSERT_EQ(p.Variables().size(), 1u);
  EXPECT_EQ(p.Records()[79].fields[0].eng, "Last");
}

// One parser serves both calls: the variable left by the first must be gone after the failed
// second one, so a result of 0 leaves no old data behind.
TEST(BlackBoxInfo, AFileWithoutSectionsAndAMissingFile) {
  QTemporaryDir dir;
  BlackBoxInfoParser p;
  ASSERT_EQ(p.Parse(Write(dir, "empty.ini", "; nothing\n")), 1);
  ASSERT_EQ(p.Variables().size(), 1u) << "one empty name: a variable numbered 0";
  EXPECT_EQ(p.Variables()[0].number, 0);
  EXPECT_TRUE(p.Records().empty());
  EXPECT_EQ(p.Parse(dir.filePath("missing.ini")), 0);
  EXPECT_TRUE(p.Variables().empty());
}

// Bytes that are no settings text are refused as such, not read as a file
// without sections; text with sections or only comments is read.
TEST(BlackBoxInfo, BytesThatAreNoSettingsTextAreRefused) {
  QTemporaryDir dir;
  // The binary rows pass an explicit length because a QByteArray made from a bare C string ends at
  // its first NUL. The first row is 4 + 6 + 4 = 14 bytes.
  const struct {
    const char* what;
    QByteArray bytes;
    int parsed;
  } cases[] = {
      {"NUL bytes", QByteArray("[1]\nEng=A\n\0\0\x01\x02", 14), BlackBoxInfoParser::kNotText},
      {"binary", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16), BlackBoxInfoParser::kNotText},
      {"lines but no section", "Eng=Motor speed\nID=200\n", BlackBoxInfoParser::kNotText},
      {"blank and comments", "\n; a comment\n# another\n", 1},
      {"sections", "[1]\nEng=Motor speed\n", 1},
  };
  for (const auto& c : cases) {
    BlackBoxInfoParser p;
    EXPECT_EQ(p.Parse(Write(dir, "info.ini", c.bytes)), c.parsed) << c.what;
    // A refused file must leave both lists empty, not half filled.
    if (c.parsed != 1) EXPECT_TRUE(p.Variables().empty() && p.Records().empty()) << c.what;
  }
}

// A file over the bound of a profile file is refused as such (the caller
// says so), not taken for a file without sections; at the bound it is read.
TEST(BlackBoxInfo, AFileOverItsBoundIsRefusedNotReadAsEmpty) {
  QTemporaryDir dir;
  const QByteArray head = "[1]\nEng=Current\n[RecA]\nID=200\nF0=1\n";
  // The padding follows a line break, so it forms one long comment line and brings the text to
  // exactly kMaxProfileFileBytes without adding a section.
  QByteArray text = head + QByteArray(static_cast<int>(kMaxProfileFileBytes) - head.size(), ';');
  BlackBoxInfoParser p;
  ASSERT_EQ(p.Parse(Write(dir, "bound.ini", text)), 1);
  EXPECT_EQ(p.Records().size(), 1u);
  text += ';';
  EXPECT_EQ(p.Parse(Write(dir, "over.ini", text)), BlackBoxInfoParser::kTooLarge);
  EXPECT_TRUE(p.Records().empty());
  EXPECT_TRUE(p.Variables().empty());
}

// The input is decimal text: 673 is 0x2a1, and 4660 is 0x1234, of which 234 remains. Short values
// get no leading zeros (15 gives f), and both 0 and an empty text give an empty result.
TEST(BlackBoxInfo, TheFaultCodeShowsItsLastThreeHexadecimalDigits) {
  const std::pair<const char*, const char*> cases[] = {{"0", ""},   {"673", "2a1"}, {"4660", "234"},
                                                       {"15", "f"}, {"", ""},       {"65535", "fff"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(blackbox::FaultCodeText(value), text) << value;
}
