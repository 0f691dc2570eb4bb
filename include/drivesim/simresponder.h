// CSimResponder: the simulated drive's protocol engine, without transport.
// Bytes from the line go in; complete replies (CRC appended, faults applied)
// come out. Requests are framed by their handler's RequestLength; a frame
// with a bad CRC, for another station or with no handler's function code is
// dropped as a drive drops it (up to where its check holds, so that a request
// read together with it is still taken); a broadcast (station 0) is executed
// without a reply.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "drivesim/functionhandler.h"
#include "drivesim/requestlog.h"
#include "drivesim/simfault.h"

namespace drivesim {

// Bytes a request may span; more without a complete request drops them.
constexpr int kMaxRequestBytes = 1024;
constexpr BYTE kBroadcastStation = 0;

struct tagSimReply {
  std::vector<BYTE> bytes;  // the whole reply as it goes on the line
  int delayMs = 0;          // wait this long before sending it
  bool apart = false;       // sent by the line delayMs after the frame before it, the drive going on
};

class CSimResponder {
 public:
  explicit CSimResponder(CRegisterModel& model);
  ~CSimResponder();

  void SetStation(BYTE station) { station_.store(station); }
  BYTE Station() const { return station_.load(); }
  // Adds the handler of a function code (replacing one for the same code).
  // Not thread-safe against Feed: add handlers before the drive runs.
  void AddHandler(std::unique_ptr<IFunctionHandler> handler);
  // The Modbus handlers for 0x03, 0x06 and 0x10.
  void AddModbusHandlers();

  // Feeds received bytes; appends the replies they complete to `replies`.
  void Feed(const BYTE* data, std::size_t len, std::vector<tagSimReply>& replies);
  // One whole request without its check bytes, from a transport that checks
  // its frames itself (CAN): answered when a handler speaks its function and
  // frames it at exactly this length, else dropped.
  void FeedFrame(const BYTE* frame, std::size_t len, std::vector<tagSimReply>& replies);
  // The line fell silent in the middle of a request: drop what was collected.
  void DropPartial();
  bool HasPartial() const { return !pending_.empty(); }

  CFaultSwitch& Faults() { return faults_; }
  // Every request this station took, in order (requestlog.h).
  CRequestLog& RequestLog() { return requestLog_; }

  // Called with every complete request to this station, as it came (CRC
  // included), on the drive's thread; null stops it. Benchmarks record the
  // requests of a client with it to replay them with another.
  using RequestTap = std::function<void(const BYTE* request, int length)>;
  void SetRequestTap(RequestTap tap);

  // Counters for tests and the program's "stats" command.
  std::uint64_t Requests() const { return requests_.load(); }  // complete requests to this station
  std::uint64_t Replies() const { return replies_.load(); }    // replies handed out
  std::uint64_t Dropped() const { return dropped_.load(); }    // frames dropped (bad CRC, unknown, partial)

 private:
  // Takes one request from the front of pending_; false when more bytes are needed.
  bool TakeOne(std::vector<tagSimReply>& replies);
  // Drops the frame at the front of pending_ that no handler can take (and
  // counts it), keeping the requests that came in behind it.
  void DropUnusableFrame();
  void Answer(const BYTE* request, int length, std::vector<tagSimReply>& replies);
  // The reply (or replies) the current fault makes of `pdu`, appended to `replies`.
  void ApplyFault(std::vector<BYTE> pdu, const IFunctionHandler& handler, std::vector<tagSimReply>& replies);

  CRegisterModel& model_;
  std::map<BYTE, std::unique_ptr<IFunctionHandler>> handlers_;
  std::vector<BYTE> pending_;
  std::atomic<BYTE> station_{1};
  CFaultSwitch faults_;
  CRequestLog requestLog_;
  std::atomic<std::uint64_t> requests_{0};
  std::atomic<std::uint64_t> replies_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::mutex tapMutex_;
  RequestTap tap_;  // guarded by tapMutex_
};

}  // namespace drivesim
