// The simulated drive's fault switches, chosen by name.
//   none          answer normally
//   silence       do not answer
//   bad_crc       answer with the CRC's last byte altered
//   short_reply   answer with the last bytes cut off (ShortBy, default 1)
//   long_reply    answer with extra bytes before a correct CRC (LongBy, default 2)
//   late_reply    answer after a delay (LateMs, default 1000 ms)
//   error_reply   answer with a Modbus exception (ErrorCode, default 0x04)
//   duplicate_reply  answer, then send the same reply again (DuplicateGapMs later, default 40 ms;
//                 DuplicateCopies times, default once; with SetDuplicateApart the line
//                 sends the copies by itself while the drive goes on answering)
//   stray_before  send stray bytes (StrayBytes, default 3 bytes) right before the reply
//   stray_after   send stray bytes right after the reply
//   other_station answer as another station would (the station byte + 1, a correct CRC)
// Besides the fault, the drive may answer every request after a delay of its
// own (SetReplyDelays: the delays in turn, one a reply; empty: at once), as
// a drive that is steadily slow, or slow by turns, does.
// A fault applies to the next `count` requests addressed to the drive, or to
// every request when count is negative; SetOnlyFunction narrows it to the
// requests of one function code. Apart from the fault, SetSilentRegister
// leaves every read (0x03) unanswered whose registers include the one given,
// as a drive does that cannot read that register. Thread-safe.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <vector>

#include "win/types.h"

namespace drivesim {

enum class SimFault {
  None,
  Silence,
  BadCrc,
  ShortReply,
  LongReply,
  LateReply,
  ErrorReply,
  DuplicateReply,
  StrayBefore,
  StrayAfter,
  OtherStation,
};

// The fault's name as above; ParseFaultName accepts those names only.
QString FaultName(SimFault fault);
bool ParseFaultName(const QString& name, SimFault& fault);
QStringList FaultNames();

class CFaultSwitch {
 public:
  void Set(SimFault fault, int count = -1);
  // The fault for the request being answered now (counts it down).
  SimFault Take();
  // The same for a request of `function`: None (not counted) when the
  // faults are narrowed to another function code.
  SimFault TakeFor(BYTE function);
  // Faults meet only requests of this function code; -1 (the default): all.
  void SetOnlyFunction(int function) { onlyFunction_.store(function); }
  SimFault Current() const;
  // Reads of this register go unanswered; -1 (the default): none.
  void SetSilentRegister(int address) { silentRegister_.store(address); }
  // Whether a read of `count` registers from `first` includes the silent one.
  bool ReadIsSilent(WORD first, WORD count) const {
    const int silent = silentRegister_.load();
    return silent >= first && silent < first + count;
  }

  void SetLateMs(int ms) { lateMs_.store(ms); }
  int LateMs() const { return lateMs_.load(); }
  void SetErrorCode(BYTE code) { errorCode_.store(code); }
  BYTE ErrorCode() const { return errorCode_.load(); }
  void SetShortBy(int bytes) { shortBy_.store(bytes); }
  int ShortBy() const { return shortBy_.load(); }
  void SetLongBy(int bytes) { longBy_.store(bytes); }
  int LongBy() const { return longBy_.load(); }
  void SetDuplicateGapMs(int ms) { duplicateGapMs_.store(ms); }
  int DuplicateGapMs() const { return duplicateGapMs_.load(); }
  // Copies of a duplicated reply, each DuplicateGapMs after the one before (default 1).
  void SetDuplicateCopies(int copies) { duplicateCopies_.store(copies); }
  int DuplicateCopies() const { return duplicateCopies_.load(); }
  // Copies go on the line by themselves (a repeater's), DuplicateGapMs after
  // the frame before them, while the drive takes and answers the next
  // requests; otherwise the drive sends them before it answers again.
  void SetDuplicateApart(bool apart) { duplicateApart_.store(apart); }
  bool DuplicateApart() const { return duplicateApart_.load(); }
  void SetStrayBytes(std::vector<BYTE> bytes);
  std::vector<BYTE> StrayBytes() const;
  void SetReplyDelays(std::vector<int> delaysMs);
  // The delay of the next reply (0 when none is set).
  int NextReplyDelayMs();

 private:
  mutable std::mutex mutex_;
  SimFault fault_ = SimFault::None;
  int remaining_ = -1;
  std::atomic<int> lateMs_{1000};
  std::atomic<BYTE> errorCode_{0x04};
  std::atomic<int> shortBy_{1};
  std::atomic<int> longBy_{2};
  std::atomic<int> duplicateGapMs_{40};
  std::atomic<int> duplicateCopies_{1};
  std::atomic<bool> duplicateApart_{false};
  std::atomic<int> onlyFunction_{-1};
  std::atomic<int> silentRegister_{-1};
  std::vector<BYTE> strayBytes_{0x00, 0xFF, 0x7E};  // guarded by mutex_
  std::vector<int> replyDelaysMs_;                  // guarded by mutex_
  std::size_t nextDelay_ = 0;                       // guarded by mutex_
};

}  // namespace drivesim
