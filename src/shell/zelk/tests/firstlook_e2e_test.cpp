// What a new user meets on the sample ServoBench against its simulated
// drives, clicked through the window system: the link settings beside
// Connect ask before they close the open pages, and their search says
// "Please wait..." only once a search runs.
#include <QApplication>
#include <QTest>

#include "bars.h"
#include "commandtables.h"
#include "linksetup.h"
#include "portscout/autosearch.h"
#include "workbenchfixture.h"

namespace {

using shelltest::OpenEntry;
using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

// The tool-bar button of command `command`, wherever the frame shows it.
QWidget* ToolButtonOf(CMainFrame* frame, int command) {
  for (int i = 0; i < 10; ++i) {
    CTyvMFCToolBar* bar = frame->ToolBar(i);
    QAction* action = bar ? bar->ButtonOf(kCommandBase + command) : nullptr;
    if (action && bar->widgetForAction(action)) return bar->widgetForAction(action);
  }
  return nullptr;
}

void ClickCentre(QWidget* w) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible());
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  QApplication::processEvents();
}

class FirstLook : public Workbench {
 protected:
  void TearDown() override {
    SetLinkSetup(nullptr);
    CIAutoSearch::SetDialogHook(nullptr);
    Workbench::TearDown();
  }
};

// "Link settings" closes every open page: it asks first. "No" leaves the
// pages open and the servo's link as it was (the monitor goes on asking the
// servo); "Yes" closes them and opens the search, whose information line is
// empty until a search runs.
TEST_F(FirstLook, LinkSettingsAskBeforeTheyCloseThePages) {
  Frame()->show();
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_NE(OpenEntry(Frame(), "Parameters"), nullptr);
  const int pages = CPageProc::Instance()->PageCount();
  ASSERT_GE(pages, 1);
  ILinkSetup library;
  SetLinkSetup(&library);
  int searches = 0;
  QString info;
  CIAutoSearch::SetDialogHook([&](CAutoSearchDlg& dlg) {
    ++searches;
    info = dlg.InfoText();
  });
  QWidget* button = ToolButtonOf(Frame(), kCmdLineComm);
  ASSERT_NE(button, nullptr);

  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  ASSERT_NO_FATAL_FAILURE(ClickCentre(button));
  EXPECT_EQ(Boxes(), std::vector<int>({47703}));
  EXPECT_EQ(searches, 0);
  EXPECT_EQ(CPageProc::Instance()->PageCount(), pages);
  const auto before = servoLine.Responder().Requests();
  EXPECT_TRUE(WaitFor([&] { return servoLine.Responder().Requests() > before + 2; }))
      << "the monitor no longer asks the servo";

  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  ASSERT_NO_FATAL_FAILURE(ClickCentre(button));
  EXPECT_EQ(searches, 1);
  EXPECT_TRUE(info.isEmpty()) << info.toStdString();
}

}  // namespace
