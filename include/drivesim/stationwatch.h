// CStationWatch: what the tests of a bus station need to see and to break:
// every register write the station accepted, with its time; the station's
// registers as they stand (a snapshot to compare whole); and faults aimed at
// one register: its writes refused with an exception code, or acknowledged
// while another value is kept.
//
//   drivesim::CSimBus bus;
//   drivesim::CBusStation& drive = bus.AddStation(2);
//   drive.LoadModel(loader);
//   drivesim::CStationWatch watch(drive);     // before the line runs
//   ...
//   watch.RefuseWrites(0x1D01, drivesim::kExceptionDeviceFailure, 1);
//   std::map<WORD, WORD> before = watch.Snapshot();
//
// The watch answers the station's write functions (0x06, 0x10 and the bus
// write 0x69) in place of the station's own handlers; it must live as long
// as the line serves the station. Thread-safe.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "win/types.h"

namespace drivesim {

class CBusStation;
class CRegisterModel;

struct tagStationWrite {
  std::chrono::steady_clock::time_point at;
  BYTE station = 0;
  WORD address = 0;
  WORD value = 0;  // as the request carried it
};

class CStationWatch {
 public:
  explicit CStationWatch(CBusStation& station);
  ~CStationWatch();
  CStationWatch(const CStationWatch&) = delete;
  CStationWatch& operator=(const CStationWatch&) = delete;

  BYTE Station() const { return station_; }
  // The writes accepted so far, oldest first, and those of one register.
  std::vector<tagStationWrite> Writes() const;
  std::vector<tagStationWrite> WritesTo(WORD address) const;
  void ClearWrites();
  // Every register of the station and its value now.
  std::map<WORD, WORD> Snapshot() const;

  // The next `count` writes that touch `address` (count < 0: all) are
  // refused with `exceptionCode`; nothing of such a request is written.
  void RefuseWrites(WORD address, BYTE exceptionCode, int count = -1);
  // The next `count` writes of `address` are acknowledged, but `kept` is
  // stored in place of the value written.
  void KeepOther(WORD address, WORD kept, int count = -1);
  void ClearRegisterFaults();

  // Called by the watch's handlers: the values to store for a request that
  // writes `values` from `first` (faults applied), or an exception code.
  BYTE Filter(WORD first, std::vector<WORD>& values);
  void Record(WORD first, const std::vector<WORD>& values);

 private:
  struct Fault {
    bool refuse = false;
    BYTE code = 0;
    WORD kept = 0;
    int count = -1;
  };

  const BYTE station_;
  CRegisterModel& model_;
  mutable std::mutex mutex_;
  std::vector<tagStationWrite> writes_;
  std::map<WORD, Fault> faults_;
};

// One line per write of all the watches, in time order, as text:
// "<station> 0x<register> 0x<value> <ms since the first write, three decimals>".
QStringList StationWriteLines(const std::vector<const CStationWatch*>& watches);
bool SaveStationWrites(const QString& path, const std::vector<const CStationWatch*>& watches);

}  // namespace drivesim
