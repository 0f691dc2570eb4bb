/*
 * Runs CTimerSet on a real event loop, which has to be kept turning by the waits for ticks to
 * arrive.
 */
#include <gtest/gtest.h>

#include <QTest>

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
  // Ten periods of the killed timer; were it still running, it would add ticks here.
  QTest::qWait(20);
  EXPECT_EQ(ticks.size(), n);
  for (UINT_PTR id : ticks) EXPECT_EQ(id, 7u);
}

TEST(Timers, SettingARunningIdRestartsIt) {
  QObject owner;
  int ticks = 0;
  win::CTimerSet timers(&owner, [&](UINT_PTR) { ++ticks; });
  // This period cannot end within the wait below, so a tick proves the second call took effect.
  timers.SetTimer(1, 60000);
  timers.SetTimer(1, 1);  // same id: one timer with the new period
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 2000));
  timers.Fire(3);
  EXPECT_GE(ticks, 2);
}

}  // namespace
