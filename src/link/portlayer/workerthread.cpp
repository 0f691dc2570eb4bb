/*
 * Runs one body at a time on its own thread, with a timed wait for its end and a reading of the
 * CPU time it used. Start launches Run, which publishes the thread's id and CPU clock, calls the
 * body and then reports the end through done_. ownerMutex_ keeps Start and Join apart, while
 * mutex_ guards the state they share with Run and the readers.
 */
#include "portlayer/workerthread.h"

#include <pthread.h>

#include <chrono>
#include <system_error>

#include "log/log.h"

namespace {

double ClockSeconds(clockid_t clock) {
  timespec ts{};
  if (::clock_gettime(clock, &ts) != 0) return 0.0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

double ThisThreadCpuSeconds() { return ClockSeconds(CLOCK_THREAD_CPUTIME_ID); }

CWorkerThread::CWorkerThread(std::string name) : name_(std::move(name)) {}

CWorkerThread::~CWorkerThread() { Join(0); }

bool CWorkerThread::Start(std::function<void()> body) {
  if (IsCurrent()) return false;
  std::lock_guard<std::mutex> owner(ownerMutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return false;
    running_ = true;
    hasClock_ = false;
  }
  if (thread_.joinable()) thread_.join();  // the last run, which has returned
  try {
    thread_ = std::thread(&CWorkerThread::Run, this, std::move(body));
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    return false;
  }
  return true;
}

void CWorkerThread::Run(std::function<void()> body) {
  workerId_.store(std::this_thread::get_id());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hasClock_ = ::pthread_getcpuclockid(::pthread_self(), &cpuClock_) == 0;
  }
  body();
  std::lock_guard<std::mutex> lock(mutex_);
  // The clock belongs to the thread and cannot be read once it has ended, so the final value is
  // saved while the thread still runs.
  if (hasClock_) lastCpuSeconds_ = ClockSeconds(cpuClock_);
  hasClock_ = false;
  running_ = false;
  done_.notify_all();
}

bool CWorkerThread::IsRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

bool CWorkerThread::IsCurrent() const { return workerId_.load() == std::this_thread::get_id(); }

bool CWorkerThread::Join(unsigned boundMs) {
  if (IsCurrent()) return false;
  std::lock_guard<std::mutex> owner(ownerMutex_);
  if (!thread_.joinable()) return true;
  bool inTime = true;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // After the bound the wait goes on without limit, so false here means late, not still running.
    // Join(0) gives false if the body was still running at the call.
    if (!done_.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return !running_; })) {
      inTime = false;
      if (boundMs > 0) CLog::Instance()->Debug("%s: not ended after %u ms, waiting for it\n", name_.c_str(), boundMs);
      done_.wait(lock, [&] { return !running_; });
    }
  }
  thread_.join();
  workerId_.store(std::thread::id());
  return inTime;
}

double CWorkerThread::CpuSeconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hasClock_ ? ClockSeconds(cpuClock_) : lastCpuSeconds_;
}
