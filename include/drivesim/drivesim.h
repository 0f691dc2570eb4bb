// CDriveSim: a simulated drive on a pseudo-terminal. Start() opens a pty and
// a thread that answers the requests written to its slave side (PtyPath())
// from the register model, through the responder's handlers and fault
// switches. The drive keeps the slave side open itself, raw, so a client may
// open and close it any number of times.
//
//   drivesim::CDriveSim sim;                 // built-in register model, station 1
//   sim.Start();
//   open sim.PtyPath() as the serial port ...
//   sim.Faults().Set(drivesim::SimFault::Silence, 1);   // the next request goes unanswered
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "drivesim/registermodel.h"
#include "drivesim/registermodelloader.h"
#include "drivesim/simresponder.h"

namespace drivesim {

// A request whose bytes stop coming for this long is dropped (a drive's
// inter-frame silence, generous for a pty).
constexpr int kRequestGapMs = 50;

class CDriveSim {
 public:
  // A drive with the built-in model and the Modbus handlers.
  CDriveSim();
  ~CDriveSim();  // stops the drive
  CDriveSim(const CDriveSim&) = delete;
  CDriveSim& operator=(const CDriveSim&) = delete;

  // Replaces the register model; false (model empty) on failure.
  bool LoadModel(IRegisterModelLoader& loader, QString* error = nullptr);
  CRegisterModel& Model() { return model_; }
  CSimResponder& Responder() { return responder_; }
  CFaultSwitch& Faults() { return responder_.Faults(); }

  // Opens the pty and starts answering; false and `error` when no pty could
  // be had. Starting a running drive does nothing.
  bool Start(QString* error = nullptr);
  // Stops answering and closes the pty (a late reply in progress is dropped).
  void Stop();
  bool IsRunning() const;
  // The slave side's path, e.g. "/dev/pts/5"; empty while stopped.
  QString PtyPath() const;

  // Waits until at least `n` requests were answered or dropped as faults
  // order; false on time-out.
  bool WaitForRequests(std::uint64_t n, int timeoutMs);
  // Waits until `done` holds, looking again after every block of bytes the
  // drive received and every Notify(); false on time-out.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
  // Wakes the waiters of WaitUntil (for state changed by other threads).
  void Notify();

  // Further stations on the same line (a bus): each responder sees every
  // byte and answers its own station. Not owned: add them before Start and
  // keep them alive while the drive runs.
  void AddStation(CSimResponder* responder);
  // Takes a station off the line, also while the drive runs: once this
  // returns the drive's thread never touches the responder again.
  void RemoveStation(CSimResponder* responder);
  // Whether the drive's own responder answers (on by default); a line that
  // carries only added stations turns it off before Start.
  void SetOwnStationEnabled(bool on) { ownStation_ = on; }
  // Bytes the drive sends of its own accord (oscilloscope streams): queued
  // and written whole, in order, between replies. A frame the line cannot
  // take when its turn comes (nobody reads) is lost whole; one the line took
  // in part goes out to its end as the line takes it, never cut short, while
  // the drive goes on taking requests. Thread-safe; dropped while the drive
  // is stopped.
  void Emit(std::vector<BYTE> bytes);

  // Paces the line as a serial line of that baud rate would (10 bits a byte;
  // 0, the default, is a pty's pace): a reply starts no earlier than the
  // request's own wire time after its first byte came, and its bytes come
  // out no faster than the line carries them.
  void SetLineBaud(unsigned baud) { lineBaud_ = baud; }
  unsigned LineBaud() const { return lineBaud_; }
  // Bytes the drive took from the line and put on it since it was made.
  std::uint64_t BytesReceived() const { return bytesIn_; }
  std::uint64_t BytesSent() const { return bytesOut_; }
  // Emitted frames lost whole because the line had no room for any of them.
  std::uint64_t FramesLost() const { return framesLost_; }

 private:
  void Run();
  bool SleepUnlessStopped(int ms);
  // Sleeps `ms`, sending the copies that fall due meanwhile (false: stopped).
  bool SleepSendingCopies(int ms);
  // Sends the copies that have fallen due; the time left until the next one
  // (-1: none waits).
  int SendDueCopies();
  // Writes a reply whole, waiting for the line (but not past a stop); the
  // rest of an emitted frame goes first.
  void WriteAll(const std::vector<BYTE>& bytes);
  // Writes as much of the rest of an emitted frame as the line takes; true
  // once none is left.
  bool WritePending();
  // Writes an emitted frame, or as much of it as the line takes (the rest
  // kept to go next): false when the line is full (a frame none of which
  // went is lost).
  bool WriteFrame(const std::vector<BYTE>& frame);
  // WriteAll at the line's pace, the line free from `lineFree` on (a chunk
  // never goes out before its last bit would have arrived, counted from
  // then, nor the first more than one chunk's time late). Returns when the
  // last byte's last bit arrived on that schedule.
  std::chrono::steady_clock::time_point WritePaced(const std::vector<BYTE>& bytes,
                                                   std::chrono::steady_clock::time_point lineFree);
  void WriteEmitted();
  std::vector<CSimResponder*> Responders();

  CRegisterModel model_;
  CSimResponder responder_;
  int master_ = -1;
  int slave_ = -1;
  int wake_ = -1;
  QString path_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool ownStation_ = true;
  std::atomic<unsigned> lineBaud_{0};
  std::atomic<std::uint64_t> bytesIn_{0};
  std::atomic<std::uint64_t> bytesOut_{0};
  std::atomic<std::uint64_t> framesLost_{0};
  std::vector<BYTE> pending_;  // the rest of an emitted frame the line took in part (the drive's thread only)
  // Copies the line sends by itself, oldest first, with when each falls due (the drive's thread only).
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::vector<BYTE>>> copies_;
  // Held by the drive's thread while it hands bytes to the responders.
  std::mutex stationsMutex_;
  std::vector<CSimResponder*> stations_;   // guarded by stationsMutex_
  std::deque<std::vector<BYTE>> emitted_;  // guarded by mutex_
};

}  // namespace drivesim
