// CLoopbackHidBackend: simulated HID devices for tests and tools.
#pragma once

#include <mutex>
#include <vector>

#include "portlayer/hidbackend.h"

// A backend of simulated devices for tests and tools. Each open gives the link
// one end of a sequenced-packet socket pair (one report per message) and keeps
// the other end for the test: it reads the output reports as the link wrote
// them and writes input reports as the kernel would deliver them.
class CLoopbackHidBackend : public IHidBackend {
 public:
  CLoopbackHidBackend() = default;
  ~CLoopbackHidBackend() override;

  // Adds a device; returns its index (its path is "loopback:<index>").
  int AddDevice(WORD vendor, WORD product, const HidReportSizes& sizes);
  // The test's end of the device's latest open, -1 when never opened.
  int PeerFd(int device) const;
  void SetEnumerateFails(bool fails) { enumerateFails_ = fails; }
  void SetReportSizesFail(bool fails) { sizesFail_ = fails; }
  int OpenCount(int device) const;

  bool Enumerate(std::vector<HidDeviceInfo>* devices) override;
  int Open(const QString& path) override;
  bool GetReportSizes(int fd, HidReportSizes* sizes) override;
  bool Close(int fd) override;

 private:
  struct Device {
    HidDeviceInfo info;
    HidReportSizes sizes;
    int linkFd = -1;
    int peerFd = -1;
    int opens = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Device> devices_;
  bool enumerateFails_ = false;
  bool sizesFail_ = false;
};
