// CMonitorCommandRunner: runs the monitor's link requests (command writes,
// the stop of every module, the tuning dialog's reads and writes) one after
// another on a thread of its own, and hands each result back to the user
// interface. The user-interface thread thus never waits on a link: a link
// that is slow, held by the monitor thread or silent delays only the answer.
//
// A job is a piece of work for the runner's thread and a completion that
// runs afterwards on the user-interface thread. Urgent jobs (the stop of every
// module) go before every job that has not started. Drain() drops the jobs
// not started and waits for the running one, which stops before its next
// request (each request is bounded by its time-out), and drops the completions not yet delivered; the owner
// calls it before the data services of the model may go.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "portlayer/workerthread.h"

class CMonitorCommandRunner : public QObject {
 public:
  explicit CMonitorCommandRunner(QObject* parent = nullptr);
  ~CMonitorCommandRunner() override;
  CMonitorCommandRunner(const CMonitorCommandRunner&) = delete;
  CMonitorCommandRunner& operator=(const CMonitorCommandRunner&) = delete;

  void Post(std::function<void()> work, std::function<void()> done, bool urgent = false);
  void Drain();
  // Waits until no job waits or runs, at most `boundMs`; true when idle.
  // The completions are not waited for.
  bool WaitIdle(unsigned boundMs);
  // True while a Drain waits: a job of several requests stops before its next.
  bool Cancelled() const { return cancel_.load(); }
  // No job waits, runs or has a completion to deliver.
  bool Idle() const;

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> done;
    unsigned generation = 0;
  };
  void Main();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Job> queue_;
  bool running_ = false;  // a job's work is under way
  bool stop_ = false;
  std::atomic<bool> cancel_{false};
  int undelivered_ = 0;      // jobs whose completion has not run yet
  unsigned generation_ = 0;  // raised by Drain: older completions are dropped
  CWorkerThread thread_{"monitor commands"};
};
