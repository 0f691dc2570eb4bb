// A serial line whose clock the test drives: nothing on it takes real time.
// What the far end sends is put on it with the time its last byte arrives
// (Bring); a wait for bytes moves the line's clock on to the next arrival
// or to the end of the wait, whichever comes first. Requests written on it go
// to `onRequest` with the time they were written. One thread uses it.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "portlayer/jadriobase.h"

class CVirtualLine : public CJadrIOBase {
 public:
  using Clock = CRingBuffer::Clock;

  CVirtualLine() { m_IOType = IOOBJ_COM; }
  ~CVirtualLine() override = default;

  int OpenCom(int, int, int, int, int) override {
    SetIntState(true);
    return 0;
  }
  bool CloseInt() override {
    SetIntState(false);
    return true;
  }

  Clock::time_point Now() const override { return now_; }
  Clock::time_point LastArrival() const override {
    Deliver();
    return lastArrival_;
  }
  using CJadrIOBase::WaitBufCount;
  bool WaitBufCount(int count, std::chrono::microseconds timeout,
                    const std::atomic<bool>* cancel = nullptr) const override {
    const Clock::time_point end = now_ + std::max(timeout, std::chrono::microseconds(0));
    for (;;) {
      Deliver();
      if (static_cast<int>(visible_.size()) >= count) return true;
      if ((cancel && cancel->load()) || now_ >= end) return false;
      // On to the next arrival, the pause, or the wait's end.
      Clock::time_point next = end;
      if (!coming_.empty()) next = std::min(next, coming_.begin()->first);
      if (pause_ && !pause_->load()) next = std::min(next, pauseAt_);
      now_ = std::max(now_, next);
    }
  }

  int WriteBuf(const BYTE* buf, int len) override {
    Deliver();
    if (onRequest) onRequest(std::vector<BYTE>(buf, buf + len), now_);
    return len;
  }
  int ReadBuf(BYTE* out, int len, unsigned) override {
    Deliver();
    int n = 0;
    for (; n < len && !visible_.empty(); ++n) {
      out[n] = visible_.front();
      visible_.pop_front();
    }
    return n;
  }
  int PeekBuf(BYTE* out, int len) override {
    Deliver();
    int n = 0;
    for (; n < len && n < static_cast<int>(visible_.size()); ++n) out[n] = visible_[static_cast<std::size_t>(n)];
    return n;
  }
  int GetBufLenth() override {
    Deliver();
    return static_cast<int>(visible_.size());
  }
  void ResetBuf() override {
    Deliver();
    visible_.clear();
  }

  // The far end's bytes, whose last byte arrives at `at` (frames brought for
  // one time arrive in the order they were brought).
  void Bring(Clock::time_point at, std::vector<BYTE> bytes) {
    if (!bytes.empty()) coming_.emplace(at, std::move(bytes));
  }
  // Time passes with nobody waiting (the caller's work between requests).
  void Advance(std::chrono::microseconds d) { now_ += d; }
  // Forgets everything still to come and waiting, and the pause.
  void Clear() {
    coming_.clear();
    visible_.clear();
    pause_ = nullptr;
  }
  // Sets `flag` (a service thread's pause or stop) once the clock reaches `at`.
  void PauseAt(Clock::time_point at, std::atomic<bool>* flag) {
    pauseAt_ = at;
    pause_ = flag;
  }

  std::function<void(const std::vector<BYTE>&, Clock::time_point)> onRequest;

 private:
  void Deliver() const {
    if (pause_ && now_ >= pauseAt_) pause_->store(true);
    while (!coming_.empty() && coming_.begin()->first <= now_) {
      const std::vector<BYTE>& bytes = coming_.begin()->second;
      visible_.insert(visible_.end(), bytes.begin(), bytes.end());
      lastArrival_ = coming_.begin()->first;
      coming_.erase(coming_.begin());
    }
  }

  // Far from the steady clock's epoch, so that no time before it is ever
  // asked for.
  mutable Clock::time_point now_ = Clock::time_point(std::chrono::hours(24));
  mutable std::multimap<Clock::time_point, std::vector<BYTE>> coming_;
  mutable std::deque<BYTE> visible_;
  mutable Clock::time_point lastArrival_{};
  Clock::time_point pauseAt_{};
  std::atomic<bool>* pause_ = nullptr;
};
