/*
 * Races eight threads for the first Instance call and counts constructions and destructions to
 * show that one object is made, deleted once, and made anew on demand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win/singleton.h"

namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_destroyed{0};

class Counter : public CSingleton<Counter> {
 public:
  Counter() { ++g_made; }
  virtual ~Counter() { ++g_destroyed; }
  int value = 5;
};

TEST(Singleton, OneInstanceAcrossThreadsUntilDeleted) {
  std::vector<std::thread> threads;
  std::vector<Counter*> seen(8);
  // Each thread writes only its own slot, so seen needs no lock. The index is captured by value
  // because the loop goes on changing it.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = CSingleton<Counter>::Instance(); });
  for (auto& t : threads) t.join();
  for (Counter* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(g_made.load(), 1);
  EXPECT_EQ(Counter::Instance()->value, 5);

  Counter::DeleteSingleton();
  EXPECT_EQ(g_destroyed.load(), 1);
  EXPECT_FALSE(Counter::Exists());
  Counter::DeleteSingleton();  // nothing to delete
  EXPECT_EQ(g_destroyed.load(), 1);
  EXPECT_NE(Counter::Instance(), nullptr);  // made again on demand
  EXPECT_EQ(g_made.load(), 2);
  Counter::DeleteSingleton();
}

}  // namespace
