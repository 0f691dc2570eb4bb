// The bus sampling limits: channel costs, the minimum step and the smallest
// passing coefficient of each bus, the baud indexes, the cache-time words
// and destination lists, and where the closing configuration goes.
#include <gtest/gtest.h>

#include "scopebase/buslimits.h"

// Serial rates are in bit/s and CAN rates in kbit/s. A rate without its own entry, or an unknown
// bus kind such as 7, costs 100. That includes CAN at 125, although the baud check below accepts
// it.
TEST(BusLimits, ChannelCostPerBusAndRate) {
  struct Case {
    int rate, kind, cost;
  } cases[] = {{19200, BUS_SERIAL, 73}, {57600, BUS_SERIAL, 27}, {115200, BUS_SERIAL, 15}, {38400, BUS_SERIAL, 100},
               {50, BUS_CAN, 36},       {100, BUS_CAN, 30},      {250, BUS_CAN, 15},       {500, BUS_CAN, 10},
               {1000, BUS_CAN, 7},      {125, BUS_CAN, 100},     {115200, 7, 100}};
  for (const Case& c : cases) EXPECT_EQ(GetBusChannelCost(c.rate, c.kind), c.cost) << c.rate << "/" << c.kind;
}

// The step is ceil((cost x 2 x modules) / (60 div channels)). For serial 57600 with 3 modules and
// 5 channels that is 27 x 2 x 3 = 162 over 12, or 13.5, rounded up to 14. No modules, or a channel
// count outside 1..6, gives 0.
TEST(BusLimits, MinimumStepOfModulesAndChannels) {
  struct Case {
    int rate, kind, modules, channels, step;
  } cases[] = {
      {115200, BUS_SERIAL, 2, 6, 6},  // ceil(60 / 10)
      {19200, BUS_SERIAL, 1, 1, 3},   // ceil(146 / 60)
      {500, BUS_CAN, 3, 4, 4},        // ceil(60 / 15)
      {57600, BUS_SERIAL, 3, 5, 14},  // ceil(162 / 12)
      {115200, BUS_SERIAL, 0, 6, 0},  // nothing streams
      {115200, BUS_SERIAL, 2, 0, 0},  // no channel: refused by the check, never divided by
      {115200, BUS_SERIAL, 2, 7, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalcMinSampleStep(c.rate, c.kind, c.modules, c.channels), c.step)
        << c.rate << " " << c.modules << "x" << c.channels;
  }
}

// Validity and index are separate questions: serial 9600 is refused as a rate yet still gets index
// 3, the same as 115200. So an index alone does not show that a rate is allowed.
TEST(BusLimits, BaudValidityAndIndexes) {
  CComDevInfo serial;
  CCANDevInfo can;
  EXPECT_EQ(serial.GetBusKind(), BUS_SERIAL);
  EXPECT_EQ(can.GetBusKind(), BUS_CAN);
  for (int rate : {19200, 57600, 115200}) EXPECT_EQ(serial.IsBaudValid(rate), 1) << rate;
  for (int rate : {9600, 38400, 0}) EXPECT_EQ(serial.IsBaudValid(rate), 0) << rate;
  EXPECT_EQ(can.IsBaudValid(125), 1);
  const std::pair<int, int> serialIndexes[] = {{19200, 1}, {57600, 2}, {115200, 3}, {9600, 3}};
  for (auto [rate, index] : serialIndexes) EXPECT_EQ(serial.GetBaudIndex(rate), index) << rate;
  const std::pair<int, int> canIndexes[] = {{50, 1}, {100, 2}, {250, 4}, {500, 5}, {1000, 6}, {125, 3}};
  for (auto [rate, index] : canIndexes) EXPECT_EQ(can.GetBaudIndex(rate), index) << rate;
  EXPECT_EQ(can.GetChannelCost(125), 100);
  EXPECT_EQ(MakeBusInfo("Kelq")->GetBusKind(), BUS_CAN);
  EXPECT_EQ(MakeBusInfo("WN")->GetBusKind(), BUS_SERIAL);
  EXPECT_EQ(MakeBusInfo("VivuZazudu_DEZir")->GetBusKind(), BUS_SERIAL);
}

