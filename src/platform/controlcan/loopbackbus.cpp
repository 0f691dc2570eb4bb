/*
 * Carries frames between channels of one process through a registry that lists the nodes of each
 * bus by name. Send stamps a copy of the frame, collects the living peers under the registry
 * mutex, then puts the copy into each peer's own queue, from which that peer's Receive takes it.
 * The registry holds weak pointers only, so it keeps no node alive; expired entries are removed by
 * the next Send on that bus.
 */
#include "loopbackbus.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace controlcan {
namespace {

class CLoopbackNode;

// The nodes of every loopback bus, by name.
struct BusRegistry {
  std::mutex mutex;
  std::map<QString, std::vector<std::weak_ptr<CLoopbackNode>>> buses;
};

BusRegistry& Registry() {
  static BusRegistry* registry = new BusRegistry;  // lives to the end of the process
  return *registry;
}

class CLoopbackNode : public ICanBackend {
 public:
  explicit CLoopbackNode(QString bus) : bus_(std::move(bus)) {}

  bool Send(const VCI_CAN_OBJ& frame) override {
    {
      // Released before the registry mutex is taken. No path holds two of these mutexes at once,
      // so nodes sending to each other cannot deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_) return false;
    }
    VCI_CAN_OBJ copy = frame;
    copy.TimeStamp = NowTimeStamp();
    copy.TimeFlag = 1;
    if (copy.DataLen > sizeof(copy.Data)) copy.DataLen = sizeof(copy.Data);
    // Strong references keep the peers alive until delivery is done, even if their devices are
    // closed meanwhile.
    std::vector<std::shared_ptr<CLoopbackNode>> peers;
    {
      BusRegistry& r = Registry();
      std::lock_guard<std::mutex> lock(r.mutex);
      auto& nodes = r.buses[bus_];
      for (auto it = nodes.begin(); it != nodes.end();) {
        if (auto p = it->lock()) {
          if (p.get() != this) peers.push_back(std::move(p));
          ++it;
        } else {
          it = nodes.erase(it);
        }
      }
    }
    for (auto& p : peers) p->Deliver(copy);
    return true;
  }

  int Receive(VCI_CAN_OBJ* frames, std::size_t size, int waitMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (waitMs > 0) {
      // The predicate tests closed_ as well, so Close ends the wait early; the queue is empty by
      // then and the result is 0.
      cv_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return closed_ || !queue_.empty(); });
    }
    std::size_t n = 0;
    while (n < size && !queue_.empty()) {
      frames[n++] = queue_.front();
      queue_.pop_front();
    }
    return static_cast<int>(n);
  }

  void Clear() override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }

  void Close() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      queue_.clear();
    }
    cv_.notify_all();
  }

  void Deliver(const VCI_CAN_OBJ& frame) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A full queue loses the new frame and keeps the older ones; the sender still gets true.
      if (closed_ || queue_.size() >= kLoopbackQueueFrames) return;
      queue_.push_back(frame);
    }
    cv_.notify_one();
  }

 private:
  const QString bus_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<VCI_CAN_OBJ> queue_;
  bool closed_ = false;
};

}  // namespace

std::shared_ptr<ICanBackend> JoinLoopbackBus(const QString& name) {
  auto node = std::make_shared<CLoopbackNode>(name);
  BusRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.buses[name].push_back(node);
  return node;
}

}  // namespace controlcan
