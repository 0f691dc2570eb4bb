#include <gtest/gtest.h>

#include <map>
#include <string>

#include "win/msgids.h"

namespace {

TEST(PrivateMessages, EveryMessageHasANumberOfItsOwn) {
  struct Entry {
    const char* name;
    UINT number;
  };
#define ZELK_LIST_PRIVATE_MESSAGE(name, number) {#name, number},
  const Entry entries[] = {ZELK_PRIVATE_MESSAGES(ZELK_LIST_PRIVATE_MESSAGE)};
#undef ZELK_LIST_PRIVATE_MESSAGE

  std::map<UINT, std::string> owner;
  for (const Entry& e : entries) {
    // Below WM_USER are the system's own messages.
    EXPECT_GE(e.number, WM_USER) << e.name;
    const auto [at, fresh] = owner.emplace(e.number, e.name);
    EXPECT_TRUE(fresh) << e.name << " and " << at->second << " share 0x" << std::hex << e.number;
  }
  // The skinned controls' notices keep their numbers: every page and dialog is written against them.
  EXPECT_EQ(WM_ZELK_NOTIFY, 0x401u);
  EXPECT_EQ(WM_ZELK_BUTTON_UP, 0x402u);
  EXPECT_EQ(WM_ZELK_COMBO_SELCHANGE, 0x412u);
  EXPECT_EQ(WM_EDITLIST_EDIT_DONE, 0x464u);
  EXPECT_EQ(WM_ZELK_SKINBTN_PRESSED, 0x467u);
}

}  // namespace
