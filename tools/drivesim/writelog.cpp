/*
 * Logs register writes and hands them out whole, by address or as text lines.
 */
#include "drivesim/writelog.h"

namespace drivesim {

void CDriveWriteLog::Add(WORD address, WORD value) { log_.Append({0, address, value}); }

std::vector<tagLoggedWrite> CDriveWriteLog::Entries() const { return log_.Entries(); }

std::vector<tagLoggedWrite> CDriveWriteLog::EntriesOf(WORD address) const {
  return log_.EntriesWhere([address](const tagLoggedWrite& e) { return e.address == address; });
}

QStringList CDriveWriteLog::Lines() const {
  QStringList lines;
  // The address is padded to four hex digits, the value is decimal: address 0x12 with value 300
  // ends in "0x0012 300".
  for (const tagLoggedWrite& e : Entries())
    lines << QString("%1 0x%2 %3").arg(log_.Millis(e.us)).arg(e.address, 4, 16, QChar('0')).arg(e.value);
  return lines;
}

bool CDriveWriteLog::SaveTo(const QString& path) const { return log_.SaveLines(path, Lines()); }

}  // namespace drivesim
