#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "winui/timers.h"

namespace {

TEST(Timers, TicksByIdUntilKilled) {
  QObject owner;
  std::vector<UINT_PTR> ticks;
  win::CTimerSet timers(&owner, [&](UINT_PTR id) { ticks.push_back(id); });
  EXPECT_EQ(timers.SetTimer(0, 5), 0u);  // id 0 is refused
  EXPECT_EQ(timers.SetTimer(7, 2), 7u);
  EXPECT_TRUE(timers.IsRunning(7));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 3; }, 2000));
  EXPECT_TRUE(timers.KillTimer(7));
  EXPECT_FALSE(timers.KillTimer(7));
  EXPECT_FALSE(timers.KillTimer(99));
  const std::size_t n = ticks.size();
  // Another timer of the same period ticks three times: the killed one
  // would have ticked meanwhile.
  EXPECT_EQ(timers.SetTimer(8, 2), 8u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::count(ticks.begin(), ticks.end(), 8u) >= 3; }, 2000));
  EXPECT_TRUE(timers.KillTimer(8));
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 7u), static_cast<std::ptrdiff_t>(n));
}

TEST(Timers, SettingARunningIdRestartsIt) {
  QObject owner;
  int ticks = 0;
  win::CTimerSet timers(&owner, [&](UINT_PTR) { ++ticks; });
  timers.SetTimer(1, 60000);
  timers.SetTimer(1, 1);  // same id: one timer with the new period
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 2000));
  timers.Fire(3);
  EXPECT_GE(ticks, 2);
}

}  // namespace
