/*
 * Builds the fault record and order blocks and serves them through a station's data block source.
 * The setters store a block's bytes, an announced length and a number of refusals; Answer turns
 * them into replies, with frame 0 giving the length and later frames the data. One mutex guards
 * this state and the counters that tests can read.
 */
#include "drivesim/kelqstation.h"

namespace drivesim {

namespace {

void Put16(std::vector<BYTE>& out, std::uint16_t v) {
  // High byte first: 0x1234 goes out as 0x12, 0x34.
  out.push_back(static_cast<BYTE>(v >> 8));
  out.push_back(static_cast<BYTE>(v & 0xFF));
}

// A snap takes 24 bytes: seven words, two temperature bytes, two words and two zero words. A
// record is therefore 2 + 24 + 24 = 50 bytes.
void PutSnap(std::vector<BYTE>& out, const tagKelqSnap& s) {
  for (std::int16_t v : {s.code, s.setHz, s.feedbackHz, s.setTorque, s.feedbackTorque, s.busVoltage, s.busCurrent})
    Put16(out, static_cast<std::uint16_t>(v));
  out.push_back(s.driveTemp);
  out.push_back(s.motorTemp);
  Put16(out, s.outputVoltage);
  Put16(out, static_cast<std::uint16_t>(s.outputCurrent));
  Put16(out, 0);
  Put16(out, 0);
}

}  // namespace

std::vector<BYTE> KelqRecord(std::uint16_t count, const tagKelqSnap& first, const tagKelqSnap& latest) {
  std::vector<BYTE> out;
  Put16(out, count);
  PutSnap(out, first);
  PutSnap(out, latest);
  return out;
}

std::vector<BYTE> KelqOrder(const std::vector<std::uint16_t>& codes) {
  std::vector<BYTE> out;
  for (std::uint16_t c : codes) Put16(out, c);
  return out;
}

CKelqFaultMemory::CKelqFaultMemory(CBusStation& station) : station_(station) {
  station_.SetDataBlockSource(
      [this](int block, int frame, std::vector<BYTE>& out, BYTE& error) { return Answer(block, frame, out, error); });
}

// The source captures this object, so the station must outlive it and let go of it here.
CKelqFaultMemory::~CKelqFaultMemory() { station_.SetDataBlockSource(nullptr); }

void CKelqFaultMemory::SetBlock(int block, std::vector<BYTE> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  blocks_[block] = std::move(bytes);
}

// Overrides only the length told in frame 0; data frames still follow the stored bytes, so the two
// can disagree on purpose.
void CKelqFaultMemory::SetAnnouncedLength(int block, std::uint32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  announced_[block] = length;
}

void CKelqFaultMemory::SetNotReady(int requests) {
  std::lock_guard<std::mutex> lock(mutex_);
  notReady_ = requests;
}

int CKelqFaultMemory::FrameRequests(int block) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = requests_.find(block);
  return it == requests_.end() ? 0 : it->second;
}

int CKelqFaultMemory::NotReadyAnswers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notReadyAnswers_;
}

bool CKelqFaultMemory::Answer(int block, int frame, std::vector<BYTE>& out, BYTE& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Other blocks are left unanswered and uncounted.
  if (block != kKelqRecordBlock && block != kKelqOrderBlock) return false;
  ++requests_[block];
  out.clear();
  error = 0;
  // A block that was never set becomes an empty entry here and announces length 0 unless another
  // length is set.
  const std::vector<BYTE>& bytes = blocks_[block];
  if (frame == 0) {
    // Only length requests use up the refusals; data frames are answered meanwhile.
    if (notReady_ > 0) {
      --notReady_;
      ++notReadyAnswers_;
      error = kDataBlockNoSuchBlock;  // "no data": not ready yet
      return true;
    }
    const auto a = announced_.find(block);
    const std::uint32_t n = a != announced_.end() ? a->second : static_cast<std::uint32_t>(bytes.size());
    // A 50-byte record is announced as 00 00 00 32 in hex.
    out = {static_cast<BYTE>(n >> 24), static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)};
    return true;
  }
  // Data frames count from 1, so frame 1 starts at byte 0. The last one may be short, and a frame
  // past the end gets an empty answer without an error.
  const std::size_t from = static_cast<std::size_t>(frame - 1) * kDataFrameBytes;
  if (from < bytes.size()) {
    const std::size_t to = std::min(bytes.size(), from + kDataFrameBytes);
    out.assign(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
  }
  return true;
}

}  // namespace drivesim
