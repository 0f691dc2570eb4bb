// CCanBusBridge: puts a simulated module bus on a CAN adapter channel, as the
// modules' CAN interfaces carry the bus frames: every station of the bus is a
// node of the CAN bus (node number = station).
//
// A request arrives as the frames of one transfer from the PC's node (a
// single frame of up to 8 payload bytes, or first frame, data frames and end
// frame), addressed to a station (0: every station); the bridge rebuilds
// [station][payload], lets the station answer it, and sends the reply's
// payload (without station and CRC) back to the PC's node the same way. The
// bus's oscilloscope frames go to the PC's node as transfers too.
//
//   drivesim::CSimBus bus; ...
//   drivesim::CCanBusBridge bridge(bus);
//   controlcan::SetChannelInterface(type, 1, 0, "loopback-x");  // the drives' side
//   bridge.Start(type, 1, 0);
//
// Transfers are bounded: at most kMaxRequestBytes of payload; anything more
// is dropped.
#pragma once

#include <QString>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "drivesim/simbus.h"
#include "win/types.h"

namespace drivesim {

class CCanBusBridge {
 public:
  explicit CCanBusBridge(CSimBus& bus);
  ~CCanBusBridge();  // stops
  CCanBusBridge(const CCanBusBridge&) = delete;
  CCanBusBridge& operator=(const CCanBusBridge&) = delete;

  // Opens, initialises and starts the channel and the bridge's thread; the
  // bus's stream goes to the channel from now on. False when the channel
  // cannot be had.
  bool Start(DWORD devType, DWORD devIndex, DWORD canIndex, QString* error = nullptr);
  // Ends the thread, detaches the stream and closes the device.
  void Stop();
  // The PC's node that replies and the stream go to.
  void SetPcNode(BYTE node) { pcNode_.store(node); }
  // Requests answered or dropped so far.
  int Requests() const { return requests_.load(); }

 private:
  struct Transfer {
    std::vector<BYTE> bytes;  // destination, then the payload so far
    std::size_t announced = 0;
  };
  void Run();
  void OnFrame(DWORD id, const BYTE* data, int len);
  void Answer(const std::vector<BYTE>& request);
  void Send(BYTE source, const std::vector<BYTE>& rtuFrame);

  CSimBus& bus_;
  DWORD type_ = 0;
  DWORD device_ = 0;
  DWORD channel_ = 0;
  std::atomic<BYTE> pcNode_{127};
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::map<BYTE, Transfer> transfers_;  // by destination (bridge thread only)
  std::mutex sendMutex_;                // one transfer on the bus at a time
  std::thread thread_;
};

}  // namespace drivesim
