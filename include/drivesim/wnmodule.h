// CWnModule: a WN-M module of a WN system on a bus station: the registers of
// its definitions plus the command registers 0x1000, 0x2000 (1 run, 5 stop)
// and 0x3000 (state), and a stated model of what it drives.
//
//   drivesim::CBusStation& hoist = bus.AddStation(1);
//   hoist.LoadModel(WN-M definitions);
//   drivesim::CWnModule motor(hoist);          // before the line runs
//
// The model, advanced every tick (default 10 ms) from the station's time:
// - The motor. A run command (0x2000 := 1) aims the output frequency U0-00
//   at the preset F0-08; it moves in a straight line at F0-08 / F0-17 (up)
//   and F0-08 / F0-18 (down) hertz a second (F0-17/F0-18 in tenths of a
//   second, the frequencies in hundredths of a hertz). A stop (0x2000 := 5)
//   brings it to 0 along the deceleration ramp. The encoder feedback U0-22
//   equals U0-00; the output current U0-04 (hundredths of an ampere) is the
//   no-load current F1-12 (tenths) while running, plus 1 % of it per hertz.
//   0x3000 reads 1 while running, 0 stopped.
// - The identification mode (SetIdentification): a run command holds 0x3000
//   at 5 for the identification time, then sets 3 (success) and writes the
//   identified F1-08 .. F1-12, and the module stops by itself.
// - The rectifier: "AF-15" := 2 starts the circuit check (0x3000 := 7) and
//   := 0 ends it (0x3000 := 0); U0-00, U0-01 and U0-24 are set by the test
//   (SetRectifier) and are not moved by the motor model.
// - The communication time-out (SetCommTimeoutMs): a running module that
//   hears no request for that long stops at once and logs "comm timeout".
// Every accepted write to 0x2000 and "AF-15" is logged with its time
// (Events), as are the module's own stops.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "drivesim/busstation.h"

namespace drivesim {

inline constexpr const char* kWnModuleDefinition =
    "device/VivuZazudu_DEZir/Module/WNModule/WN-M/FuncCodeInf 1.0/FunCodeInf.xml";
inline constexpr const char* kWnModuleFamily = "VivuZazudu_DEZir";

constexpr WORD kWnStatusRegister = 0x1000;
constexpr WORD kWnCommandRegister = 0x2000;
constexpr WORD kWnStateRegister = 0x3000;
constexpr WORD kWnRun = 1;
constexpr WORD kWnStop = 5;
constexpr WORD kWnStateTuning = 5;
constexpr WORD kWnStateTuned = 3;
constexpr WORD kWnStateChecking = 7;

// The identified motor (F1-08 .. F1-12 raw values).
constexpr WORD kWnIdentified[5] = {135, 102, 298, 4150, 118};

class CWnModule {
 public:
  explicit CWnModule(CBusStation& station, int tickMs = 10);
  ~CWnModule();
  CWnModule(const CWnModule&) = delete;
  CWnModule& operator=(const CWnModule&) = delete;

  void SetIdentification(bool on, int identifyMs = 300);
  void SetCommTimeoutMs(int ms);  // 0: none
  // The rectifier's measured values (raw).
  void SetRectifier(WORD u000, WORD u001, WORD u024);
  bool Running() const;
  QStringList Events() const;  // "<ms> <text>"
  // Advances the model once (the ticker does this every tick).
  void Tick();

 private:
  void OnWrite(WORD first, const std::vector<WORD>& values);
  qint64 Value(WORD address) const;
  void Set(WORD address, qint64 value);
  void Event(const QString& text);
  double Seconds() const;

  CBusStation& station_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread ticker_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  double last_ = 0.0;
  double frequency_ = 0.0;  // Hz
  bool running_ = false;
  bool identifying_ = false;
  double identifyEnd_ = 0.0;
  bool identification_ = false;
  int identifyMs_ = 300;
  int commTimeoutMs_ = 0;
  std::uint64_t lastRequests_ = 0;
  double lastHeard_ = 0.0;
  bool rectifier_ = false;
  QStringList events_;
};

}  // namespace drivesim
