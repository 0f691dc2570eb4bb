// The fault memory of a simulated Kelq module: two non-real-time blocks of
// a bus station (1: the fault records, 2: the fault order), read frame by
// frame with the data-block function. Frame 0 answers the block's length as
// a 4-byte big-endian number, frames 1, 2 ... its bytes (120 a frame), and
// a frame past the end no bytes. For the next N requests of frame 0 the
// module is not ready (error 10, "no data").
//
//   drivesim::CBusStation& st = bus.AddStation(2);
//   drivesim::CKelqFaultMemory memory(st);   // installs itself; lives while the line runs
//   memory.SetBlock(1, records);
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "drivesim/busstation.h"

namespace drivesim {

constexpr int kKelqRecordBlock = 1;
constexpr int kKelqOrderBlock = 2;

// The 50 bytes of one fault record: the count, then the first and the
// latest occurrence, each of twelve 16-bit fields (big-endian) with the two
// temperature bytes (+50) in the eighth.
struct tagKelqSnap {
  std::int16_t code = 0, setHz = 0, feedbackHz = 0, setTorque = 0, feedbackTorque = 0, busVoltage = 0, busCurrent = 0;
  std::uint8_t driveTemp = 50, motorTemp = 50;
  std::uint16_t outputVoltage = 0;
  std::int16_t outputCurrent = 0;
};
std::vector<BYTE> KelqRecord(std::uint16_t count, const tagKelqSnap& first, const tagKelqSnap& latest);
// The order block of up to ten codes (most recent first).
std::vector<BYTE> KelqOrder(const std::vector<std::uint16_t>& codes);

class CKelqFaultMemory {
 public:
  explicit CKelqFaultMemory(CBusStation& station);
  ~CKelqFaultMemory();  // hands the blocks back to the station
  CKelqFaultMemory(const CKelqFaultMemory&) = delete;
  CKelqFaultMemory& operator=(const CKelqFaultMemory&) = delete;

  void SetBlock(int block, std::vector<BYTE> bytes);
  // Frame 0 says `length` whatever the block holds (a broken module).
  void SetAnnouncedLength(int block, std::uint32_t length);
  void SetNotReady(int requests);  // the next requests of frame 0
  int FrameRequests(int block) const;
  int NotReadyAnswers() const;

 private:
  bool Answer(int block, int frame, std::vector<BYTE>& out, BYTE& error);

  CBusStation& station_;
  mutable std::mutex mutex_;
  std::map<int, std::vector<BYTE>> blocks_;
  std::map<int, std::uint32_t> announced_;
  std::map<int, int> requests_;
  int notReady_ = 0;
  int notReadyAnswers_ = 0;
};

}  // namespace drivesim
