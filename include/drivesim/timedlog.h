// CTimedLog<Entry>: the thread-safe, time-stamped record list behind the
// simulated drive's logs (requests a station was asked, writes a drive
// accepted). Each entry carries `us`, microseconds since the log began or
// was last cleared; SaveTo writes the owner's text lines atomically.
#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace drivesim {

template <class Entry>
class CTimedLog {
 public:
  CTimedLog() : start_(Clock::now()) {}

  // Stamps the entry and appends it.
  void Append(Entry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entry.us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
    entries_.push_back(std::move(entry));
  }
  std::vector<Entry> Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  // The entries `keep` accepts, oldest first.
  template <class Pred>
  std::vector<Entry> EntriesWhere(Pred keep) const {
    std::vector<Entry> out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_) {
      if (keep(e)) out.push_back(e);
    }
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    start_ = Clock::now();
  }

  // Writes one line per entry (all or nothing).
  static bool SaveLines(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    for (const QString& line : lines) file.write(line.toLatin1() + '\n');
    return file.commit();
  }
  // Milliseconds with three decimals, as the logs' lines start.
  static QString Millis(std::int64_t us) { return QString::number(static_cast<double>(us) / 1000.0, 'f', 3); }

 private:
  using Clock = std::chrono::steady_clock;
  mutable std::mutex mutex_;
  Clock::time_point start_;
  std::vector<Entry> entries_;
};

}  // namespace drivesim
