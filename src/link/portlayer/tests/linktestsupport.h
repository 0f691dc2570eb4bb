// Helpers of the link tests: a log file per test, an observer that records the
// I/O server's notifications, and a pseudo-terminal peer.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "log/log.h"
#include "portlayer/jadriomsgserver.h"
#include "portlayer/linkerobserver.h"
#include "portlayer/linktimings.h"

namespace linktest {

// Links under test close without the production settle times.
constexpr LinkTimings kQuickLink{0, 0};

class RecordingObserver : public ILinkerObServer {
 public:
  void OnAsynNotify(CJadrIOBase* link, IOCP_OPERATION event) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back({link, event});
    }
    cv_.notify_all();
  }
  int Count(CJadrIOBase* link, IOCP_OPERATION event) {
    std::lock_guard<std::mutex> lock(mutex_);
    return CountLocked(link, event);
  }
  // Waits until `link` has had `event` at least `count` times; the link found
  // first is reported through `who` when link is null.
  bool WaitFor(CJadrIOBase* link, IOCP_OPERATION event, int count = 1, int timeoutMs = 5000,
               CJadrIOBase** who = nullptr) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ok =
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return CountLocked(link, event) >= count; });
    if (ok && who)
      for (const auto& e : events_)
        if (e.event == event && (!link || e.link == link)) {
          *who = e.link;
          break;
        }
    return ok;
  }

 private:
  struct Event {
    CJadrIOBase* link;
    IOCP_OPERATION event;
  };
  int CountLocked(CJadrIOBase* link, IOCP_OPERATION event) const {
    int n = 0;
    for (const auto& e : events_)
      if (e.event == event && (!link || e.link == link)) ++n;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// A test with its own log file at dump level and an observer on the I/O server.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(CLog::Instance()->SetLogFilePath(dir.filePath("link.log")));
    CLog::Instance()->SetLevel(CLog::LevelDump);
    server = CJadrSingleton<CJadrIOMsgServer>::GetSingleton();
    ASSERT_NE(server, nullptr);
    server->AttachLinkerObServer(&observer);
  }
  void TearDown() override { server->DetachObServer(&observer); }
  QString LogText() const {
    QFile f(dir.filePath("link.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  bool LogHas(const char* utf8) const { return LogText().contains(QString::fromUtf8(utf8)); }

  QTemporaryDir dir;
  CJadrIOMsgServer* server = nullptr;
  RecordingObserver observer;
};

// Reads exactly n bytes from fd within timeoutMs; returns what came.
inline std::vector<unsigned char> ReadExactly(int fd, std::size_t n, int timeoutMs = 3000) {
  std::vector<unsigned char> out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < n) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    unsigned char buf[2048];
    const ssize_t r = ::read(fd, buf, std::min(sizeof(buf), n - out.size()));
    if (r <= 0) break;
    out.insert(out.end(), buf, buf + r);
  }
  return out;
}

// Waits until `done` holds, looking every ms; false after timeoutMs.
template <class Done>
bool WaitUntil(Done done, int timeoutMs = 3000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// True when nothing arrives on fd within ms.
inline bool StaysSilent(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 0;
}

}  // namespace linktest
