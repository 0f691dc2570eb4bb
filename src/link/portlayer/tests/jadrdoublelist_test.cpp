#include "portlayer/jadrdoublelist.h"

#include <gtest/gtest.h>

namespace {
struct Rec {
  int a;
  char text[8];
};
}  // namespace

TEST(JadrDoubleList, PreallocatesRecyclesAndGrows) {
  CJadrDoubleList<Rec, 4> list;
  EXPECT_EQ(list.FreeCount(), 4u);
  EXPECT_EQ(list.PopData(), nullptr);

  Rec* r[5];
  for (int i = 0; i < 5; ++i) {  // the fifth is allocated on demand
    r[i] = list.GetFree();
    ASSERT_NE(r[i], nullptr);
    EXPECT_EQ(r[i]->a, 0);
    r[i]->a = i + 1;
    list.PushData(r[i]);
  }
  EXPECT_EQ(list.FreeCount(), 0u);
  EXPECT_EQ(list.DataCount(), 5u);

  Rec* oldest = list.PopData();
  ASSERT_EQ(oldest, r[0]);
  EXPECT_EQ(oldest->a, 1);
  list.PutFree(oldest);
  Rec* again = list.GetFree();
  EXPECT_EQ(again, oldest);
  EXPECT_EQ(again->a, 0);  // zeroed when taken
  list.PutFree(again);

  list.Reset();  // every data record back to the free list
  EXPECT_EQ(list.DataCount(), 0u);
  EXPECT_EQ(list.FreeCount(), 5u);
}
