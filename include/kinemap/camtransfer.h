// CCamTransfer: the worker that writes a cam table to the drive, or reads
// one back, one register at a time through the page's drive access.
//
// A write never leaves a half-written table counted as valid:
//   1. the entry count 0x1B08 := 0, read back;
//   2. every word of every entry written and read back; a value the drive
//      does not hold is a failed attempt, and a word that fails every
//      attempt fails the transfer, naming its entry;
//   3. the unit settings 0x1B00 .. 0x1B04 read back and compared with what
//      the page wrote;
//   4. the entry count := n, read back.
// A failure, a lost link, Stop() or the page going leaves the count at 0
// (after step 4 failed the worker writes 0 again). Each word is preceded by
// a pause (50 ms on a drive; injectable), and the worker looks at its stop
// flag between words and in every pause.
//
// The worker never blocks on the page: progress and the end are posted to
// the page window (WM_CAM_WRITE_PROGRESS / WM_CAM_READ_PROGRESS with the entry
// index, WM_CAM_STANDARD_END / WM_CAM_SPECIAL_END / WM_CAM_READ_END with the
// end code) and the page reads Result() when the end arrives.
// The destructor stops and joins the worker.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "kinemap/camtable.h"
#include "portlayer/workerthread.h"
#include "win/msgids.h"
#include "win/types.h"

class CDeviceParamAccess;

namespace kinemap {

// The transfer's notices are WM_CAM_WRITE_PROGRESS, WM_CAM_STANDARD_END,
// WM_CAM_READ_PROGRESS, WM_CAM_READ_END and WM_CAM_SPECIAL_END (win/msgids.h).
constexpr int kEndDone = 0;
constexpr int kEndFailed = 1;
constexpr int kEndTooMany = 2;

enum class ECamTransferKind { Standard, Special, Read };

struct tagCamTransferTimings {
  unsigned wordPauseMs = 50;  // before the first attempt of every word
  int attempts = 10;          // of every word, one after the other
  unsigned joinBoundMs = 5000;
};

// The unit settings the page wrote before a standard write (raw values).
struct tagCamUnits {
  unsigned masterUnits = 0;   // 0x1B00
  unsigned masterPulses = 0;  // 0x1B01
  unsigned slaveUnits = 0;    // 0x1B03
  unsigned slavePulses = 0;   // 0x1B04
};

// How a transfer ended, for the page's message.
struct tagCamTransferResult {
  enum Kind {
    kDone,
    kTooMany,      // the table is longer than the drive's (nothing sent)
    kWordFailed,   // an entry's word failed every attempt (no reply, refused)
    kWordDiffers,  // the drive acknowledged but holds another value
    kCountFailed,  // the entry count could not be set (or did not read back)
    kUnitsDiffer,  // a unit setting reads back differently
    kStopped,      // stopped before the end (page closed, link gone)
    kReadFailed,   // a read of an entry failed
  };
  Kind kind = kDone;
  int entry = -1;         // the entry the transfer stopped at
  unsigned address = 0;   // the register
  unsigned written = 0;   // what was written there
  unsigned held = 0;      // what the drive holds (kWordDiffers)
  bool countZero = true;  // the count register was left at 0 (or was never touched)
  int EndCode() const { return kind == kDone ? kEndDone : (kind == kTooMany ? kEndTooMany : kEndFailed); }
};

class CCamTransfer {
 public:
  CCamTransfer(CDeviceParamAccess& access, QWidget* page);
  ~CCamTransfer();
  CCamTransfer(const CCamTransfer&) = delete;
  CCamTransfer& operator=(const CCamTransfer&) = delete;

  void SetTimings(const tagCamTransferTimings& timings) { timings_ = timings; }
  const tagCamTransferTimings& Timings() const { return timings_; }

  // Starts a standard write (with the units to verify) or a special write of
  // the table; false while a transfer runs or when no thread can be had.
  bool StartWrite(ECamTransferKind kind, std::vector<tagECamDriveEntry> table, const tagCamUnits* units);
  // Starts reading `count` entries.
  bool StartRead(int count);
  // Asks the worker to stop (between words); returns at once.
  void Stop();
  // Stops and waits for the worker to return (bounded, logged past the bound).
  void StopAndJoin();
  bool IsRunning() const { return thread_.IsRunning(); }

  // Valid once the end message arrived.
  tagCamTransferResult Result() const;
  std::vector<tagECamDriveEntry> Table() const;
  ECamTransferKind Kind() const { return kind_; }

 private:
  void RunWrite();
  void RunRead();
  // Pauses, then writes `value` up to the attempts, reading it back after
  // each write. false with result_ set (kWordFailed / kWordDiffers / kStopped).
  bool WriteWord(int entry, unsigned address, unsigned width, unsigned value);
  bool ReadWord(unsigned address, unsigned width, unsigned& value);
  bool SetCount(unsigned n);
  bool Pause();  // false when stopping
  bool Stopping() const { return stop_.load(); }
  void Finish(const tagCamTransferResult& result, UINT endMessage);
  void Post(UINT msg, WPARAM w);

  CDeviceParamAccess& access_;
  QPointer<QWidget> page_;
  tagCamTransferTimings timings_;
  ECamTransferKind kind_ = ECamTransferKind::Standard;
  std::vector<tagECamDriveEntry> work_;  // the worker's table (the read fills it)
  tagCamUnits units_;
  bool checkUnits_ = false;
  int readCount_ = 0;

  mutable std::mutex mutex_;  // result_ and done_ as the page reads them
  tagCamTransferResult result_;
  std::vector<tagECamDriveEntry> done_;
  std::mutex pauseMutex_;
  std::condition_variable pauseCv_;
  std::atomic<bool> stop_{false};
  CWorkerThread thread_{"cam-transfer"};
};

}  // namespace kinemap
