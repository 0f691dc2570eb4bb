// CSimBus: a simulated module bus: several stations and the operator panel
// on one line, and the stream of the modules' oscilloscope frames.
//
//   drivesim::CDriveSim line;                 // the pty
//   drivesim::CSimBus bus;
//   bus.AddStation(3).LoadSampleModel();      // BM-IO16 registers at station 3
//   bus.AddStation(4).LoadSampleModel();
//   bus.AttachTo(line);                       // before line.Start()
//   line.Start();
//
// While a station's oscilloscope runs (start broadcast, at least one channel
// address written) the bus sends one data frame of that station per frame
// period, each announced by a 6-byte frame {station, 0x67, frame number,
// CRC} unless announcing is off or the operator panel relays the station's
// frames: a master that keeps its monitor running while it samples writes
// the destination table to the panel (station 0xF7), which then hands the
// listed stations' frames on as they are, unannounced. Faults of the stream: corrupt frames (bad
// CRC), "not ready" frames {station, 0xE7, 1, CRC} in place of the
// announcement, and stray bytes between frames.
//
// The bus must be destroyed, or detached (SetOutput({})), before its line.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "drivesim/busstation.h"

namespace drivesim {

class CDriveSim;

// A frame period that keeps a 115200-baud line well below full.
constexpr int kDefaultOscFramePeriodMs = 20;

class CSimBus {
 public:
  using Output = std::function<void(std::vector<BYTE>)>;

  CSimBus();
  // Ends the stream and takes the stations off the line it was attached to,
  // so that a line still running never serves a station that is gone.
  ~CSimBus();
  CSimBus(const CSimBus&) = delete;
  CSimBus& operator=(const CSimBus&) = delete;

  // Adds a module station (no parameter registers until LoadModel); the
  // same station twice returns the first. Add stations before the line runs.
  CBusStation& AddStation(BYTE station);
  CBusStation* Station(BYTE station);
  std::vector<CBusStation*> Stations();  // modules and panel
  CBusStation& Panel() { return *panel_; }

  // Puts every station on the pty line (which then answers no station of
  // its own) and sends the stream there. Before line.Start().
  void AttachTo(CDriveSim& line);
  // Where the stream goes (another kind of line); an empty output stops
  // sending, and no frame is handed to the old one after this returns.
  void SetOutput(Output output);

  void SetFramePeriodMs(int ms) { periodMs_.store(std::max(1, ms)); }
  // On: each station sends a frame when its samples have been taken
  // (CBusStation::OscFramePeriodMs, times its StreamEvery; the frame period
  // for a station not yet configured), so its samples keep the drive's time.
  // Off (the default): every station each frame period.
  void SetOwnPace(bool on) { ownPace_.store(on); }
  // The period at which a station's frames go out now (ms); 0 for no such station.
  int FramePeriodMsOf(BYTE station);
  void SetAnnounceFrames(bool on) { announce_.store(on); }
  void CorruptNextFrames(int n) { corrupt_.store(n); }
  void NotReadyNext(int n) { notReady_.store(n); }
  void StrayBytesNext(int n) { stray_.store(n); }
  // Data frames sent on the line so far.
  int FramesSent() const { return framesSent_.load(); }

 private:
  void StreamThread();
  void SendOne(CBusStation& station);
  // Whether the panel's destination table lists the station.
  bool PanelRelays(BYTE station);
  void Send(std::vector<BYTE> bytes);

  mutable std::mutex stationsMutex_;
  std::vector<std::unique_ptr<CBusStation>> stations_;
  std::unique_ptr<CBusStation> panel_;
  std::mutex outputMutex_;
  Output output_;
  CDriveSim* line_ = nullptr;  // the line AttachTo put the stations on
  std::atomic<int> periodMs_{kDefaultOscFramePeriodMs};
  std::atomic<bool> ownPace_{false};
  std::atomic<bool> announce_{true};
  std::atomic<int> corrupt_{0};
  std::atomic<int> notReady_{0};
  std::atomic<int> stray_{0};
  std::atomic<int> framesSent_{0};

  std::mutex stopMutex_;
  std::condition_variable stopCv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace drivesim
