// Page windows: activation notices, pages kept alive, the page limit.
#include <QContextMenuEvent>
#include <QTabBar>

#include "devicetree.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "monitorpane.h"
#include "shellfixture.h"
#include "shellpage.h"
#include "zelkcontrols/shellmsgs.h"

namespace {

using shelltest::ShellTest;
using shelltest::WaitFor;

// The group of a named entry of the selected device.
FunctionList* Group(const QString& name) {
  // The look-up hands its result back through the second argument. Starting from null gives the
  // helper a defined value to return when nothing is assigned.
  FunctionList* group = nullptr;
  CProjProc::Instance()->GetDeviceFunctionsAtName(name, group);
  return group;
}

TEST_F(ShellTest, SwitchingPagesTellsEachViewOnce) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  CPageArea* area = Frame()->PageArea();
  ASSERT_EQ(area->Frames().size(), 1u);
  CZelkView* home = area->Frames()[0]->View();
  QApplication::processEvents();
  // The counters add up over a view's life and are not reset here, so the home view goes from 1 to
  // 2 when it comes back to the front.
  EXPECT_EQ(home->Activations(), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(Group("Parameters")), 1);
  QApplication::processEvents();
  ASSERT_EQ(area->Frames().size(), 2u);
  CZelkView* params = area->Frames()[1]->View();
  EXPECT_EQ(home->Deactivations(), 1);
  EXPECT_EQ(params->Activations(), 1);
  // Changing the tab bar's index from code brings the home page forward. Tab 0 belongs to
  // Frames()[0], as tab 1 does to the page opened second.
  area->TabBar()->setCurrentIndex(0);
  QApplication::processEvents();
  EXPECT_EQ(params->Deactivations(), 1);
  EXPECT_EQ(home->Activations(), 2);
}

TEST_F(ShellTest, AKeptAlivePageHidesWithItsTabAndComesBack) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(Group("Parameters")), 1);
  CPageArea* area = Frame()->PageArea();
  CChildFrame* page = area->Frames()[1];
  // Must be set before close(), which then only hides the frame, so the pointer stays good for the
  // checks that follow.
  page->m_nKeepAlive = 1;
  page->close();
  EXPECT_EQ(page->m_nHidden, 1);
  EXPECT_FALSE(area->TabBar()->isTabVisible(1));
  EXPECT_EQ(area->ActiveFrame(), area->Frames()[0]) << "the other page is shown";
  // Opening the entry again shows the same page.
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(Group("Parameters")), 1);
  // Comparing addresses proves that the old window was shown again and no new one built in its
  // place.
  EXPECT_EQ(area->Frames()[1], page);
  EXPECT_TRUE(area->TabBar()->isTabVisible(1));
  EXPECT_EQ(area->ActiveFrame(), page);
  // Without keep-alive the page goes for good.
  page->m_nKeepAlive = 0;
  // From here on the pointer is not used again. The checks ask the page area and the page list,
  // which both have to drop the page.
  page->close();
  EXPECT_EQ(area->Frames().size(), 1u);
  EXPECT_EQ(CPageProc::Instance()->PageCount(), 1);
}

TEST_F(ShellTest, PageCommandsStepCloseAndLookForTheHelpFile) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(Group("Parameters")), 1);
  CPageArea* area = Frame()->PageArea();
  CChildFrame* params = area->Frames()[1];
  // SendMessage returns only after the command has been handled, so each result can be checked
  // without running the event loop.
  SendMessage(params, WM_COMMAND, CChildFrame::kCmdPrevious, 0);
  EXPECT_EQ(area->ActiveFrame(), area->Frames()[0]);
  SendMessage(params, WM_COMMAND, CChildFrame::kCmdPrevious, 0);
  EXPECT_EQ(area->ActiveFrame(), area->Frames()[0]) << "the first page has no predecessor";
  SendMessage(params, WM_COMMAND, CChildFrame::kCmdNext, 0);
  EXPECT_EQ(area->ActiveFrame(), params);
  SendMessage(params, WM_COMMAND, CChildFrame::kCmdHelp, 0);
  // The whole list is compared, so this also proves that the three steps before it raised no
  // message box.
  EXPECT_EQ(Boxes(), std::vector<int>{185});
  SendMessage(params, WM_COMMAND, CChildFrame::kCmdClose, 0);
  EXPECT_EQ(area->Frames().size(), 1u);
}

TEST_F(ShellTest, NoWindowOfTheWorkbenchOpensAContextMenu) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  for (QWidget* w : {static_cast<QWidget*>(Frame()->DeviceTree()), static_cast<QWidget*>(Frame()->PageArea()),
                     static_cast<QWidget*>(Frame()->MonitorPane())}) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    // A Qt event starts out accepted. Without this call the check below would hold even if no
    // widget had handled the event.
    e.ignore();
    QApplication::sendEvent(w, &e);
    EXPECT_TRUE(e.isAccepted()) << "taken by the frame";
    // Acceptance alone does not rule out a menu, since a widget that opens one accepts the event
    // too.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

TEST_F(ShellTest, TheHomePageShowsTheDeviceAndItsFunctions) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  // The cast gives null for a view of another class, and the assertion then stops the test before
  // the pointer is used.
  auto* home = dynamic_cast<CShellPage*>(Frame()->PageArea()->Frames()[0]->View());
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->Device(), "QS7_1");
  EXPECT_EQ(home->StateText(), LanText(2204));
  EXPECT_FALSE(home->findChildren<QWidget*>("tile").isEmpty());
}

}  // namespace
