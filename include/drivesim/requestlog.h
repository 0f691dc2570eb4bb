// CRequestLog: what a station of the simulated drive was asked, in order:
// the function code, the first register address and, for a write, the values
// written, each stamped in microseconds since the log began. Reads are kept
// too, so a test can tell a drive that was only read from one that was
// written (the servo commissioning wizard must never write). One log per
// responder (station); thread-safe.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "drivesim/timedlog.h"
#include "win/types.h"

namespace drivesim {

struct tagLoggedRequest {
  std::int64_t us = 0;  // since the log began
  BYTE station = 0;
  BYTE function = 0;
  WORD address = 0;          // the first register (0 for a frame without one)
  std::vector<WORD> values;  // the words a write (0x06, 0x10) carried
};

class CRequestLog {
 public:
  // Records a complete, checked request (station and function first, CRC
  // included or not).
  void AddFrame(const BYTE* request, int length);
  std::vector<tagLoggedRequest> Entries() const;
  // The Modbus writes (0x06, 0x10) among them.
  std::vector<tagLoggedRequest> Writes() const;
  // One line per request: "<ms> st <station> fn 0x<function> 0x<address> [values]".
  QStringList Lines() const;
  bool SaveTo(const QString& path) const;
  void Clear() { log_.Clear(); }

 private:
  CTimedLog<tagLoggedRequest> log_;
};

}  // namespace drivesim
