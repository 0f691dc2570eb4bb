#include "drivesim/writelog.h"

#include <QFile>
#include <QSaveFile>

namespace drivesim {

CDriveWriteLog::CDriveWriteLog() : start_(Clock::now()) {}

void CDriveWriteLog::Add(WORD address, WORD value) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({us, address, value});
}

std::vector<tagLoggedWrite> CDriveWriteLog::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

std::vector<tagLoggedWrite> CDriveWriteLog::EntriesOf(WORD address) const {
  std::vector<tagLoggedWrite> out;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const tagLoggedWrite& e : entries_) {
    if (e.address == address) out.push_back(e);
  }
  return out;
}

QStringList CDriveWriteLog::Lines() const {
  QStringList lines;
  for (const tagLoggedWrite& e : Entries()) {
    lines << QString("%1 0x%2 %3")
                 .arg(static_cast<double>(e.us) / 1000.0, 0, 'f', 3)
                 .arg(e.address, 4, 16, QChar('0'))
                 .arg(e.value);
  }
  return lines;
}

bool CDriveWriteLog::SaveTo(const QString& path) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  for (const QString& line : Lines()) file.write(line.toLatin1() + '\n');
  return file.commit();
}

void CDriveWriteLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  start_ = Clock::now();
}

}  // namespace drivesim
