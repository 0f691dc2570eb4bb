#include "faultrecorder/blackboxinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "win/paths.h"
#include "win/profile.h"

namespace {
constexpr const char* kSettingsFile = "config/FaultRecorder.ini";
constexpr const char* kDefaultInfoFile = "config/BlackBoxInfo.ini";
constexpr int kFaultDigits = 3;

// The leading decimal integer of a text (0 without one), as _wtoi reads it.
int LeadingInt(const QString& text) {
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  while (i < n && text[i].isDigit() && v < 0x7FFFFFFF) v = v * 10 + text[i++].digitValue();
  return static_cast<int>(negative ? -v : v);
}
// Whether the bytes can be a settings text: no control byte but tab and line
// ends, and (unless blank or comments only) a section. A text with a UTF-16
// byte-order mark is left to the settings reader.
bool SettingsText(const QByteArray& bytes) {
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return true;
  bool content = false;
  bool section = false;
  bool lineStart = true;
  bool comment = false;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return false;
    if (c == '\n') {
      lineStart = true;
      comment = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (lineStart) {
      lineStart = false;
      comment = c == ';' || c == '#';
      if (c == '[') section = true;
    }
    if (!comment) content = true;
  }
  return section || !content;
}

// A path of the settings: a relative one is the program folder's.
QString InProgramFolder(const QString& path) {
  const QString native = win::ResolvePath(path);
  if (!QDir::isRelativePath(native)) return native;
  return win::WithTrailingSeparator(win::ProgramFolder()) + native;
}
}  // namespace

QStringList BlackBoxInfoParser::ReadSectionNames(const QString& path) {
  QStringList names = GetPrivateProfileSectionNames(path);
  if (names.isEmpty()) names << QString();
  return names;
}

BlackBoxVar BlackBoxInfoParser::FindVariable(int number) const {
  for (const BlackBoxVar& v : variables_) {
    if (v.number == number) return v;
  }
  return BlackBoxVar();
}

int BlackBoxInfoParser::Parse(const QString& path) {
  variables_.clear();
  records_.clear();
  const QString file = win::ResolvePath(path);
  const QFileInfo fileInfo(file);
  if (!fileInfo.isFile()) return 0;
  // A file the profile reader refuses would read as a file without sections.
  if (fileInfo.size() > kMaxProfileFileBytes) return kTooLarge;
  {
    QFile raw(file);
    if (raw.open(QIODevice::ReadOnly) && !SettingsText(raw.read(kMaxProfileFileBytes))) return kNotText;
  }
  // One reading of the file answers the section names and every key; the
  // variables are found by number through an index of the first of each.
  const CProfileSnapshot ini(file);
  QStringList names = ini.SectionNames();
  if (names.isEmpty()) names << QString();
  QHash<int, std::size_t> firstOfNumber;
  for (const QString& name : names) {
    if (name.size() > kVariableNameChars) continue;
    BlackBoxVar v;
    v.number = LeadingInt(name);
    v.chs = ini.String(name, "Chs", QString());
    v.eng = ini.String(name, "Eng", QString());
    if (!firstOfNumber.contains(v.number)) firstOfNumber.insert(v.number, variables_.size());
    variables_.push_back(v);
  }
  for (const QString& name : names) {
    if (name.size() < kVariableNameChars) continue;
    BlackBoxRecord r;
    r.id = ini.String(name, "ID", QString());
    for (int k = 0; k < kRecordFields; ++k) {
      const int number = ProfileIntValue(ini.String(name, QString::asprintf("F%d", k), QString()), -1);
      if (number < 0) break;
      const auto found = firstOfNumber.constFind(number);
      r.fields.push_back(found == firstOfNumber.cend() ? BlackBoxVar() : variables_[*found]);
    }
    records_.push_back(r);
  }
  return 1;
}

namespace blackbox {

QString DefinitionPath() {
  const QString settings = InProgramFolder(kSettingsFile);
  const QString path = GetPrivateProfileString("BlackBox", "InfoFile", QString(), settings).trimmed();
  return InProgramFolder(path.isEmpty() ? QString::fromLatin1(kDefaultInfoFile) : path);
}

QString FaultCodeText(const QString& valueText) {
  const int value = LeadingInt(valueText);
  if (value == 0) return QString();
  const QString hex = QString::asprintf("%x", static_cast<unsigned>(value));
  return hex.size() > kFaultDigits ? hex.right(kFaultDigits) : hex;
}

}  // namespace blackbox
