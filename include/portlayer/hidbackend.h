// IHidBackend: how the USB link reaches HID devices, a small interface over the
// system's HID access (CHidrawBackend on Linux, CLoopbackHidBackend in tests).
//
// A backend enumerates HID devices with their vendor and product ids, opens
// one as a non-blocking descriptor, and tells its report sizes. Reading and
// writing are plain read()/write() on that descriptor, one report per call,
// as hidraw does: a write carries the report-id byte first (0 for a device
// without numbered reports); a read carries it only for numbered reports.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "win/types.h"

struct HidDeviceInfo {
  QString path;
  WORD vendor = 0;
  WORD product = 0;
};

// Report sizes of a device in data bytes (without the report-id byte).
struct HidReportSizes {
  int inputBytes = 0;
  int outputBytes = 0;
  bool numbered = false;  // the device uses report ids
};

// Works out the largest input and output report of a HID report descriptor
// (the sum of report size x report count of its Input and Output items per
// report id). False for a truncated or empty descriptor.
bool ParseHidReportDescriptor(const std::uint8_t* descriptor, std::size_t len, HidReportSizes* sizes);

class IHidBackend {
 public:
  virtual ~IHidBackend() = default;
  // The present HID devices; false when the list cannot be had.
  virtual bool Enumerate(std::vector<HidDeviceInfo>* devices) = 0;
  // Opens a device for reading and writing, non-blocking; -1 on failure.
  virtual int Open(const QString& path) = 0;
  virtual bool GetReportSizes(int fd, HidReportSizes* sizes) = 0;
  virtual bool Close(int fd) = 0;
};