// One address is reused on purpose: nType alone decides which field counts. nBaudRate still holds
// 57600 when the CAN rate is read, and also when TCP answers with its fixed 115200.
TEST(BusLimits, LinkRates) {
  _Comm_Address_ a;
  a.nType = COMM_TYPE_SERIAL;
  a.nBaudRate = 57600;
  EXPECT_EQ(BusRateOf(a), 57600);
  a.nType = COMM_TYPE_CAN;
  a.canBaudrate.nRateKbps = 250;
  EXPECT_EQ(BusRateOf(a), 250);
  a.nType = COMM_TYPE_TCP;
  EXPECT_EQ(BusRateOf(a), 115200);
}

// A coefficient passes when twice its value reaches the minimum step, so the smallest passing one
// is half the step, rounded up: a step of 15 names 8, since 7 x 2 = 14 falls short.
TEST(BusLimits, ChecksBeforeAStart) {
  CComDevInfo serial;
  CCANDevInfo can;
  struct Case {
    const ISpecDevInfo* bus;
    int rate, coef, channels, modules;
    bool ok;
    int text, minCoef;
  } cases[] = {
      {&serial, 38400, 50, 6, 1, false, bustext::kBaudInvalid, 0},  // the rate first
      {&serial, 115200, 3, 6, 2, true, 0, 3},                       // 6 >= 6
      {&serial, 115200, 2, 6, 2, false, bustext::kCoefTooSmall, 3},
      {&serial, 115200, 1, 0, 2, false, bustext::kChannelCount, 0},
      {&serial, 115200, 1, 7, 2, false, bustext::kChannelCount, 0},
      {&serial, 115200, 1, 6, 0, true, 0, 0},                  // every module offline: minimum 0
      {&can, 125, 1, 1, 1, false, bustext::kCoefTooSmall, 2},  // ceil(200 / 60) = 4
      {&can, 500, 2, 4, 3, true, 0, 2},
      {&serial, 57600, 7, 5, 3, true, 0, 7},  // minimum ceil(162 / 12) = 14: 7 x 2 passes
      {&serial, 57600, 6, 5, 3, false, bustext::kCoefTooSmall, 7},
      {&serial, 19200, 1, 6, 1, false, bustext::kCoefTooSmall, 8},  // minimum 15 names 8
  };
  for (const Case& c : cases) {
    const BUS_CHECK r = CheckBusSampling(*c.bus, c.rate, c.coef, c.channels, c.modules);
    SCOPED_TRACE(testing::Message() << c.rate << " coef " << c.coef << " ch " << c.channels << " mod " << c.modules);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.text, c.text);
    // For a refused rate or channel count minCoef is not compared; it matters only for a pass or
    // for a coefficient that is too small.
    if (c.text == bustext::kCoefTooSmall || c.ok) EXPECT_EQ(r.minCoef, c.minCoef);
  }
}

// The cache time is (60 div first argument) x 2 x coefficient, and 0 when the first argument is 0,
// so nothing is divided by it.
TEST(BusLimits, CacheTimesAndDestinations) {
  EXPECT_EQ(BusCacheTime(3, 5), 200);  // (60 div 3) x 10
  EXPECT_EQ(BusCacheTime(6, 1), 20);
  EXPECT_EQ(BusCacheTime(4, 2), 60);  // 15 x 4
  EXPECT_EQ(BusCacheTime(0, 5), 0);
  OSC_CONFIG r;
  // Modules and counts are paired by position: module 0 with 3 gives 20 x 10 = 200, module 2 with
  // 6 gives 10 x 10 = 100. A -1 after the last module ends the list, so an empty list has it in
  // entry 0.
  FillBusDestinations(r, {0, 2}, {3, 6}, 5);
  EXPECT_EQ(r.nDestModule[0], 0);
  EXPECT_EQ(r.nDestModule[1], 2);
  EXPECT_EQ(r.nDestModule[2], -1);
  EXPECT_EQ(r.wBufferTime[0], 200);
  EXPECT_EQ(r.wBufferTime[1], 100);
  OSC_CONFIG none;
  FillBusDestinations(none, {}, {}, 1);
  EXPECT_EQ(none.nDestModule[0], -1);
  // A list longer than the table keeps its end marker inside it.
  std::vector<int> many(150, 1);
  OSC_CONFIG full;
  FillBusDestinations(full, many, many, 1);
  EXPECT_EQ(full.nDestModule[kOscConfigTableSize - 1], -1);
}
