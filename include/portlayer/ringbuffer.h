// CRingBuffer: the byte ring in which a link keeps what it received until a
// request takes it.
//
// One writer (the link's receive path) and one reader (the request that holds
// the link) share it; every operation takes the ring's own mutex. A ring of
// `size` bytes holds at most size - 1 bytes (read index == write index means
// empty); a write stores what fits and drops the rest silently. The indices
// wrap to 0 at the end of the block.
//
// Readers may wait for data instead of polling: WaitForData / WaitForCount
// block on a condition that every Write signals, until the deadline of a
// steady clock or until NotifyWaiters() is called with the cancel flag set.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class CRingBuffer {
 public:
  using Clock = std::chrono::steady_clock;

  // Capacity of every ring of a link: 10240 bytes can wait.
  static constexpr int kLinkRingSize = 10241;

  // Allocates the block; when that fails the size stays 0 and every write
  // stores nothing.
  explicit CRingBuffer(int size = kLinkRingSize);
  ~CRingBuffer();
  CRingBuffer(const CRingBuffer&) = delete;
  CRingBuffer& operator=(const CRingBuffer&) = delete;

  // Capacity of the block in bytes (0 when the allocation failed).
  int Size() const { return size_; }

  // Bytes waiting.
  int DataCount() const;
  // Stores min(len, free) bytes of `source`; returns the count stored.
  int Write(int len, const void* source);
  // Takes min(len, waiting) bytes into `destination`; returns the count.
  int Read(int len, void* destination);
  // As Read, without taking the bytes.
  int Peek(int len, void* destination) const;
  // Empties the ring (both indices to 0).
  void Reset();
  // When bytes were last stored (a default time point before the first
  // write); emptying the ring keeps it.
  Clock::time_point LastWrite() const;
  // Frees the block; the ring then has size 0.
  void Free();

  // Waits until at least one byte waits (true) or the deadline passes with
  // none (false). Returns false at once when `cancel` is set.
  bool WaitForData(Clock::time_point deadline, const std::atomic<bool>* cancel = nullptr) const;
  // Waits until at least `count` bytes wait (true), the deadline passes or
  // `cancel` (or `alsoCancel`) is set (false).
  bool WaitForCount(int count, Clock::time_point deadline, const std::atomic<bool>* cancel = nullptr,
                    const std::atomic<bool>* alsoCancel = nullptr) const;
  // Wakes every waiter so that it looks at its cancel flag again.
  void NotifyWaiters() const;

 private:
  int CountLocked() const;
  int CopyOutLocked(int len, void* destination) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable written_;
  int size_ = 0;
  int read_ = 0;
  int write_ = 0;
  Clock::time_point lastWrite_{};
  std::unique_ptr<std::uint8_t[]> data_;
};
