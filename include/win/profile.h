// Windows private-profile (INI) files with the Windows semantics that
// QSettings lacks:
//  - section and key names compare case-insensitively; blanks around names and
//    values are dropped, and a value in matching double quotes loses them;
//  - a write replaces the key's line in place, appends a new key after the
//    last key of its section, and appends a new section at the end of the file;
//  - the file is created on the first write; comments (';') and unrelated lines
//    are kept as they are;
//  - reading a missing file, section or key yields the default.
// Files are read as UTF-8, or GBK when they are not valid UTF-8. A write puts
// back every line it does not change byte for byte (whatever bytes it holds,
// and with its own line ending); the lines it makes are in the file's
// encoding and line ending (new files: UTF-8, CRLF). A write whose text the
// file's encoding cannot hold fails (FALSE) rather than write '?' in its place.
// Every write replaces the file atomically, so a failure leaves the old file;
// a set of writes (WritePrivateProfileStrings) replaces it once, with all of
// them or none. A save's temporary left by a killed save is removed by the
// next write (win/atomicsave.h).
// A file over kMaxProfileFileBytes is neither read (defaults) nor written
// (FALSE); the refusal is logged (category "zelk.profile").
// A parsed file is kept while it is unchanged (same file, size and
// modification time), so repeated reads do not read it again.
// Paths go through win::ResolvePath (backslashes and ".\" relatives allowed).
// All functions are thread-safe; failures are logged through Qt's logging
// (this layer sits below the workbench log).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "win/types.h"

// The largest profile file read, in bytes: far above any settings file.
inline constexpr qint64 kMaxProfileFileBytes = 8LL * 1024 * 1024;

// Returns the value of [section] key, or `def` when there is none.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def, const QString& file);

// Returns the value as an integer: decimal, or hexadecimal with "0x"; leading
// blanks and a sign are allowed, and parsing stops at the first other
// character. A missing key or an empty value gives `def`.
int GetPrivateProfileInt(const QString& section, const QString& key, int def, const QString& file);
// A value text read as GetPrivateProfileInt reads it (`def` when empty).
int ProfileIntValue(const QString& value, int def);

// Writes [section] key=value. A null `key` (QString()) deletes the whole
// section; a null `value` deletes the key. Returns FALSE when the file could
// not be written (the old file is then unchanged).
BOOL WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file);

// One write of a set: [section] key=value, with the same null meanings.
struct ProfileWrite {
  QString section;
  QString key;
  QString value;
};

// Writes the set in order, in one replacement of the file: afterwards the
// file holds all of them, or (FALSE) none of them. Writes that change nothing
// do not touch the file.
BOOL WritePrivateProfileStrings(const std::vector<ProfileWrite>& writes, const QString& file);

// One reading of a profile file: every lookup answers from it, so that many
// keys of one file cost one reading. Later changes of the file are not seen.
class CProfileSnapshot {
 public:
  explicit CProfileSnapshot(const QString& file);
  // The value of [section] key, or `def` when there is none.
  QString String(const QString& section, const QString& key, const QString& def) const;
  // The names of all sections, as GetPrivateProfileSectionNames gives them.
  QStringList SectionNames() const;

 private:
  std::shared_ptr<const void> file_;
};

// The names of all sections, in file order (first spelling of duplicates).
QStringList GetPrivateProfileSectionNames(const QString& file);

// The key names of one section, in file order (first spelling of duplicates).
QStringList GetPrivateProfileKeys(const QString& section, const QString& file);

// The "key=value" lines of one section, in file order.
QStringList GetPrivateProfileSection(const QString& section, const QString& file);
