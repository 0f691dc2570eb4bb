/*
 * Moves a cam table to or from the drive on a worker thread, one register word at a time, and
 * tells the page by posted messages. A write sets the entry count to 0, sends and reads back the
 * words, compares the unit registers if asked, and sets the real count last, so a run that breaks
 * off in between leaves the count at 0. The setup fields change only while no run is active; the
 * result and the finished table are shared under one mutex, and the stop flag ends waits early.
 */
#include "kinemap/camtransfer.h"

#include <chrono>

#include "motionkit/deviceparamaccess.h"
#include "winui/messages.h"

namespace kinemap {
namespace {

constexpr unsigned kWide = 32;
constexpr unsigned kNarrow = 16;
// Word offsets inside one entry: master takes words 0 and 1, slave 2 and 3, then one word each for
// speed and segment.
constexpr unsigned kSlaveOffset = 2;
constexpr unsigned kSpeedOffset = 4;
constexpr unsigned kSegmentOffset = 5;

unsigned Mask(unsigned value, unsigned width) { return width == kNarrow ? value & 0xFFFFu : value; }

}  // namespace

CCamTransfer::CCamTransfer(CDeviceParamAccess& access, QWidget* page) : access_(access), page_(page) {}

CCamTransfer::~CCamTransfer() { StopAndJoin(); }

bool CCamTransfer::StartWrite(ECamTransferKind kind, std::vector<tagECamDriveEntry> table, const tagCamUnits* units) {
  if (thread_.IsRunning() || kind == ECamTransferKind::Read) return false;
  // The join comes before the fields below are set, because the worker reads them without a lock.
  thread_.Join(timings_.joinBoundMs);  // a previous run that has ended
  kind_ = kind;
  work_ = std::move(table);
  checkUnits_ = units != nullptr;
  if (units) units_ = *units;
  stop_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = {};
    done_.clear();
  }
  return thread_.Start([this] { RunWrite(); });
}

bool CCamTransfer::StartRead(int count) {
  if (thread_.IsRunning() || count < 0) return false;
  thread_.Join(timings_.joinBoundMs);
  kind_ = ECamTransferKind::Read;
  readCount_ = count;
  work_.clear();
  stop_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = {};
    done_.clear();
  }
  return thread_.Start([this] { RunRead(); });
}

void CCamTransfer::Stop() {
  {
    std::lock_guard<std::mutex> lock(pauseMutex_);
    // The flag is set under the pause mutex so that it cannot change between the waiter's test and
    // its sleep; otherwise the notify could be missed and the pause would run its full time.
    stop_ = true;
  }
  pauseCv_.notify_all();
}

void CCamTransfer::StopAndJoin() {
  // Stopping first keeps the join from waiting while the rest of the table is transferred.
  Stop();
  thread_.Join(timings_.joinBoundMs);
}

tagCamTransferResult CCamTransfer::Result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

std::vector<tagECamDriveEntry> CCamTransfer::Table() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

// Waits the gap between words and returns false once a stop is requested, which also cuts the wait
// short. With a pause of 0 it only tests the flag.
bool CCamTransfer::Pause() {
  std::unique_lock<std::mutex> lock(pauseMutex_);
  if (timings_.wordPauseMs > 0)
    pauseCv_.wait_for(lock, std::chrono::milliseconds(timings_.wordPauseMs), [this] { return stop_.load(); });
  return !stop_.load();
}

void CCamTransfer::Post(UINT msg, WPARAM w) {
  if (page_) PostMessage(HWND(page_.data()), msg, w, 0);
}

void CCamTransfer::Finish(const tagCamTransferResult& result, UINT endMessage) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    // A read that broke off also hands over the entries it got before the failure. Result and
    // table are stored before the message is posted, so a handler that asks for them finds this
    // run's data.
    if (kind_ == ECamTransferKind::Read) done_ = work_;
  }
  Post(endMessage, static_cast<WPARAM>(result.EndCode()));
}

// False means either that the attempts ran out or that a stop came; RunRead tells them apart by
// testing the stop flag.
bool CCamTransfer::ReadWord(unsigned address, unsigned width, unsigned& value) {
  for (int attempt = 0; attempt < timings_.attempts; ++attempt) {
    if (Stopping()) break;
    if (access_.ReadFunCodeByAddr(address, width, value)) return true;
  }
  return false;
}

