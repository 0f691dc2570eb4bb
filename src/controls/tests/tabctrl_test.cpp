/*
 * Checks that tab records are first collected and then turned into tabs in the order they were
 * added, and that the control deletes its registered pages.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "qstringprint.h"
#include "zelkcontrols/zelktabctrl.h"

namespace {

TEST(ZelkTabCtrl, RecordsBecomeTabsInOrderAndOwnTheirPages) {
  auto* tabs = new CZelkTabCtrl(nullptr, 0x3400);
  QPointer<QWidget> p1 = new QWidget(tabs), p2 = new QWidget(tabs), p3 = new QWidget(tabs);
  tabs->AddTabInfo("One", "n1", p1);
  tabs->AddTabInfo("Two", "n2", p2);
  tabs->AddTabInfo("Two", "n3", p3);  // labels need not be unique
  tabs->AddTabs();
  ASSERT_EQ(tabs->count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs->GetTabImage(i), i);
  EXPECT_EQ(tabs->tabText(1), "Two");
  EXPECT_EQ(tabs->widget(2), p3.data());
  EXPECT_EQ(tabs->m_vecTabInfo[1]->m_strName, "n2");

  // This page has no parent when it is created, so its deletion below has to come from the record
  // made by AddTabInfo.
  QPointer<QWidget> never = new QWidget;  // registered, never added as a tab
  tabs->AddTabInfo("Later", "n4", never);
  delete tabs;
  EXPECT_TRUE(p1.isNull());
  EXPECT_TRUE(p2.isNull());
  EXPECT_TRUE(p3.isNull());
  EXPECT_TRUE(never.isNull());
}

}  // namespace
