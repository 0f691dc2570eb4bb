// CDriveWriteLog: the time-stamped log of the register writes a simulated
// drive accepted, in the order it accepted them: one record per register
// word, stamped in microseconds since the log began. Motion-safety and
// transfer tests read it, and SaveTo leaves it as a text file beside their
// other output. Thread-safe.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "drivesim/timedlog.h"
#include "win/types.h"

namespace drivesim {

struct tagLoggedWrite {
  std::int64_t us = 0;  // since the log began
  WORD address = 0;
  WORD value = 0;
};

class CDriveWriteLog {
 public:
  void Add(WORD address, WORD value);
  std::vector<tagLoggedWrite> Entries() const;
  // The entries of one register, oldest first.
  std::vector<tagLoggedWrite> EntriesOf(WORD address) const;
  // One line per entry: "<ms with three decimals> 0x<address> <value>".
  QStringList Lines() const;
  bool SaveTo(const QString& path) const;
  void Clear() { log_.Clear(); }

 private:
  CTimedLog<tagLoggedWrite> log_;
};

}  // namespace drivesim
