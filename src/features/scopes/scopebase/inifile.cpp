/*
 * Reads and writes typed values in an ini file through the profile functions. Reads come from the
 * file, or from a snapshot once TakeSnapshot has loaded one, and arrive as text that the typed
 * readers parse. Writes go straight to the file unless BeginWrites has started a set, which
 * CommitWrites then stores in a single call. Writing drops the snapshot, so later reads see the
 * file again.
 */
#include "scopebase/inifile.h"

#include "scopebase/numparse.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {
// The longest value read (characters), as the settings' readers size their buffers.
constexpr int kValueChars = 299;
}  // namespace

void CIniFile::SetFileName(const QString& path) {
  path_ = path;
  snapshot_.reset();  // binding a file never writes it: the first write creates it
}

QString CIniFile::Read(const QString& key, const QString& section) const {
  if (path_.isEmpty()) return QString();
  const QString value =
      snapshot_ ? snapshot_->String(section, key, QString()) : GetPrivateProfileString(section, key, QString(), path_);
  return value.left(kValueChars);
}

void CIniFile::TakeSnapshot() {
  if (!path_.isEmpty()) snapshot_ = std::make_unique<CProfileSnapshot>(path_);
}

void CIniFile::Write(const QString& key, const QString& section, const QString& value) const {
  // Collected values stay in memory, so a Read before CommitWrites still returns the old ones.
  if (collecting_) {
    collected_.push_back({section, key, value});
    return;
  }
  WritePrivateProfileString(section, key, value, path_);
  snapshot_.reset();
}

void CIniFile::BeginWrites() {
  collecting_ = true;
  // A set begun earlier and not committed is discarded.
  collected_.clear();
}

bool CIniFile::CommitWrites() {
  collecting_ = false;
  std::vector<ProfileWrite> set;
  // The swap empties collected_ whatever the write returns. An unbound path or an empty set counts
  // as success.
  set.swap(collected_);
  snapshot_.reset();
  return path_.isEmpty() || set.empty() || WritePrivateProfileStrings(set, path_) != FALSE;
}

long long CIniFile::ParseInteger(const QString& text) {
  const QByteArray bytes = text.trimmed().toLatin1();
  const char* s = bytes.constData();
  const char* end = s + bytes.size();
  // The prefix must come first after trimming: " 0x1F " gives 31. Other texts are read as decimal.
  if (bytes.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    return static_cast<long long>(scope::LeadingHex(s + 2, end));
  }
  return scope::LeadingInteger(s, end);
}

double CIniFile::ParseFloat(const QString& text) {
  const QByteArray bytes = text.trimmed().toLatin1();
  return scope::LeadingDouble(bytes.constData(), bytes.constData() + bytes.size());
}

int CIniFile::ReadColor(int* out, const QString& section, int def) const {
  // The value passes through DWORD to keep its 32 bits, so 4294967295 is stored as -1. The result
  // tells whether the key had a value.
  const QString text = Read("COLOR", section);
  if (text.isEmpty()) {
    *out = def;
    return 0;
  }
  *out = static_cast<int>(static_cast<DWORD>(ParseInteger(text)));
  return 1;
}

void CIniFile::WriteColor(const QString& section, DWORD colour) const {
  Write("COLOR", section, QString::number(colour));
}

void CIniFile::ReadInt(const QString& key, const QString& section, int def, int* out) const {
  // The default covers only a missing or empty value; a text without leading digits reads as 0.
  const QString text = Read(key, section);
  *out = text.isEmpty() ? def : static_cast<int>(ParseInteger(text));
}

void CIniFile::WriteInt(const QString& key, const QString& section, int value) const {
  Write(key, section, QString::number(value));
}

float CIniFile::ReadFloat(const QString& key, const QString& section, float def, float* out) const {
  const QString text = Read(key, section);
  *out = text.isEmpty() ? def : static_cast<float>(ParseFloat(text));
  return *out;
}

void CIniFile::WriteFloat(const QString& key, const QString& section, float value) const {
  // Six decimals are kept, so 0.1234567 is stored as 0.123457.
  Write(key, section, QString::asprintf("%f", static_cast<double>(value)));
}
