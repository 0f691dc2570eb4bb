// CHidrawBackend: the Linux HID backend of the USB link, over
// /sys/class/hidraw and /dev/hidraw<n>; report sizes come from the device's
// report descriptor.
#pragma once

#include "portlayer/hidbackend.h"

// The Linux backend: /sys/class/hidraw and /dev/hidraw<n>.
class CHidrawBackend : public IHidBackend {
 public:
  // Where the hidraw class and the device nodes are (tests point them at a
  // fake tree); empty texts mean /sys/class/hidraw and /dev.
  explicit CHidrawBackend(const QString& sysClassFolder = QString(), const QString& devFolder = QString());
  bool Enumerate(std::vector<HidDeviceInfo>* devices) override;
  int Open(const QString& path) override;
  bool GetReportSizes(int fd, HidReportSizes* sizes) override;
  bool Close(int fd) override;

 private:
  QString sysClass_;
  QString dev_;
};
