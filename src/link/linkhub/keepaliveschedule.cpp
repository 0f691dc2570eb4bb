/*
 * Keeps a deadline per station and finds the station whose keep-alive is most overdue. SetStations
 * has to size the table first, as calls for a station beyond it have no effect or return false.
 * Asked moves the deadline on with each request, SetConnected staggers the first ones, and Due and
 * NextDue read them.
 */
#include "linkhub/keepaliveschedule.h"

#include <algorithm>

CKeepAliveSchedule::CKeepAliveSchedule(std::chrono::milliseconds period) : period_(period) {}

// Half the watchdog time less the lead, at least 1 ms: 1000 and 100 give 400, 150 and 100 give 1.
// A watchdog of 0 gives 0.
std::chrono::milliseconds CKeepAliveSchedule::PeriodFor(unsigned watchdogMs, unsigned leadMs) {
  if (watchdogMs == 0) return std::chrono::milliseconds(0);
  const unsigned half = watchdogMs / 2;
  return std::chrono::milliseconds(half > leadMs ? half - leadMs : 1);
}

void CKeepAliveSchedule::SetStations(std::size_t count) { stations_.resize(count); }

void CKeepAliveSchedule::Asked(std::size_t station, Clock::time_point at) {
  if (station >= stations_.size()) return;
  tagStation& s = stations_[station];
  // Read before due is overwritten. With a period of 400, a deadline of 1000 answered at 1100
  // moves to 1400, but answered at 1400 to 1800.
  const bool late = HasDeadline(s) && at >= s.due;
  // A keep-alive that answered its deadline late keeps the station's beat,
  // unless it came a whole period late; any other request starts it anew.
  s.due = late && s.due + period_ > at ? s.due + period_ : at + period_;
  s.askedAt = at;
  s.asked = true;
}

void CKeepAliveSchedule::SetConnected(std::size_t station, bool connected) {
  if (station >= stations_.size()) return;
  tagStation& s = stations_[station];
  if (connected && !s.connected && s.asked) {
    // The first keep-alive of station i of n after (i + 1) / n of the period.
    const auto n = static_cast<long long>(stations_.size());
    // Of 4 stations with a period of 400 ms, station 0 is due 100 ms after its last request and
    // station 3 after 400.
    s.due = s.askedAt + period_ * static_cast<long long>(station + 1) / n;
  }
  s.connected = connected;
}

bool CKeepAliveSchedule::KeptAlive(std::size_t station) const {
  return station < stations_.size() && HasDeadline(stations_[station]);
}

std::optional<std::size_t> CKeepAliveSchedule::Due(Clock::time_point now, std::size_t skip) const {
  std::optional<std::size_t> due;
  for (std::size_t i = 0; i < stations_.size(); ++i) {
    if (i == skip || !IsDue(i, now)) continue;
    // On equal deadlines the lower index wins.
    if (!due || stations_[i].due < stations_[*due].due) due = i;
  }
  return due;
}

bool CKeepAliveSchedule::IsDue(std::size_t station, Clock::time_point now) const {
  return station < stations_.size() && HasDeadline(stations_[station]) && stations_[station].due <= now;
}

// Only ever brings a deadline forward, so one already past keeps its place in Due's order.
void CKeepAliveSchedule::Expire(std::size_t station, Clock::time_point now) {
  if (station < stations_.size() && HasDeadline(stations_[station]))
    stations_[station].due = std::min(stations_[station].due, now);
}

// Stays at max() when no other station has a deadline, so adding to the result could overflow.
CKeepAliveSchedule::Clock::time_point CKeepAliveSchedule::NextDue(std::size_t skip) const {
  Clock::time_point next = Clock::time_point::max();
  for (std::size_t i = 0; i < stations_.size(); ++i)
    if (i != skip && HasDeadline(stations_[i])) next = std::min(next, stations_[i].due);
  return next;
}
