// Pages of a connected integration device while the project closes: every
// page stops using the device's service and database before they go.
#include "formview.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/pagekinds.h"
#include "page_rz330.h"
#include "pagemanager.h"
#include "paramcatalog/funcodeinterface.h"
#include "workbenchfixture.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

// A page that asks its device's service on a fast timer of its own, as a
// hosted window watching the link would.
class WatchingPage : public CZelkFormView {
 public:
  static int& Alive() {
    static int alive = 0;
    return alive;
  }
  static int& Asked() {
    static int asked = 0;
    return asked;
  }
  void CreatePageCtrls() override {
    AttachSelectedDevice();
    ++Alive();
    watch_.SetTimer(1, 2);
  }
  void DestroyPageCtrls() override {
    watch_.KillTimer(1);
    --Alive();
  }

 private:
  void Watch() {
    if (DataSrv() && DataSrv()->GetConnectState()) ++Asked();
    if (FunCodes()) FunCodes()->GetFunCodeCount();
  }
  win::CTimerSet watch_{this, [this](UINT_PTR) { Watch(); }};
};

class PageCloseTest : public Workbench {
 protected:
  void SetUp() override {
    WatchingPage::Alive() = 0;
    WatchingPage::Asked() = 0;
    Workbench::SetUp();
    // After the workbench's own page classes are in (the first look-up makes them).
    CPageManager::Instance()->HasPageClass(PageKind::deviceInfo_statePage);
    RegisterPageKind(PageKind::deviceInfo_statePage, [] { return new WatchingPage; });
  }
  void TearDown() override {
    Workbench::TearDown();
    RegisterPageKind(PageKind::deviceInfo_statePage, [] { return new CPage_11; });  // the workbench's own again
  }
};

TEST_F(PageCloseTest, NoPageOutlivesTheServicesItsDeviceIsReachedThrough) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  CProjProc* proc = CProjProc::Instance();
  ASSERT_TRUE(proc->m_pDataSrv && proc->m_pDataSrv->GetConnectState());
  ASSERT_EQ(proc->m_DeviceType, Integration);
  ASSERT_EQ(proc->m_nModuleNum, 0) << "an integration device has no modules";
  FunctionList* info = nullptr;
  ASSERT_EQ(proc->GetDeviceFunctionsAtName("Device information", info), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(info), 1);
  const QPointer<CZelkFormView> watching = info->front()->pPage;
  FunctionList* scope = nullptr;
  ASSERT_EQ(proc->GetDeviceFunctionsAtName("Oscilloscope", scope), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(scope), 1);
  const QPointer<CZelkFormView> kept = scope->front()->pPage;
  kept->Frame()->close();  // kept alive: hidden, still open
  ASSERT_EQ(WatchingPage::Alive(), 1);
  ASSERT_TRUE(WaitFor([] { return WatchingPage::Asked() > 3; })) << "the page talks to its device";

  // Opening another project closes the views, the link and the service
  // first; the dialog is cancelled here, so the project comes back with its
  // home page.
  CMessageBoxService::Instance()->PushAnswer(IDOK);
  EXPECT_EQ(Command(kCmdOpenProject), 1);
  EXPECT_EQ(setup.projectKinds, std::vector<int>{2});
  EXPECT_EQ(WatchingPage::Alive(), 0);
  EXPECT_TRUE(!watching || watching->IsDestroyed());
  EXPECT_TRUE(!kept || kept->IsDestroyed()) << "kept-alive pages too";
  EXPECT_EQ(CPageManager::Instance()->CountOpenPages(), 1) << "the home page of the project shown again";
  const int asked = WatchingPage::Asked();
  // Whatever the event loop still holds for the pages finds nothing to use.
  WaitFor([] { return false; }, 50);
  EXPECT_EQ(WatchingPage::Asked(), asked);
}

TEST_F(PageCloseTest, ClosingTheWorkbenchWithPagesOpenEndsCleanly) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  FunctionList* info = nullptr;
  ASSERT_EQ(CProjProc::Instance()->GetDeviceFunctionsAtName("Device information", info), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(info), 1);
  ASSERT_EQ(WatchingPage::Alive(), 1);
  Frame()->close();
  EXPECT_EQ(WatchingPage::Alive(), 0);
  Stop();
  EXPECT_EQ(WatchingPage::Alive(), 0);
}

}  // namespace
