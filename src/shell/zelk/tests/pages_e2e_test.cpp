// A generated page of the servo against the simulated drive: the page hands
// its form the drive's service, the form shows what the drive holds, an
// edited value reaches the drive's register, and the page's poll runs only
// while the drive is online.
#include "formview.h"
#include "pagemanager.h"
#include "valueform.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"

namespace {

using shelltest::ValueForm;
using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

constexpr WORD kRegister = 0x020A;  // H02-10

class GeneratedPageTest : public Workbench {
 protected:
  void SetUp() override {
    ValueForm::LiveRedraws() = 0;
    Workbench::SetUp();
    RegisterFormClass([] { return new ValueForm; });  // after the workbench registered its own forms
  }
  void TearDown() override {
    Workbench::TearDown();
    RegisterFormClass(nullptr);
  }
};

TEST_F(GeneratedPageTest, TheServosValueIsShownEditedAndWritten) {
  ASSERT_TRUE(servoLine.Model().SetValue(kRegister, 222));
  FunctionList* tuning = nullptr;
  ASSERT_EQ(CProjProc::Instance()->GetDeviceFunctionsAtName("Tuning", tuning), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(tuning), 1);
  CZelkFormView* page = CPageManager::Instance()->ActiveView();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->SubPages().Count(), 2) << "Jog and Gain adjustment";
  auto* form = dynamic_cast<ValueForm*>(page->GetCurrentForm());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->m_Device.strDeviceName, "QS7_1");
  ASSERT_NE(form->Code(), nullptr);

  // Offline: the poll leaves the form alone and the upload reads nothing.
  page->Timers().Fire(CZelkFormView::kPollTimer);
  EXPECT_EQ(ValueForm::LiveRedraws(), 0);
  SendMessage(page, WM_ZELK_NOTIFY, CZelkFormView::kUploadAllId, 0);
  EXPECT_TRUE(form->Edit()->text().isEmpty());

  ASSERT_EQ(Command(kCmdConnect), 1);
  page->Timers().Fire(CZelkFormView::kPollTimer);
  EXPECT_EQ(form->m_nLive, 1);
  EXPECT_EQ(ValueForm::LiveRedraws(), 1);
  SendMessage(page, WM_ZELK_NOTIFY, CZelkFormView::kUploadAllId, 0);
  EXPECT_EQ(form->Edit()->text(), "222") << "what the drive holds";

  form->Edit()->setText("321");
  SendMessage(page->Frame(), WM_COMMAND, CChildFrame::kCmdDownload, 0);
  qint64 value = 0;
  ASSERT_TRUE(servoLine.Model().GetValue(kRegister, value));
  EXPECT_EQ(value, 321);
  form->Edit()->setText("400");
  EXPECT_EQ(Command(kCmdDownload), 1) << "the download command of the tool bar";
  ASSERT_TRUE(servoLine.Model().GetValue(kRegister, value));
  EXPECT_EQ(value, 400);

  // The second sub-page has its own form with the same device.
  SendMessage(page, WM_ZELK_NOTIFY, CZelkFormView::kSubPageTabId + 1, 0);
  auto* gain = dynamic_cast<ValueForm*>(page->GetCurrentForm());
  ASSERT_NE(gain, nullptr);
  EXPECT_NE(gain, form);
  SendMessage(page, WM_ZELK_NOTIFY, CZelkFormView::kUploadAllId, 0);
  EXPECT_EQ(gain->Edit()->text(), "400");
}

}  // namespace
