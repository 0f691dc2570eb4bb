// Page variables: lookups, replacement, and loose and group variables apart.
#include "flowtestsupport.h"

using namespace flowtest;

namespace {

// Ids 1, 1 and 2 go into a page-level container and a group, so replacement and a missing id are
// checked on both kinds.
TEST(FlowVar, LookupsAddAndReplace) {
  CFunVar a, b, c;
  a.SetFunCodeVarID(1);
  b.SetFunCodeVarID(1);
  c.SetFunCodeVarID(2);
  CFlowVar vars;
  CFunGroupVar group;
  for (CFunVar* v : {&a, &b, &c}) {
    vars.AddFunVar(v);
    group.AddFunVar(v);
  }
  EXPECT_EQ(vars.GetFunVar(1), &b);  // the second of an id is kept
  EXPECT_EQ(group.GetFunVar(1), &b);
  EXPECT_EQ(vars.GetFunVar(3), nullptr);
  EXPECT_EQ(group.GetFunVar(3), nullptr);
  EXPECT_EQ(vars.GetFunGroupVar(7), nullptr);
  // Three adds leave two entries because b replaced a. A lookup that inserted a null for id 3
  // would make this 3.
  EXPECT_EQ(vars.GetFunVarMap()->size(), 2u);  // lookups add nothing
  // A non-null pointer goes in first, so the null read back shows a reset and not just the initial
  // state.
  a.SetFunCodePtr(&a);
  a.SetFunCodePtr(nullptr);
  EXPECT_EQ(a.GetFunCodePtr(), nullptr);
}

class FlowVarLoad : public PageFixture {};

TEST_F(FlowVarLoad, LooseAndGroupVariablesAreApartAndTheLastRecordWins) {
  tagFlowVarRec r;
  r.id = 5;
  r.funCodeAddr = "F1-00";
  r.dataType = 2;
  r.valuePlace = 3;
  r.autoRead = 7;
  q.vars[5] = r;
  tagFlowGroupRec g;
  g.id = 9;
  g.type = 1;
  // r is reused and keeps id 5, so the group holds the same id as the loose variable. Mixing the
  // two maps would show up as a wrong address.
  r.funCodeAddr = "F4-00";
  g.vars.push_back(r);
  r.funCodeAddr = "F4-01";
  g.vars.push_back(r);  // same id: the later one stays
  q.groups[9] = g;
  Load();
  CFunVar* loose = page.GetFunPageVar()->GetFunVar(5);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->GetFunCodeAddr(), "F1-00");
  EXPECT_EQ(loose->GetDataType(), 2u);
  EXPECT_EQ(loose->GetValuePlace(), 3u);
  // The record's 7 reads back as true: the number serves as a flag.
  EXPECT_TRUE(loose->GetAutoRead());
  CFunGroupVar* group = page.GetFunPageVar()->GetFunGroupVar(9);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetGroupVarTp(), 1u);
  ASSERT_EQ(group->GetFunVarMap()->size(), 1u);
  EXPECT_NE(group->GetFunVar(5), loose);
  EXPECT_EQ(group->GetFunVar(5)->GetFunCodeAddr(), "F4-01");
}

}  // namespace
