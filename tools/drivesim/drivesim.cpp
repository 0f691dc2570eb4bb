#include "drivesim/drivesim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace drivesim {
namespace {

constexpr std::size_t kReadChunk = 1024;
constexpr unsigned long long kBitsPerByte = 10;  // start bit, eight data bits, stop bit

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

QString Errno(const char* what) {
  return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

CDriveSim::CDriveSim() : responder_(model_) {
  CBuiltinModelLoader builtin;
  builtin.Load(model_, nullptr);
  responder_.AddModbusHandlers();
}

CDriveSim::~CDriveSim() { Stop(); }

bool CDriveSim::LoadModel(IRegisterModelLoader& loader, QString* error) { return loader.Load(model_, error); }

bool CDriveSim::Start(QString* error) {
  if (IsRunning()) return true;
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    if (error) *error = Errno("posix_openpt");
    return false;
  }
  char name[128] = {};
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    if (error) *error = Errno("pty set-up");
    CloseFd(master_);
    return false;
  }
  // Hold the slave side open, raw, so the line discipline never echoes our
  // replies back and the master never sees a hang-up between clients.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
    if (error) *error = Errno("pty slave");
    CloseFd(slave_);
    CloseFd(master_);
    return false;
  }
  ::cfmakeraw(&tio);
  ::tcsetattr(slave_, TCSANOW, &tio);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
    path_ = QString::fromLocal8Bit(name);
  }
  thread_ = std::thread(&CDriveSim::Run, this);
  return true;
}

void CDriveSim::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t w = ::write(wake_, &one, sizeof one);
  thread_.join();
  pending_.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    emitted_.clear();
  }
  CloseFd(wake_);
  CloseFd(slave_);
  CloseFd(master_);
  std::lock_guard<std::mutex> lock(mutex_);
  path_.clear();
}

bool CDriveSim::IsRunning() const { return thread_.joinable(); }

QString CDriveSim::PtyPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

bool CDriveSim::WaitForRequests(std::uint64_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return responder_.Requests() >= n; });
}

bool CDriveSim::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

void CDriveSim::Notify() {
  { std::lock_guard<std::mutex> lock(mutex_); }
  cv_.notify_all();
}

void CDriveSim::AddStation(CSimResponder* responder) {
  std::lock_guard<std::mutex> lock(stationsMutex_);
  if (responder && !IsRunning()) stations_.push_back(responder);
}

void CDriveSim::RemoveStation(CSimResponder* responder) {
  std::lock_guard<std::mutex> lock(stationsMutex_);
  stations_.erase(std::remove(stations_.begin(), stations_.end(), responder), stations_.end());
}

// Called with stationsMutex_ held.
std::vector<CSimResponder*> CDriveSim::Responders() {
  std::vector<CSimResponder*> all;
  if (ownStation_) all.push_back(&responder_);
  all.insert(all.end(), stations_.begin(), stations_.end());
  return all;
}

void CDriveSim::Emit(std::vector<BYTE> bytes) {
  // The wake-up goes out under the lock: a Stop() that has begun closes the
  // descriptor, whose number may be another file's by then.
  std::lock_guard<std::mutex> lock(mutex_);
  if (stop_ || !thread_.joinable() || bytes.empty()) return;
  emitted_.push_back(std::move(bytes));
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t w = ::write(wake_, &one, sizeof one);
}

void CDriveSim::WriteEmitted() {
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t r = ::read(wake_, &count, sizeof count);
  std::deque<std::vector<BYTE>> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    out.swap(emitted_);
  }
  // What the drive sends of its own accord is lost on a line nobody reads,
  // as on a real line, but a frame at a time: a frame goes whole or not at
  // all, and one begun goes on to its end.
  bool full = !WritePending();
  for (const std::vector<BYTE>& b : out) {
    if (full) {
      ++framesLost_;
      continue;
    }
    full = !WriteFrame(b);
  }
}

bool CDriveSim::WritePending() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(master_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      bytesOut_ += static_cast<std::uint64_t>(n);
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
  return pending_.empty();
}

bool CDriveSim::WriteFrame(const std::vector<BYTE>& frame) {
  ssize_t n;
  do {
    n = ::write(master_, frame.data(), frame.size());
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    ++framesLost_;
    return false;
  }
  bytesOut_ += static_cast<std::uint64_t>(n);
  if (static_cast<std::size_t>(n) == frame.size()) return true;
  pending_.assign(frame.begin() + n, frame.end());
  return false;
}

bool CDriveSim::SleepUnlessStopped(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop_; });
}

bool CDriveSim::SleepSendingCopies(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const int next = SendDueCopies();
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    auto wake = until;
    if (next >= 0) wake = std::min(wake, now + std::chrono::milliseconds(next));
    std::unique_lock<std::mutex> lock(mutex_);
    if (cv_.wait_until(lock, wake, [&] { return stop_; })) return false;
  }
}

int CDriveSim::SendDueCopies() {
  while (!copies_.empty()) {
    const auto now = std::chrono::steady_clock::now();
    const auto due = copies_.front().first;
    if (due > now) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
      return static_cast<int>(std::max<long long>(1, left));
    }
    const std::vector<BYTE> bytes = std::move(copies_.front().second);
    copies_.pop_front();
    WritePaced(bytes, now);
  }
  return -1;
}

