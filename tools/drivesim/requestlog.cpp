#include "drivesim/requestlog.h"

#include <QSaveFile>

namespace drivesim {

namespace {
constexpr BYTE kWriteSingle = 0x06;
constexpr BYTE kWriteMultiple = 0x10;
constexpr BYTE kReadHolding = 0x03;
constexpr int kMultipleHeader = 7;    // station, function, address, count, byte count
constexpr int kMaxLoggedWords = 123;  // a Modbus write carries no more

WORD Word(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
}  // namespace

CRequestLog::CRequestLog() : start_(Clock::now()) {}

void CRequestLog::AddFrame(const BYTE* request, int length) {
  if (!request || length < 2) return;
  tagLoggedRequest r;
  r.us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  r.station = request[0];
  r.function = request[1];
  const bool modbus = r.function == kReadHolding || r.function == kWriteSingle || r.function == kWriteMultiple;
  if (modbus && length >= 6) r.address = Word(request + 2);
  if (r.function == kWriteSingle && length >= 6) r.values.push_back(Word(request + 4));
  if (r.function == kWriteMultiple && length >= kMultipleHeader) {
    const int bytes = request[6];
    for (int i = 0; i + 1 < bytes && kMultipleHeader + i + 1 < length && i / 2 < kMaxLoggedWords; i += 2)
      r.values.push_back(Word(request + kMultipleHeader + i));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(r));
}

std::vector<tagLoggedRequest> CRequestLog::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

std::vector<tagLoggedRequest> CRequestLog::Writes() const {
  std::vector<tagLoggedRequest> out;
  for (tagLoggedRequest& r : Entries()) {
    if (r.function == kWriteSingle || r.function == kWriteMultiple) out.push_back(std::move(r));
  }
  return out;
}

QStringList CRequestLog::Lines() const {
  QStringList lines;
  for (const tagLoggedRequest& r : Entries()) {
    QString line = QString("%1 st %2 fn 0x%3 0x%4")
                       .arg(static_cast<double>(r.us) / 1000.0, 0, 'f', 3)
                       .arg(r.station)
                       .arg(r.function, 2, 16, QChar('0'))
                       .arg(r.address, 4, 16, QChar('0'));
    for (WORD v : r.values) line += QString(" %1").arg(v);
    lines << line;
  }
  return lines;
}

bool CRequestLog::SaveTo(const QString& path) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  for (const QString& line : Lines()) file.write(line.toLatin1() + '\n');
  return file.commit();
}

void CRequestLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
  start_ = Clock::now();
}

}  // namespace drivesim
