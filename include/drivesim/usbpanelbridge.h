// CUsbPanelBridge: puts a simulated module bus behind the operator panel's
// USB HID link (65-byte reports), as the panel passes frames between the PC
// and the bus. Tests give the USB link a loopback HID backend; the bridge
// plays the device at the test's end of it.
//
// Each frame from the PC comes as two output reports {0, 0xDD, length,
// frame...}; the bridge feeds it to every station and sends each reply as a
// 128-byte record {0xDD, length, reply...} in two 64-byte input reports. The
// bus's oscilloscope frames go as records with the marker 0xCC.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "drivesim/simbus.h"
#include "portlayer/loopbackhidbackend.h"

namespace drivesim {

class CUsbPanelBridge {
 public:
  // The panel's report sizes (64 data bytes each way).
  static constexpr HidReportSizes kPanelReports{64, 64, false};

  CUsbPanelBridge(CSimBus& bus, std::shared_ptr<CLoopbackHidBackend> backend);
  ~CUsbPanelBridge();  // stops
  CUsbPanelBridge(const CUsbPanelBridge&) = delete;
  CUsbPanelBridge& operator=(const CUsbPanelBridge&) = delete;

  // Adds the panel to the backend (vendor 0x0483, product 0x5710) and starts
  // serving it; the bus's stream goes to the panel's link from now on.
  void Start();
  void Stop();
  // Frames received from the PC so far.
  int Frames() const { return frames_.load(); }

 private:
  void Run();
  void OnFrame(const std::vector<BYTE>& frame);
  void SendRecord(BYTE marker, const std::vector<BYTE>& payload);

  CSimBus& bus_;
  std::shared_ptr<CLoopbackHidBackend> backend_;
  int device_ = -1;
  std::atomic<int> peer_{-1};
  std::atomic<bool> stop_{false};
  std::atomic<int> frames_{0};
  std::mutex sendMutex_;
  std::thread thread_;
};

}  // namespace drivesim
