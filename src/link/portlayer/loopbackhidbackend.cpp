/*
 * Imitates HID devices inside the process: opening one creates a socket pair, hands one end to the
 * link and keeps the other for whoever plays the device. Devices are added first, then enumerated
 * and opened by path, after which reports pass through the descriptor that PeerFd returns. The
 * sequenced-packet sockets keep message boundaries, so one write arrives as one report.
 */
#include "portlayer/loopbackhidbackend.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

CLoopbackHidBackend::~CLoopbackHidBackend() {
  for (Device& d : devices_) {
    if (d.linkFd >= 0) ::close(d.linkFd);
    if (d.peerFd >= 0) ::close(d.peerFd);
  }
}

int CLoopbackHidBackend::AddDevice(WORD vendor, WORD product, const HidReportSizes& sizes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Device d;
  // The path is built from the index, so Open can tell apart two devices with the same vendor and
  // product.
  d.info = {QString("loopback:%1").arg(devices_.size()), vendor, product};
  d.sizes = sizes;
  devices_.push_back(d);
  return static_cast<int>(devices_.size()) - 1;
}

int CLoopbackHidBackend::PeerFd(int device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device >= 0 && device < static_cast<int>(devices_.size()) ? devices_[device].peerFd : -1;
}

int CLoopbackHidBackend::OpenCount(int device) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return device >= 0 && device < static_cast<int>(devices_.size()) ? devices_[device].opens : 0;
}

bool CLoopbackHidBackend::Enumerate(std::vector<HidDeviceInfo>* devices) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (enumerateFails_ || !devices) return false;
  devices->clear();
  for (const Device& d : devices_) devices->push_back(d.info);
  return true;
}

int CLoopbackHidBackend::Open(const QString& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Device& d : devices_) {
    if (d.info.path != path) continue;
    int pair[2];
    // Only the link's end is switched to non-blocking below; a read on the peer end waits for
    // data.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    // Each open makes a new pair, so a peer descriptor obtained before a reopen is no longer
    // valid.
    if (d.peerFd >= 0) ::close(d.peerFd);
    d.linkFd = pair[0];
    d.peerFd = pair[1];
    ++d.opens;
    return pair[0];
  }
  return -1;
}

bool CLoopbackHidBackend::GetReportSizes(int fd, HidReportSizes* sizes) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Device& d : devices_)
    if (d.linkFd == fd && fd >= 0 && !sizesFail_) {
      *sizes = d.sizes;
      return true;
    }
  return false;
}

bool CLoopbackHidBackend::Close(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The device forgets the descriptor before it is closed, so a number the system hands out again
  // cannot match it in GetReportSizes. The peer end stays open.
  for (Device& d : devices_)
    if (d.linkFd == fd && fd >= 0) d.linkFd = -1;
  return fd >= 0 && ::close(fd) == 0;
}