void CDriveSim::WriteAll(const std::vector<BYTE>& bytes) {
  // A frame begun goes to its end before a reply.
  while (!WritePending()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    pollfd p{master_, POLLOUT, 0};
    ::poll(&p, 1, kRequestGapMs);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      bytesOut_ += static_cast<std::uint64_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // Nobody reads the line: a reply waits, but not past a stop.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
      }
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, kRequestGapMs);
    } else {
      return;
    }
  }
}

std::chrono::steady_clock::time_point CDriveSim::WritePaced(const std::vector<BYTE>& bytes,
                                                            std::chrono::steady_clock::time_point lineFree) {
  const auto now = std::chrono::steady_clock::now();
  const unsigned baud = lineBaud_;
  if (baud == 0) {
    WriteAll(bytes);
    return now;
  }
  // Each chunk goes out when its last bit would have reached the far end.
  // The schedule counts from when the line fell free (the end of the
  // request), not from when this thread woke: a late wake-up of the
  // simulator is no time of the line's.
  constexpr std::size_t kChunk = 8;
  const auto wireOf = [baud](std::size_t n) { return std::chrono::microseconds(n * kBitsPerByte * 1000000ULL / baud); };
  const auto start = std::max(lineFree, now - wireOf(kChunk));
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t n = std::min(kChunk, bytes.size() - done);
    std::this_thread::sleep_until(start + wireOf(done + n));
    WriteAll(std::vector<BYTE>(bytes.begin() + static_cast<std::ptrdiff_t>(done),
                               bytes.begin() + static_cast<std::ptrdiff_t>(done + n)));
    done += n;
  }
  return start + wireOf(bytes.size());
}

void CDriveSim::Run() {
  // The line's schedule is kept to the microsecond: no slack on the timers
  // of this thread.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  BYTE buf[kReadChunk];
  std::vector<tagSimReply> replies;
  // The request being received at a paced line: its bytes so far and when
  // the first of them came.
  std::size_t requestBytes = 0;
  std::chrono::steady_clock::time_point requestStart;
  // The stations are looked up under their lock at each use, never held
  // across a wait: a station may leave the line while the drive runs.
  const auto anyPartial = [&] {
    std::lock_guard<std::mutex> lock(stationsMutex_);
    for (CSimResponder* r : Responders()) {
      if (r->HasPartial()) return true;
    }
    return false;
  };
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
    }
    // The rest of a frame the line took in part goes as soon as it can.
    const short out = pending_.empty() ? 0 : POLLOUT;
    pollfd p[2] = {{master_, static_cast<short>(POLLIN | out), 0}, {wake_, POLLIN, 0}};
    const int copyDue = SendDueCopies();
    int timeout = anyPartial() ? kRequestGapMs : -1;
    const bool forCopy = copyDue >= 0 && (timeout < 0 || copyDue < timeout);
    if (forCopy) timeout = copyDue;
    const int ready = ::poll(p, 2, timeout);
    if (ready < 0 && errno != EINTR) return;
    if (p[1].revents) {  // stop requested, or bytes to emit
      WriteEmitted();
      continue;
    }
    if (ready == 0 && forCopy) continue;  // a copy fell due
    if (ready == 0) {
      std::lock_guard<std::mutex> lock(stationsMutex_);
      for (CSimResponder* r : Responders()) r->DropPartial();  // the line fell silent mid-request
      continue;
    }
    if (p[0].revents & POLLOUT) {
      WritePending();
      if (!(p[0].revents & POLLIN)) continue;
    }
    if (!(p[0].revents & POLLIN)) {
      // A hang-up or error without data: do not spin on it.
      if (!SleepUnlessStopped(kRequestGapMs)) return;
      continue;
    }
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) continue;
    bytesIn_ += static_cast<std::uint64_t>(n);
    if (requestBytes == 0) requestStart = std::chrono::steady_clock::now();
    requestBytes += static_cast<std::size_t>(n);
    replies.clear();
    {
      std::lock_guard<std::mutex> lock(stationsMutex_);
      for (CSimResponder* r : Responders()) r->Feed(buf, static_cast<std::size_t>(n), replies);
    }
    // Pass through the mutex so a waiter that just found the count too low
    // is already waiting when it is told.
    { std::lock_guard<std::mutex> lock(mutex_); }
    cv_.notify_all();
    // When the line falls free for the replies.
    auto lineFree = std::chrono::steady_clock::now();
    if (const unsigned baud = lineBaud_; baud != 0 && !replies.empty()) {
      // The request took its wire time to come in.
      lineFree = requestStart + std::chrono::microseconds(requestBytes * kBitsPerByte * 1000000ULL / baud);
      std::this_thread::sleep_until(lineFree);
    }
    if (!replies.empty() || !anyPartial()) requestBytes = 0;
    auto copyAfter = lineFree;
    for (const tagSimReply& r : replies) {
      if (r.apart) {
        // The line sends it by itself, its gap after the frame before it.
        copyAfter += std::chrono::milliseconds(r.delayMs);
        auto at = copies_.end();
        while (at != copies_.begin() && std::prev(at)->first > copyAfter) --at;
        copies_.emplace(at, copyAfter, r.bytes);
        continue;
      }
      if (r.delayMs > 0) {
        if (!SleepSendingCopies(r.delayMs)) return;
        lineFree = std::chrono::steady_clock::now();
      }
      lineFree = WritePaced(r.bytes, lineFree);
      copyAfter = lineFree;
    }
  }
}

}  // namespace drivesim
