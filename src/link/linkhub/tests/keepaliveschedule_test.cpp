// The keep-alive schedule at injected times: a connected station falls due a
// period after it was last asked, the most overdue first; stations that
// connect together are spread over the period, and a late keep-alive keeps
// its station's beat; a station that does not answer, and a service
// without a watchdog, never fall due.
#include <gtest/gtest.h>

#include "linkhub/keepaliveschedule.h"

namespace {

using Clock = CKeepAliveSchedule::Clock;
using std::chrono::milliseconds;

const Clock::time_point kT0 = Clock::time_point() + std::chrono::hours(1);

TEST(KeepAliveSchedule, PeriodIsHalfTheWatchdogLessTheLead) {
  EXPECT_EQ(CKeepAliveSchedule::PeriodFor(1000, 200), milliseconds(300));
  EXPECT_EQ(CKeepAliveSchedule::PeriodFor(1200, 300), milliseconds(300));
  EXPECT_EQ(CKeepAliveSchedule::PeriodFor(200, 150), milliseconds(1)) << "a lead longer than half: at once";
  EXPECT_EQ(CKeepAliveSchedule::PeriodFor(0, 150), milliseconds(0)) << "no watchdog";
}

TEST(KeepAliveSchedule, StationsThatConnectTogetherAreSpreadOverThePeriod) {
  CKeepAliveSchedule s(milliseconds(300));
  s.SetStations(3);
  EXPECT_FALSE(s.KeptAlive(0)) << "never asked: the monitor's pass looks for it";
  EXPECT_EQ(s.NextDue(), Clock::time_point::max());
  // The pass finds the three one after another.
  for (std::size_t i = 0; i < 3; ++i) {
    s.Asked(i, kT0 + milliseconds(static_cast<int>(i)));
    s.SetConnected(i, true);
    EXPECT_TRUE(s.KeptAlive(i));
  }
  EXPECT_EQ(s.NextDue(), kT0 + milliseconds(100));
  EXPECT_FALSE(s.Due(kT0 + milliseconds(99)));
  EXPECT_EQ(s.Due(kT0 + milliseconds(100)), 0u);
  EXPECT_EQ(s.Due(kT0 + milliseconds(400)), 0u) << "the most overdue first";
  s.Asked(0, kT0 + milliseconds(100));
  EXPECT_EQ(s.NextDue(), kT0 + milliseconds(201));
  EXPECT_EQ(s.Due(kT0 + milliseconds(400)), 1u);
  s.Asked(1, kT0 + milliseconds(201));
  EXPECT_EQ(s.Due(kT0 + milliseconds(400)), 2u);
  EXPECT_EQ(s.NextDue(), kT0 + milliseconds(302));
}

TEST(KeepAliveSchedule, ALateKeepAliveKeepsTheBeatAndAnEarlyRequestStartsItAnew) {
  CKeepAliveSchedule s(milliseconds(300));
  s.SetStations(1);
  s.Asked(0, kT0);
  s.SetConnected(0, true);
  EXPECT_EQ(s.NextDue(), kT0 + milliseconds(300));
  s.Asked(0, kT0 + milliseconds(340));  // 40 ms late
  EXPECT_EQ(s.NextDue(), kT0 + milliseconds(600)) << "the beat kept";
  s.Asked(0, kT0 + milliseconds(500));  // a monitored read before the deadline
  EXPECT_EQ(s.NextDue(), kT0 + milliseconds(800));
  s.Asked(0, kT0 + milliseconds(1200));  // a whole period late: anew
  EXPECT_EQ(s.NextDue(), kT0 + milliseconds(1500));
  // A request that went unanswered: the heartbeat at once.
  EXPECT_FALSE(s.IsDue(0, kT0 + milliseconds(1250)));
  s.Expire(0, kT0 + milliseconds(1250));
  EXPECT_TRUE(s.IsDue(0, kT0 + milliseconds(1250)));
  EXPECT_FALSE(s.Due(kT0 + milliseconds(1250), 0)) << "skipped";
  // A station that stopped answering has no deadline until it answers again.
  s.SetConnected(0, false);
  EXPECT_FALSE(s.KeptAlive(0));
  EXPECT_FALSE(s.Due(kT0 + std::chrono::hours(1)));
  // A station beyond the list is not known.
  s.Asked(7, kT0);
  EXPECT_FALSE(s.KeptAlive(7));
}

TEST(KeepAliveSchedule, WithoutAWatchdogNothingFallsDue) {
  CKeepAliveSchedule s(CKeepAliveSchedule::PeriodFor(0, 150));
  s.SetStations(1);
  s.Asked(0, kT0);
  s.SetConnected(0, true);
  EXPECT_FALSE(s.KeptAlive(0));
  EXPECT_FALSE(s.Due(kT0 + std::chrono::hours(1)));
  EXPECT_EQ(s.NextDue(), Clock::time_point::max());
}

}  // namespace
