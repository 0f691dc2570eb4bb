// Waiting in a test for what another thread, process or the event loop brings
// about.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <thread>

namespace zelktest {

// Handles the calling thread's events until `done` holds or `ms` have passed,
// and says whether it holds. Between looks the thread sleeps for a
// millisecond: processEvents returns at once when nothing is pending, so a
// loop of it alone would take a whole core from the threads and processes
// under test (on a two-core machine, from everything else that runs).
template <class F>
bool WaitUntil(F&& done, int ms) {
  QDeadlineTimer deadline(ms);
  for (;;) {
    if (done()) return true;
    if (deadline.hasExpired()) return false;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace zelktest
