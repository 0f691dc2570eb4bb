/*
 * Feeds limit texts to the reader with LoadFromText and takes the records back with GetLimitList,
 * where 1 means success and 0 refusal. Each load replaces the state left by the one before, and a
 * failed load leaves nothing to fetch. One queryer is reused in the first test to show the
 * replacement; the second makes a new one for each faulty text.
 */
#include <gtest/gtest.h>

#include "funclimitqueryerxml.h"

using defstore::CFuncLimitQueryerXml;

namespace {

TEST(FuncLimitQueryer, ReadsRecordsInOrderWithDefaults) {
  CFuncLimitQueryerXml q;
  // Three blank records go in first, so a list that was appended to instead of replaced would end
  // with 6 records.
  std::vector<tagFuncLimitInfo> list(3);
  EXPECT_EQ(q.GetLimitList(&list), 0);  // nothing loaded
  ASSERT_EQ(
      q.LoadFromText(
          "<FuncLimit version=\"1\">\n"
          "  <!-- the parameter page -->\n"
          "  <Limit keyLow=\"3\" keyHigh=\"0\" param1=\"1\" param2=\"-2\" param3=\"0x10\" state1=\"2\" state2=\"1\"/>\n"
          "  <Limit keyLow=\"0x7FFFFFFF\" keyHigh=\" 7 \"/>\n"
          "  <Limit keyLow=\"3\" keyHigh=\"0\" state1=\"9\" note=\"ignored\"/>\n"
          "</FuncLimit>"),
      1);
  ASSERT_EQ(q.GetLimitList(&list), 1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].keyLow, 3);
  EXPECT_EQ(list[0].param1, 1);
  EXPECT_EQ(list[0].param2, -2);
  EXPECT_EQ(list[0].param3, 16);
  EXPECT_EQ(list[0].stateValue1, 2);
  EXPECT_EQ(list[0].stateValue2, 1);
  EXPECT_EQ(list[1].keyLow, 0x7FFFFFFF);
  EXPECT_EQ(list[1].keyHigh, 7);
  EXPECT_EQ(list[1].stateValue1, 0);
  EXPECT_EQ(list[2].stateValue1, 9);  // a second record with the same keys is kept; the first one rules

  ASSERT_EQ(q.LoadFromText("<FuncLimit/>"), 1);
  ASSERT_EQ(q.GetLimitList(&list), 1);
  EXPECT_TRUE(list.empty());
}

TEST(FuncLimitQueryer, FaultyTextsAreRefusedWhole) {
  // 4294967296 is 2^32 and fits no 32-bit key. The last text has a valid record before the unknown
  // element, so one fault discards the good records as well.
  const char* bad[] = {
      "",
      "<FuncLimit>",                                           // not well-formed
      "<Rights><Limit keyLow=\"1\" keyHigh=\"0\"/></Rights>",  // another root
      "<FuncLimit><Limit keyLow=\"1\"/></FuncLimit>",          // a key missing
      "<FuncLimit><Limit keyLow=\"x\" keyHigh=\"0\"/></FuncLimit>",
      "<FuncLimit><Limit keyLow=\"4294967296\" keyHigh=\"0\"/></FuncLimit>",
      "<FuncLimit><Limit keyLow=\"--1\" keyHigh=\"0\"/></FuncLimit>",
      "<FuncLimit><Limit keyLow=\"1\" keyHigh=\"0\"/><Other/></FuncLimit>",
  };
  for (const char* text : bad) {
    CFuncLimitQueryerXml q;
    ASSERT_EQ(q.LoadFromText("<FuncLimit><Limit keyLow=\"1\" keyHigh=\"0\"/></FuncLimit>"), 1);
    EXPECT_EQ(q.LoadFromText(text), 0) << text;
    std::vector<tagFuncLimitInfo> list;
    EXPECT_EQ(q.GetLimitList(&list), 0) << text;  // the earlier text is gone too
  }
}

}  // namespace
