/*
 * Keeps bytes in a fixed circular array and lets readers wait until enough have arrived. Equal
 * indexes mean empty, so one slot always stays unused and the capacity is the size minus one. A
 * mutex guards indexes and storage; a write signals a condition variable after storing, and up to
 * two cancel flags can end a wait early. Writers never wait for space: what does not fit is left
 * out, and the returned count tells how much was stored.
 */
#include "portlayer/ringbuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

CRingBuffer::CRingBuffer(int size) {
  if (size > 0) {
    // A failed allocation throws nothing; size_ is then not set, and Write refuses data while
    // size_ is not above 0.
    data_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (data_) size_ = size;
  }
}

CRingBuffer::~CRingBuffer() = default;

// With size 8, read_ 6 and write_ 2, the data lie in slots 6, 7, 0 and 1: 8 - 6 + 2 = 4 bytes.
int CRingBuffer::CountLocked() const { return write_ >= read_ ? write_ - read_ : size_ - read_ + write_; }

int CRingBuffer::DataCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CountLocked();
}

int CRingBuffer::Write(int len, const void* source) {
  if (len <= 0 || !source) return 0;
  int stored = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size_ <= 0) return 0;
    // The extra 1 is the slot kept empty. With size 8, read_ 6 and write_ 2 there are 6 - 2 - 1 =
    // 3 bytes free, which with the 4 stored make the capacity of 7.
    const int free = write_ < read_ ? read_ - write_ - 1 : size_ - write_ + read_ - 1;
    stored = std::min(len, free);
    if (stored <= 0) return 0;
    const auto* src = static_cast<const std::uint8_t*>(source);
    // The part up to the end of the array goes first and any rest continues at slot 0.
    const int first = std::min(stored, size_ - write_);
    std::memcpy(data_.get() + write_, src, static_cast<std::size_t>(first));
    if (stored > first) std::memcpy(data_.get(), src + first, static_cast<std::size_t>(stored - first));
    write_ += stored;
    if (write_ >= size_) write_ -= size_;
    lastWrite_ = Clock::now();
  }
  written_.notify_all();
  return stored;
}

CRingBuffer::Clock::time_point CRingBuffer::LastWrite() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastWrite_;
}

// Copies without moving read_, so Peek and Read can share it; the caller holds the mutex.
int CRingBuffer::CopyOutLocked(int len, void* destination) const {
  const int count = std::min(len, CountLocked());
  if (count <= 0) return 0;
  auto* dst = static_cast<std::uint8_t*>(destination);
  const int first = std::min(count, size_ - read_);
  std::memcpy(dst, data_.get() + read_, static_cast<std::size_t>(first));
  if (count > first) std::memcpy(dst + first, data_.get(), static_cast<std::size_t>(count - first));
  return count;
}

int CRingBuffer::Peek(int len, void* destination) const {
  if (len <= 0 || !destination) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return CopyOutLocked(len, destination);
}

int CRingBuffer::Read(int len, void* destination) {
  if (len <= 0 || !destination) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const int count = CopyOutLocked(len, destination);
  read_ += count;
  if (read_ >= size_) read_ -= size_;
  return count;
}

void CRingBuffer::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  read_ = 0;
  write_ = 0;
}

void CRingBuffer::Free() {
  std::lock_guard<std::mutex> lock(mutex_);
  data_.reset();
  size_ = 0;
  read_ = 0;
  write_ = 0;
}

bool CRingBuffer::WaitForData(Clock::time_point deadline, const std::atomic<bool>* cancel) const {
  return WaitForCount(1, deadline, cancel);
}

bool CRingBuffer::WaitForCount(int count, Clock::time_point deadline, const std::atomic<bool>* cancel,
                               const std::atomic<bool>* alsoCancel) const {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto cancelled = [cancel, alsoCancel] {
    return (cancel && cancel->load(std::memory_order_acquire)) ||
           (alsoCancel && alsoCancel->load(std::memory_order_acquire));
  };
  written_.wait_until(lock, deadline, [&] { return cancelled() || CountLocked() >= count; });
  // Tested again because the wait also ends at the deadline. Cancelling wins even when enough
  // bytes are there, and a count above size_ - 1 can never be met.
  return !cancelled() && CountLocked() >= count;
}

// Passing through the mutex ensures that a waiter either has yet to test its flags or is already
// asleep. Without it, a flag set between the test and the sleep would miss its wake-up.
void CRingBuffer::NotifyWaiters() const {
  { std::lock_guard<std::mutex> lock(mutex_); }
  written_.notify_all();
}
