// The black-box definitions: which variables a drive's fault recorder can
// record (number, Chinese and English name) and which fault records it keeps
// (an ID text and up to four variables on channels 1 to 4). They are read
// from an INI file whose sections are told apart by the length of their
// names: up to 3 characters a variable (its number is the name read as a
// decimal integer; keys "Chs", "Eng"), 3 or more a record (keys "ID", "F0"
// to "F3": the variables of its channels; the first key that is missing or
// negative ends the list). A name of exactly 3 characters is both. Every
// section of the file is read; the lists keep the file's order.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

struct BlackBoxVar {
  int number = -1;  // -1: a field naming a variable no section defines
  QString chs;
  QString eng;
};

struct BlackBoxRecord {
  QString id;                       // the record's ID text, e.g. the fault code "200"
  std::vector<BlackBoxVar> fields;  // channels 1 .. 4 (copies)
};

class BlackBoxInfoParser {
 public:
  static constexpr int kVariableNameChars = 3;
  static constexpr int kRecordFields = 4;

  // 0 when the file does not exist; kTooLarge (both lists empty) when it is
  // larger than a profile file is read (kMaxProfileFileBytes); kNotText
  // (both lists empty) when it holds bytes no settings text has (NUL and
  // other control bytes) or lines but no section; else 1 with both lists
  // filled.
  static constexpr int kTooLarge = -1;
  static constexpr int kNotText = -2;
  int Parse(const QString& path);
  const std::vector<BlackBoxVar>& Variables() const { return variables_; }
  const std::vector<BlackBoxRecord>& Records() const { return records_; }
  // The first variable of that number; number -1 and empty names when none.
  BlackBoxVar FindVariable(int number) const;
  // The section names of the file; a file without sections gives one empty name.
  static QStringList ReadSectionNames(const QString& path);

 private:
  std::vector<BlackBoxVar> variables_;
  std::vector<BlackBoxRecord> records_;
};

namespace blackbox {
// The path of the definitions: [BlackBox] InfoFile of config/FaultRecorder.ini
// (a relative path is the program folder's); config/BlackBoxInfo.ini by default.
QString DefinitionPath();
// The status of a fault code read from the drive (its decimal value text): the
// code in lower-case hexadecimal, its last three digits. 0 gives "".
QString FaultCodeText(const QString& valueText);
}  // namespace blackbox
