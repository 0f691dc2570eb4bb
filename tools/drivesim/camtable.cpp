/*
 * Emulates a servo's cam table as a flat array of words behind a register range with gaps.
 * WordIndex maps a register to its place in the array, and Owns, Read and Write go through it,
 * while Entry and SetEntry reach whole entries by number. A mutex guards the words and the pending
 * write fault.
 */
#include "drivesim/camtable.h"

namespace drivesim {
namespace {

constexpr BYTE kErrorParameter = 5;  // the servo's "value out of range"
constexpr int kSegmentWord = 5;
constexpr WORD kBlock = 0x100;

// The word index of a table register, -1 for any other register.
int WordIndex(WORD address) {
  // Tested before subtracting: a negative offset would divide to block 0 with a negative remainder
  // and slip past the next check.
  if (address < kCamTableFirst) return -1;
  const int offset = address - kCamTableFirst;
  const int block = offset / kBlock;
  const int inBlock = offset % kBlock;
  // Blocks start 0x100 registers apart, and the registers after a block's last entry belong to no
  // entry.
  if (inBlock >= kCamEntriesPerBlock * kCamEntryWords) return -1;
  const int k = block * kCamEntriesPerBlock + inBlock / kCamEntryWords;
  if (k >= kCamTableEntries) return -1;
  return k * kCamEntryWords + inBlock % kCamEntryWords;
}

}  // namespace

// The inverse of WordIndex for an entry's first word: entry kCamEntriesPerBlock starts at
// kCamTableFirst + 0x100. The caller keeps k in range.
WORD CamEntryAddress(int k) {
  return static_cast<WORD>(kCamTableFirst + (k / kCamEntriesPerBlock) * kBlock +
                           (k % kCamEntriesPerBlock) * kCamEntryWords);
}

bool CServoCamTable::Owns(WORD address) { return WordIndex(address) >= 0; }

WORD CServoCamTable::Read(WORD address) const {
  const int i = WordIndex(address);
  std::lock_guard<std::mutex> lock(mutex_);
  return i < 0 ? 0 : words_[static_cast<std::size_t>(i)];
}

BYTE CServoCamTable::Write(WORD address, WORD value) {
  const int i = WordIndex(address);
  if (i < 0) return kErrorParameter;
  // Checked ahead of the fault below, so a refused write does not use up a fault.
  if (i % kCamEntryWords == kSegmentWord && value > 1) return kErrorParameter;
  std::lock_guard<std::mutex> lock(mutex_);
  if (storeOther_ > 0) {
    --storeOther_;
    // The write still reports success; a wrong value shows only on reading back. 0xFFFF wraps to
    // 0.
    value = static_cast<WORD>(value + 1);
  }
  words_[static_cast<std::size_t>(i)] = value;
  return 0;
}

tagSimCamEntry CServoCamTable::Entry(int k, bool lowWordFirst) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const WORD* w = &words_[static_cast<std::size_t>(k * kCamEntryWords)];
  const auto join = [lowWordFirst](WORD first, WORD second) {
    // Joined unsigned, so negative positions survive. Words 0x0001, 0x86A0 give 100000 high word
    // first; with lowWordFirst the same value is stored as 0x86A0, 0x0001.
    const std::uint32_t hi = lowWordFirst ? second : first;
    const std::uint32_t lo = lowWordFirst ? first : second;
    return static_cast<std::int32_t>((hi << 16) | lo);
  };
  return {join(w[0], w[1]), join(w[2], w[3]), static_cast<std::int16_t>(w[4]), w[5]};
}

// Stores high word first, so Entry must be called with lowWordFirst false to get the same values
// back. The segment check and the write fault do not apply here.
void CServoCamTable::SetEntry(int k, const tagSimCamEntry& e) {
  std::lock_guard<std::mutex> lock(mutex_);
  WORD* w = &words_[static_cast<std::size_t>(k * kCamEntryWords)];
  const auto m = static_cast<std::uint32_t>(e.master);
  const auto s = static_cast<std::uint32_t>(e.slave);
  w[0] = static_cast<WORD>(m >> 16);
  w[1] = static_cast<WORD>(m);
  w[2] = static_cast<WORD>(s >> 16);
  w[3] = static_cast<WORD>(s);
  w[4] = static_cast<WORD>(e.speed);
  w[5] = e.segment;
}

void CServoCamTable::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  words_.fill(0);
  // Clearing also cancels faulty writes still outstanding.
  storeOther_ = 0;
}

bool CServoCamTable::SetFault(const QString& name, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (name == "none") storeOther_ = 0;
  else if (name == "store_other") storeOther_ = count;
  else return false;
  return true;
}

QStringList CServoCamTable::FaultNames() { return {"none", "store_other"}; }

}  // namespace drivesim
