/*
 * Runs posted jobs one at a time on a worker thread and queues each completion to the thread this
 * object lives in. One mutex guards the queue, the flags and the counters; work and completions
 * run with it released, so either may call Post. The generation stamped on a job decides at
 * delivery whether its completion still counts.
 */
#include "monitorcommands.h"

#include <chrono>

namespace {
// Bound of the final join: every job's requests end by their own time-outs.
constexpr unsigned kJoinBoundMs = 5000;
}  // namespace

CMonitorCommandRunner::CMonitorCommandRunner(QObject* parent) : QObject(parent) {
  thread_.Start([this] { Main(); });
}

CMonitorCommandRunner::~CMonitorCommandRunner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    stop_ = true;
  }
  wake_.notify_all();
  thread_.Join(kJoinBoundMs);
}

void CMonitorCommandRunner::Post(std::function<void()> work, std::function<void()> done, bool urgent) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++undelivered_;
    Job job{std::move(work), std::move(done), generation_};
    if (urgent) queue_.push_front(std::move(job));
    else queue_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void CMonitorCommandRunner::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Emptied before the wait, or the worker would go straight on to the next job when the running
  // one ends.
  queue_.clear();
  cancel_.store(true);
  finished_.wait(lock, [this] { return !running_; });
  cancel_.store(false);
  // A completion still on its way belongs to the model that is going.
  ++generation_;
  // Dropped completions do not lower the count themselves, so without this reset Idle would stay
  // false.
  undelivered_ = 0;
}

bool CMonitorCommandRunner::WaitIdle(unsigned boundMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return finished_.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return queue_.empty() && !running_; });
}

bool CMonitorCommandRunner::Idle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.empty() && !running_ && undelivered_ == 0;
}

void CMonitorCommandRunner::Main() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    if (job.work) job.work();
    QMetaObject::invokeMethod(
        this,
        [this, gen = job.generation, done = std::move(job.done)] {
          bool current = false;
          {
            std::lock_guard<std::mutex> guard(mutex_);
            // A job posted in generation 0 and delivered after a Drain compares 0 with 1: done is
            // skipped and the count left alone.
            current = gen == generation_;
            if (current) --undelivered_;
          }
          if (current && done) done();
        },
        Qt::QueuedConnection);
    lock.lock();
    running_ = false;
    finished_.notify_all();
  }
}
