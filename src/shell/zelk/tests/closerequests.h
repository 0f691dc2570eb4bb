// What the simulated stations of a line were asked from the moment a way out
// (a tab's close, a project's close) was taken, judged on the stations' own
// request logs: every log starts again at the mark, so an entry's time is
// its time after the user's action and the entries of all stations order
// the line's requests.
#pragma once

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "drivesim/busstation.h"
#include "drivesim/requestlog.h"

namespace shelltest {

class CCloseRequests {
 public:
  explicit CCloseRequests(std::vector<drivesim::CBusStation*> stations) : stations_(std::move(stations)) {}

  // The way out is taken now.
  void Mark() {
    for (drivesim::CBusStation* s : stations_) s->Responder().RequestLog().Clear();
  }
  // Every station's requests since the mark, in the order the line carried them.
  std::vector<drivesim::tagLoggedRequest> Requests() const {
    std::vector<drivesim::tagLoggedRequest> all;
    for (drivesim::CBusStation* s : stations_) {
      const auto own = s->Responder().RequestLog().Entries();
      all.insert(all.end(), own.begin(), own.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.us < b.us; });
    return all;
  }
  // The place of the first write of `value` to `address` of `station` among
  // `requests`; -1 when there is none.
  static int FirstWrite(const std::vector<drivesim::tagLoggedRequest>& requests, int station, WORD address,
                        WORD value) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const drivesim::tagLoggedRequest& r = requests[i];
      if (r.station == station && (r.function == 0x06 || r.function == 0x10) && r.address == address &&
          !r.values.empty() && r.values.front() == value)
        return static_cast<int>(i);
    }
    return -1;
  }
  // The first `count` requests, one a line, for a failure's message.
  static std::string Listed(const std::vector<drivesim::tagLoggedRequest>& requests, std::size_t count = 12) {
    std::string out;
    for (std::size_t i = 0; i < requests.size() && i < count; ++i) {
      const drivesim::tagLoggedRequest& r = requests[i];
      out += QStringLiteral("%1 ms st %2 fn %3 0x%4\n")
                 .arg(static_cast<double>(r.us) / 1000.0, 0, 'f', 1)
                 .arg(r.station)
                 .arg(r.function)
                 .arg(r.address, 4, 16, QLatin1Char('0'))
                 .toStdString();
    }
    return out;
  }

 private:
  std::vector<drivesim::CBusStation*> stations_;
};

}  // namespace shelltest
