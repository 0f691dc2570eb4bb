/*
 * Decodes raw request frames into entries of station, function, address and written words, and
 * lists them or saves them as text. AddFrame takes from a frame what its length allows; log_
 * stores the entries that the other methods read back.
 */
#include "drivesim/requestlog.h"

namespace drivesim {

namespace {
constexpr BYTE kWriteSingle = 0x06;
constexpr BYTE kWriteMultiple = 0x10;
constexpr BYTE kReadHolding = 0x03;
constexpr int kMultipleHeader = 7;    // station, function, address, count, byte count
constexpr int kMaxLoggedWords = 123;  // a Modbus write carries no more

WORD Word(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
}  // namespace

void CRequestLog::AddFrame(const BYTE* request, int length) {
  if (!request || length < 2) return;
  tagLoggedRequest r;
  r.station = request[0];
  r.function = request[1];
  const bool modbus = r.function == kReadHolding || r.function == kWriteSingle || r.function == kWriteMultiple;
  if (modbus && length >= 6) r.address = Word(request + 2);
  if (r.function == kWriteSingle && length >= 6) r.values.push_back(Word(request + 4));
  if (r.function == kWriteMultiple && length >= kMultipleHeader) {
    const int bytes = request[6];
    // Three bounds end the loop: the declared byte count, the frame's real length and the word
    // limit. A 10-byte frame that declares 8 data bytes yields one word, from bytes 7 and 8,
    // because at i = 2 the second byte would be index 10.
    for (int i = 0; i + 1 < bytes && kMultipleHeader + i + 1 < length && i / 2 < kMaxLoggedWords; i += 2)
      r.values.push_back(Word(request + kMultipleHeader + i));
  }
  log_.Append(std::move(r));
}

std::vector<tagLoggedRequest> CRequestLog::Entries() const { return log_.Entries(); }

std::vector<tagLoggedRequest> CRequestLog::Writes() const {
  return log_.EntriesWhere(
      [](const tagLoggedRequest& r) { return r.function == kWriteSingle || r.function == kWriteMultiple; });
}

QStringList CRequestLog::Lines() const {
  QStringList lines;
  for (const tagLoggedRequest& r : Entries()) {
    QString line = QString("%1 st %2 fn 0x%3 0x%4")
                       .arg(log_.Millis(r.us))
                       .arg(r.station)
                       .arg(r.function, 2, 16, QChar('0'))
                       .arg(r.address, 4, 16, QChar('0'));
    for (WORD v : r.values) line += QString(" %1").arg(v);
    lines << line;
  }
  return lines;
}

bool CRequestLog::SaveTo(const QString& path) const { return log_.SaveLines(path, Lines()); }

}  // namespace drivesim