bool CCamTransfer::WriteWord(int entry, unsigned address, unsigned width, unsigned value) {
  // Both sides of the later comparison are cut to the register width. A speed of -1 arrives as
  // 0xFFFF and must match the low 16 bits that are read back.
  value = Mask(value, width);
  tagCamTransferResult r;
  r.entry = entry;
  r.address = address;
  r.written = value;
  r.kind = tagCamTransferResult::kWordFailed;
  if (!Pause()) {
    r.kind = tagCamTransferResult::kStopped;
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = r;
    return false;
  }
  for (int attempt = 0; attempt < timings_.attempts; ++attempt) {
    if (Stopping()) {
      r.kind = tagCamTransferResult::kStopped;
      break;
    }
    if (!access_.WriteFunCodeByAddr(address, width, value)) continue;
    unsigned held = 0;
    if (!access_.ReadFunCodeByAddr(address, width, held)) continue;
    if (Mask(held, width) == value) return true;
    // The mismatch stays recorded if later attempts fail to communicate, so the report shows the
    // value last held by the drive.
    r.kind = tagCamTransferResult::kWordDiffers;
    r.held = Mask(held, width);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  result_ = r;
  return false;
}

// Does not look at the stop flag, so resetting the count to 0 after a failure still works when a
// stop has been requested.
bool CCamTransfer::SetCount(unsigned n) {
  for (int attempt = 0; attempt < timings_.attempts; ++attempt) {
    unsigned held = 0;
    if (access_.WriteFunCodeByAddr(kRegEntryCount, kNarrow, n) &&
        access_.ReadFunCodeByAddr(kRegEntryCount, kNarrow, held) && (held & 0xFFFFu) == n) {
      return true;
    }
  }
  return false;
}

void CCamTransfer::RunWrite() {
  const bool standard = kind_ == ECamTransferKind::Standard;
  const UINT end = standard ? WM_CAM_STANDARD_END : WM_CAM_SPECIAL_END;
  const std::size_t limit = static_cast<std::size_t>(standard ? kStandardTableLimit : kSpecialTableLimit);
  tagCamTransferResult r;
  if (work_.size() > limit) {
    r.kind = tagCamTransferResult::kTooMany;
    r.entry = static_cast<int>(work_.size());
    return Finish(r, end);
  }
  if (!SetCount(0)) {
    r.kind = tagCamTransferResult::kCountFailed;
    r.address = kRegEntryCount;
    r.countZero = false;
    return Finish(r, end);
  }
  for (std::size_t k = 0; k < work_.size(); ++k) {
    const tagECamDriveEntry& e = work_[k];
    const unsigned a = ECamEntryAddress(static_cast<int>(k));
    const int entry = static_cast<int>(k);
    bool ok = WriteWord(entry, a, kWide, static_cast<std::uint32_t>(e.master)) &&
              WriteWord(entry, a + kSlaveOffset, kWide, static_cast<std::uint32_t>(e.slave));
    if (ok && standard) {
      ok = WriteWord(entry, a + kSpeedOffset, kNarrow, static_cast<std::uint16_t>(e.speed)) &&
           WriteWord(entry, a + kSegmentOffset, kNarrow, e.segment);
    }
    // WriteWord has already stored the entry, address and cause in the shared result, so that is
    // passed on instead of the local one.
    if (!ok) return Finish(Result(), end);
    Post(WM_CAM_WRITE_PROGRESS, static_cast<WPARAM>(k));
  }
  if (standard && checkUnits_) {
    const struct {
      unsigned address, width, value;
    } units[] = {{kRegMasterUnits, kNarrow, units_.masterUnits},
                 {kRegMasterPulses, kWide, units_.masterPulses},
                 {kRegSlaveUnits, kNarrow, units_.slaveUnits},
                 {kRegSlavePulses, kWide, units_.slavePulses}};
    for (const auto& u : units) {
      unsigned held = 0;
      const bool read = ReadWord(u.address, u.width, held);
      if (!read || Mask(held, u.width) != Mask(u.value, u.width)) {
        r.kind = read ? tagCamTransferResult::kUnitsDiffer : tagCamTransferResult::kWordFailed;
        r.address = u.address;
        r.written = u.value;
        r.held = held;
        return Finish(r, end);
      }
    }
  }
  // Last point at which a stop takes effect; the words are written, but the count is still 0.
  if (Stopping()) {
    r.kind = tagCamTransferResult::kStopped;
    return Finish(r, end);
  }
  if (!SetCount(static_cast<unsigned>(work_.size()))) {
    r.kind = tagCamTransferResult::kCountFailed;
    r.address = kRegEntryCount;
    r.written = static_cast<unsigned>(work_.size());
    // A failed count may have left some other number in the drive, so 0 is tried again and the
    // result records whether it held.
    r.countZero = SetCount(0);
    return Finish(r, end);
  }
  Finish(r, end);
}

void CCamTransfer::RunRead() {
  tagCamTransferResult r;
  for (int k = 0; k < readCount_; ++k) {
    const unsigned a = ECamEntryAddress(k);
    unsigned master = 0, slave = 0;
    const bool ok = Pause() && ReadWord(a, kWide, master) && Pause() && ReadWord(a + kSlaveOffset, kWide, slave);
    if (!ok) {
      r.kind = Stopping() ? tagCamTransferResult::kStopped : tagCamTransferResult::kReadFailed;
      r.entry = k;
      r.address = a;
      return Finish(r, WM_CAM_READ_END);
    }
    // Speed and segment are not read from the drive, so both are 0 in the table.
    work_.push_back({static_cast<std::int32_t>(master), static_cast<std::int32_t>(slave), 0, 0});
    Post(WM_CAM_READ_PROGRESS, static_cast<WPARAM>(k));
  }
  Finish(r, WM_CAM_READ_END);
}

}  // namespace kinemap
