// CKeepAliveSchedule: when each station of a data service must next be asked.
//
// A drive station that is asked nothing for its communication watchdog stops
// itself; the monitor thread asks every connected station within half of it.
// A connected station's keep-alive falls due `period` after the monitor last
// began a request to it (its heartbeat or one of its monitored codes), and a
// keep-alive that went out late keeps the station's beat: the next one falls
// due a period after the deadline it answered, not after the late request,
// so that the stations' keep-alives stay apart. When a station connects, its
// first keep-alive falls due a share of the period that grows with its
// number (the n-th of n stations after a whole period): the stations'
// keep-alives are spread over the period, so that each finds the line free
// of the others' when it falls due. A station that does not answer has no
// deadline (the monitor's pass looks for it). The stations are numbered
// 0 .. count - 1: a service's modules in list order, or the device itself.
//
//   CKeepAliveSchedule s(std::chrono::milliseconds(350));
//   s.SetStations(2);
//   s.Asked(0, now); s.SetConnected(0, true);
//   if (auto due = s.Due(later)) ...   // station *due must be asked now
//
// No threads and no clock of its own: the caller hands in the times (the
// monitor thread its steady clock, tests their own). Not thread-safe: one
// thread (the monitor) uses it.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

class CKeepAliveSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // A schedule whose keep-alives fall due `period` after a station was
  // asked; a period of zero or less: no station ever falls due.
  explicit CKeepAliveSchedule(std::chrono::milliseconds period);
  // The period of a service's stations: half the watchdog less the lead, at
  // least 1 ms; zero without a watchdog.
  static std::chrono::milliseconds PeriodFor(unsigned watchdogMs, unsigned leadMs);

  std::chrono::milliseconds Period() const { return period_; }
  // The number of stations; the first ones keep what is known of them.
  void SetStations(std::size_t count);
  std::size_t Stations() const { return stations_.size(); }
  // A request to `station` begins at `at`.
  void Asked(std::size_t station, Clock::time_point at);
  // The station answers (it falls due from now on) or not (no deadline).
  void SetConnected(std::size_t station, bool connected);
  // Whether the station has a deadline: it answers and was asked, and the
  // service knows a watchdog. A station without one is looked for by the
  // monitor's pass.
  bool KeptAlive(std::size_t station) const;
  // The connected station (other than `skip`) whose keep-alive fell due
  // longest before `now`; none when no station is due.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::optional<std::size_t> Due(Clock::time_point now, std::size_t skip = kNone) const;
  // Whether `station`'s keep-alive has fallen due at `now`.
  bool IsDue(std::size_t station, Clock::time_point now) const;
  // A request to the connected `station` went unanswered: its keep-alive
  // falls due at `now` (its heartbeat tells whether it still answers).
  void Expire(std::size_t station, Clock::time_point now);
  // The earliest deadline of the connected stations (other than `skip`);
  // time_point::max() when none has one.
  Clock::time_point NextDue(std::size_t skip = kNone) const;

 private:
  struct tagStation {
    bool connected = false;
    bool asked = false;  // asked at least once
    Clock::time_point askedAt;
    Clock::time_point due;  // the next keep-alive, once it has a deadline
  };
  bool HasDeadline(const tagStation& s) const { return s.connected && s.asked && period_.count() > 0; }

  std::chrono::milliseconds period_;
  std::vector<tagStation> stations_;
};
