/*
 * Streams the osc frames of several simulated stations onto one output from a thread of its own.
 * AttachTo registers the stations' responders with a line and makes that line the output;
 * SetOutput starts the thread, which picks the stations that are due and hands them to SendOne.
 * The station list, the output and the stop flag each have their own mutex. Add stations before
 * AttachTo, since it registers only those present at the time.
 */
#include "drivesim/simbus.h"

#include <chrono>
#include <map>

#include "drivesim/drivesim.h"

namespace drivesim {
namespace {
constexpr BYTE kNotReadyCode = 0x01;
constexpr BYTE kStrayByte = 0x5A;  // neither a station of the tests nor a frame tag
}  // namespace

CSimBus::CSimBus() : panel_(std::make_unique<CBusStation>(kPanelStation)) {}

// The thread is joined first because it uses the stations and the output. The responders are then
// taken off the line, so an attached line must outlive this object.
CSimBus::~CSimBus() {
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    stop_ = true;
  }
  stopCv_.notify_all();
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(outputMutex_);
    output_ = nullptr;
  }
  if (line_) {
    for (CBusStation* s : Stations()) line_->RemoveStation(&s->Responder());
  }
}

// Asking for a number already present returns the existing station. The stations are held by
// pointer, so references handed out earlier stay valid when the vector grows.
CBusStation& CSimBus::AddStation(BYTE station) {
  std::lock_guard<std::mutex> lock(stationsMutex_);
  for (const auto& s : stations_) {
    if (s->Station() == station) return *s;
  }
  stations_.push_back(std::make_unique<CBusStation>(station));
  return *stations_.back();
}

CBusStation* CSimBus::Station(BYTE station) {
  std::lock_guard<std::mutex> lock(stationsMutex_);
  for (const auto& s : stations_) {
    if (s->Station() == station) return s.get();
  }
  return station == kPanelStation ? panel_.get() : nullptr;
}

std::vector<CBusStation*> CSimBus::Stations() {
  std::lock_guard<std::mutex> lock(stationsMutex_);
  std::vector<CBusStation*> all;
  for (const auto& s : stations_) all.push_back(s.get());
  all.push_back(panel_.get());
  return all;
}

void CSimBus::AttachTo(CDriveSim& line) {
  line_ = &line;
  line.SetOwnStationEnabled(false);
  for (CBusStation* s : Stations()) line.AddStation(&s->Responder());
  SetOutput([&line](std::vector<BYTE> bytes) { line.Emit(std::move(bytes)); });
}

void CSimBus::SetOutput(Output output) {
  {
    std::lock_guard<std::mutex> lock(outputMutex_);
    output_ = std::move(output);
  }
  std::lock_guard<std::mutex> lock(stopMutex_);
  if (!thread_.joinable() && !stop_) thread_ = std::thread(&CSimBus::StreamThread, this);
}

// The output runs under outputMutex_, so it must not call Send or SetOutput itself.
void CSimBus::Send(std::vector<BYTE> bytes) {
  std::lock_guard<std::mutex> lock(outputMutex_);
  if (output_) output_(std::move(bytes));
}

bool CSimBus::PanelRelays(BYTE station) {
  for (int i = 0; i < kOscTableEntries; ++i) {
    qint64 destination = 0;
    // Entries are two registers apart, and the first zero or unreadable one ends the table: with
    // destinations 3, 5, 0, 7, station 5 is relayed and 7 is not.
    if (!panel_->Model().GetValue(static_cast<WORD>(kOscDestinationRegister + 2 * i), destination) || destination == 0)
      return false;
    if (destination == station) return true;
  }
  return false;
}

void CSimBus::SendOne(CBusStation& station) {
  const bool corrupt = corrupt_.load() > 0;
  std::vector<BYTE> frame = station.NextOscFrame(corrupt);
  if (frame.empty()) return;
  // The count goes down only once a frame exists, so a station with nothing to send uses up no
  // corruption.
  if (corrupt) --corrupt_;
  if (stray_.load() > 0) {
    Send(std::vector<BYTE>(static_cast<std::size_t>(stray_.exchange(0)), kStrayByte));
  }
  if (notReady_.load() > 0) {
    --notReady_;
    std::vector<BYTE> notReady = {station.Station(), kOscNotReadyTag, kNotReadyCode};
    AppendModbusCrc(notReady);
    Send(std::move(notReady));
  }
  if (announce_.load() && !PanelRelays(station.Station())) {
    std::vector<BYTE> announce(frame.begin(), frame.begin() + kOscFrameHeader);
    AppendModbusCrc(announce);
    Send(std::move(announce));
  }
  Send(std::move(frame));
  ++framesSent_;
}

int CSimBus::FramePeriodMsOf(BYTE station) {
  CBusStation* s = Station(station);
  if (!s) return 0;
  const int ownMs = ownPace_.load() ? s->OscFramePeriodMs() : 0;
  // An own period of 8 ms and a StreamEvery of 2 give 16 ms; an own period of 0 falls back to the
  // common one.
  return (ownMs > 0 ? ownMs : periodMs_.load()) * s->StreamEvery();
}

void CSimBus::StreamThread() {
  using Clock = std::chrono::steady_clock;
  constexpr int kPaceTickMs = 1;
  std::map<CBusStation*, Clock::time_point> due;  // own pace: when each station's next frame is due
  for (long long tick = 0;; ++tick) {
    const bool own = ownPace_.load();
    {
      std::unique_lock<std::mutex> lock(stopMutex_);
      const int waitMs = own ? kPaceTickMs : periodMs_.load();
      // The time-out is what paces the loop; setting stop_ ends the wait early, so the destructor
      // does not sit out a period.
      if (stopCv_.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return stop_; })) return;
    }
    if (!own) due.clear();
    const Clock::time_point now = Clock::now();
    for (CBusStation* s : Stations()) {
      if (!own) {
        // With a StreamEvery of 3 the station sends on ticks 0, 3 and 6; the value must not be
        // zero.
        if (s->StreamSilent() || tick % s->StreamEvery() != 0) continue;
        SendOne(*s);
        continue;
      }
      if (!s->OscRunning()) {
        due.erase(s);
        continue;
      }
      const int ownMs = s->OscFramePeriodMs();
      const auto period = std::chrono::milliseconds((ownMs > 0 ? ownMs : periodMs_.load()) * s->StreamEvery());
      const auto at = due.find(s);
      if (at == due.end()) {
        due[s] = now + period;  // the first frame once its samples are taken
        continue;
      }
      if (now < at->second) continue;
      // With a period of 10, a frame due at 100 and now at 104, the next is due at 110 and the
      // rhythm holds. With now at 125, 110 has already passed, so the next is due at 135.
      at->second += period;
      if (at->second < now) at->second = now + period;  // never a burst to catch up
      if (!s->StreamSilent()) SendOne(*s);
    }
  }
}

}  // namespace drivesim
