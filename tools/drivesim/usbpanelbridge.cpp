#include "drivesim/usbpanelbridge.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "portlayer/hidrecorddemux.h"
#include "portlayer/jadrusb.h"

namespace drivesim {
namespace {

constexpr int kPollMs = 10;
constexpr int kReportBytes = 65;       // output reports: report id, 64 data bytes
constexpr int kInputReportBytes = 64;  // input reports carry no report id
constexpr int kFirstHalfFrame = 62;    // frame bytes in the first output report
constexpr int kFrameStart = 3;         // report id, marker, length

// How long a report waits for room while the host reads slowly (a panel's
// reports wait for the host's poll; none is dropped).
constexpr int kSendWaitMs = 2000;

// Sends one input report, waiting up to kSendWaitMs for room; false when it
// could not go (the host is gone or reads nothing).
bool SendReport(int fd, const BYTE* report) {
  for (int waited = 0;;) {
    if (::send(fd, report, kInputReportBytes, MSG_DONTWAIT | MSG_NOSIGNAL) == kInputReportBytes) return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= kSendWaitMs) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, kPollMs);
    waited += kPollMs;
  }
}

}  // namespace

CUsbPanelBridge::CUsbPanelBridge(CSimBus& bus, std::shared_ptr<CLoopbackHidBackend> backend)
    : bus_(bus), backend_(std::move(backend)) {}

CUsbPanelBridge::~CUsbPanelBridge() { Stop(); }

void CUsbPanelBridge::Start() {
  if (thread_.joinable()) return;
  if (device_ < 0) device_ = backend_->AddDevice(CJadrUSB::kUsbVendorId, CJadrUSB::kUsbProductId, kPanelReports);
  stop_.store(false);
  thread_ = std::thread(&CUsbPanelBridge::Run, this);
  bus_.SetOutput([this](std::vector<BYTE> bytes) { SendRecord(kHidMarkerOsc, bytes); });
}

void CUsbPanelBridge::Stop() {
  if (!thread_.joinable()) return;
  bus_.SetOutput({});
  stop_.store(true);
  thread_.join();
}

void CUsbPanelBridge::Run() {
  std::vector<BYTE> held;  // the first report of a frame
  int fd = -1;
  while (!stop_.load()) {
    const int now = backend_->PeerFd(device_);
    if (now != fd) {  // the link opened the panel (again)
      fd = now;
      peer_.store(fd);
      held.clear();
    }
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0 || !(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLNVAL)) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    BYTE report[kHidReportBytes];
    const ssize_t n = ::recv(fd, report, sizeof report, MSG_DONTWAIT);
    if (n < kFrameStart) continue;
    if (held.empty()) {
      if (report[1] == kHidMarkerApp) held.assign(report, report + n);
      continue;
    }
    const int length = std::min<int>(held[2], CJadrUSB::kUsbMaxFrame);
    std::vector<BYTE> frame(held.begin() + kFrameStart, held.begin() + kFrameStart + std::min(length, kFirstHalfFrame));
    for (int i = kFirstHalfFrame; i < length && i - kFirstHalfFrame + 1 < n; ++i) {
      frame.push_back(report[i - kFirstHalfFrame + 1]);
    }
    held.clear();
    ++frames_;
    OnFrame(frame);
  }
  peer_.store(-1);
}

void CUsbPanelBridge::OnFrame(const std::vector<BYTE>& frame) {
  std::vector<tagSimReply> replies;
  for (CBusStation* s : bus_.Stations()) {
    s->Responder().Feed(frame.data(), frame.size(), replies);
    s->Responder().DropPartial();  // one report pair carries one whole frame
  }
  for (const tagSimReply& r : replies) SendRecord(kHidMarkerApp, r.bytes);
}

void CUsbPanelBridge::SendRecord(BYTE marker, const std::vector<BYTE>& payload) {
  const int fd = peer_.load();
  if (fd < 0 || payload.empty()) return;
  BYTE record[kHidRecordBytes] = {};
  record[0] = marker;
  const int n = std::min<int>(static_cast<int>(payload.size()), kHidRecordMaxPayload);
  record[1] = static_cast<BYTE>(n);
  std::copy(payload.begin(), payload.begin() + n, record + 2);
  std::lock_guard<std::mutex> lock(sendMutex_);
  // Both reports or, when the host reads nothing for long, none: a record cut
  // in half would reach the host as bytes a panel never sends.
  if (SendReport(fd, record)) SendReport(fd, record + kInputReportBytes);
}

}  // namespace drivesim
