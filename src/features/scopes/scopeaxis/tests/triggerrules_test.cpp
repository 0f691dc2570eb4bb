// The trigger rules: modes, refusals that write nothing, the block a
// confirmed choice fills, and remembered choices as values.
#include "scopeaxis/triggerrules.h"

#include <gtest/gtest.h>

namespace {

std::vector<TRIG_VAR> Objects() {
  return {
      {"None", 0, 0, 0, 0, 0.f},           {"Speed", 1, 1, -1000, 1000, 0.1f},  // a variable on channel 1
      {"Torque", 3, 1, -300, 300, 0.01f},                                       // a variable on channel 3
      {"DI1: Servo on", 16, 0, 0, 0, 0.f},                                      // a terminal
      {"DO2: Ready", 33, 0, 0, 0, 0.f},
  };
}

SERVO_OSC_TRIGGER Marked() {
  SERVO_OSC_TRIGGER b;
  b.byASource[0] = 0xEE;
  b.byASource[1] = 0xEE;
  b.wALevel = 0xEEEE;
  b.byBSource[0] = 0xEE;
  b.wBLevel = 0xEEEE;
  b.wCondition = 0xEEEE;
  b.wPosition = 0xEEEE;
  b.byFlags = 0x3F;
  return b;
}

bool Unchanged(const SERVO_OSC_TRIGGER& b) {
  const SERVO_OSC_TRIGGER m = Marked();
  return b.byASource[0] == m.byASource[0] && b.byASource[1] == m.byASource[1] && b.wALevel == m.wALevel &&
         b.byBSource[0] == m.byBSource[0] && b.wBLevel == m.wBLevel && b.wCondition == m.wCondition &&
         b.wPosition == m.wPosition;
}

TEST(TriggerRules, ModesFollowTheObject) {
  const auto list = Objects();
  EXPECT_EQ(trigrule::Mode(list, 0), trigrule::MODE_NONE);
  EXPECT_EQ(trigrule::Mode(list, 1), trigrule::MODE_LEVEL);
  EXPECT_EQ(trigrule::Mode(list, 3), trigrule::MODE_EDGE);
  EXPECT_EQ(trigrule::Mode(list, 9), trigrule::MODE_NONE);
}

TEST(TriggerRules, ARefusedChoiceWritesNothing) {
  const auto list = Objects();
  struct Case {
    int objectA;
    const char* levelA;
    int objectB;
    const char* levelB;
    const char* pre;
    int refusal;
  };
  const Case cases[] = {
      {1, "1001", 0, "0", "50", 509},   {1, "-1001", 0, "0", "50", 509},
      {1, "1000", 2, "301", "50", 510},  // A is fine and would be written first: it is not
      {1, "1000", 0, "0", "101", 511},  {3, "0", 0, "0", "-5", 511},
      {1, "1000", 2, "300", "100", 0},  {1, "abc", 0, "0", "0", 0},  // no digits: 0
  };
  for (const Case& c : cases) {
    TRIG_CHOICE choice;
    choice.objectA = c.objectA;
    choice.levelA = c.levelA;
    choice.objectB = c.objectB;
    choice.levelB = c.levelB;
    choice.preTrigger = c.pre;
    SERVO_OSC_TRIGGER block = Marked();
    QString suffix;
    EXPECT_EQ(trigrule::Apply(list, 1024, choice, block, &suffix), c.refusal) << c.levelA << " " << c.pre;
    if (c.refusal != 0) {
      EXPECT_TRUE(Unchanged(block)) << c.levelA << " " << c.pre;
    }
    if (c.refusal == 511) {
      EXPECT_EQ(suffix, ":0--100! ");
    }
  }
}

TEST(TriggerRules, AConfirmedChoiceFillsTheBlock) {
  const auto list = Objects();
  TRIG_CHOICE c;
  c.objectA = 2;
  c.conditionA = 3;
  c.levelA = "-100";
  c.objectB = 3;
  c.conditionB = 1;
  c.levelB = "77";  // an edge object takes no level
  c.combination = 2;
  c.preTrigger = "33";
  SERVO_OSC_TRIGGER b = Marked();
  ASSERT_EQ(trigrule::Apply(list, 1024, c, b), 0);
  EXPECT_EQ(b.byASource[0], 3);
  EXPECT_EQ(b.byASource[1], 3);
  EXPECT_EQ(b.wALevel, 65436);  // -100 in 16 bits
  EXPECT_EQ(b.byBSource[0], 16);
  EXPECT_EQ(b.byBSource[1], 1);
  EXPECT_EQ(b.wBLevel, 0);
  EXPECT_EQ(b.wCondition, 2);
  EXPECT_EQ(b.wPosition, 337);  // 33 % of 1024
  EXPECT_EQ(b.byFlags, 0x3F);   // the flags are the window's

  // No trigger A: both triggers zero, the position still follows the percentage.
  const std::pair<int, int> depths[] = {{1024, 512}, {4096, 2048}, {2048, 1024}};
  for (const auto& [depth, position] : depths) {
    TRIG_CHOICE none;
    none.objectB = 2;  // ignored without A
    none.levelB = "5";
    none.combination = 1;
    none.preTrigger = "50";
    SERVO_OSC_TRIGGER z = Marked();
    ASSERT_EQ(trigrule::Apply(list, depth, none, z), 0);
    EXPECT_EQ(z.byASource[0], 0);
    EXPECT_EQ(z.wALevel, 0);
    EXPECT_EQ(z.byBSource[0], 0);
    EXPECT_EQ(z.wBLevel, 0);
    EXPECT_EQ(z.wCondition, 0);
    EXPECT_EQ(z.wPosition, position);
  }
}

TEST(TriggerRules, RememberedChoicesFollowTheirObjectsIntoANewList) {
  auto list = Objects();
  TRIG_CHOICE c;
  c.objectA = 2;  // Torque
  c.conditionA = 4;
  c.levelA = "250";
  c.objectB = 4;  // DO2
  c.conditionB = 2;
  c.combination = 1;
  c.preTrigger = "20";
  const TRIG_MEMORY m = trigrule::Remember(list, c);

  // Next time channel 1 carries nothing: every object moves up one place.
  list.erase(list.begin() + 1);
  const TRIG_CHOICE r = trigrule::Restore(list, m);
  EXPECT_EQ(r.objectA, 1);
  EXPECT_EQ(list[static_cast<std::size_t>(r.objectA)].name, "Torque");
  EXPECT_EQ(r.conditionA, 4);
  EXPECT_EQ(r.levelA, "250");
  EXPECT_EQ(r.objectB, 3);
  EXPECT_EQ(r.conditionB, 2);
  EXPECT_EQ(r.combination, 1);
  EXPECT_EQ(r.preTrigger, "20");

  // An object that is gone is not replaced by whatever took its place.
  list.erase(list.begin() + 1);
  const TRIG_CHOICE gone = trigrule::Restore(list, m);
  EXPECT_EQ(gone.objectA, 0);
  EXPECT_EQ(gone.objectB, 0);
  EXPECT_EQ(gone.preTrigger, "20");

  // The remembered values start at zero.
  const TRIG_CHOICE fresh = trigrule::Restore(Objects(), TRIG_MEMORY());
  EXPECT_EQ(fresh.objectA, 0);
  EXPECT_EQ(fresh.levelA, "0");
  EXPECT_EQ(fresh.preTrigger, "0");
}

}  // namespace
