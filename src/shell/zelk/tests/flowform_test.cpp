// The flow form without a drive: its value lists, its actions and the picture
// of the bus module's chart. Leaves build/test-output/flow-bm-io16-terminals.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "diagramkit/flowpage.h"
#include "flowform.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"

#include "../../diagramkit/flowelem.h"

namespace {

using namespace shell;

const char* const kModuleDefinition = "device/VivuZazudu_DEZir/Module/IOModule/BM-IO16/FuncCodeInf 1.0/FunCodeInf.xml";
const char* const kModuleFamily = "BusModule";
const char* const kTerminals = "device/VivuZazudu_DEZir/Module/IOModule/BM-IO16/FunctionInf_W 1.0/Terminals.xml";

// Fixture for a flow form with a real code set and page but no drive: the device context gets only
// its code set, so the tests reach values through the CFunCode objects and actions through
// OnMessage.
class FlowFormAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CFunCodeInterface::SetLanInfoForFCode(CSingleton<ISysLanServices>::Instance()->GetLanguageList());
    // A fatal failure here makes gtest skip the test body but still run TearDown, where form is
    // then null and the delete does nothing.
    ASSERT_EQ(
        codes.InitFunCode(win::JoinPath(win::ProgramFolder(), kModuleDefinition), kModuleFamily, "", 1, 1, FCLimitAll),
        1);
    device.pFunCodes = &codes;
    host.resize(920, 520);
    form = new CFlowForm(&host);
    form->resize(host.size());
    // The device goes in before the page is loaded, because the page's variables are matched
    // against its code set.
    form->m_Device = device;
    form->NewFlowPage();
    form->LoadFlowPage(win::JoinPath(win::ProgramFolder(), kTerminals));
  }
  void TearDown() override {
    // Deleted while host still lives; Qt then takes the child off its parent, so host does not
    // delete it a second time.
    delete form;
    CMessageBoxService::Instance()->Reset();
  }
  CFlowElem* Elem(unsigned id) const { return form->FlowPage()->Element(id); }
  std::vector<int> Boxes() const { return CMessageBoxService::Instance()->ShownTextNumbers(); }
  // Hands the form a list of one action by a direct call. The list is a local, so its pointer
  // holds only until OnMessage returns.
  void Act(int code, const QString& arg) {
    FlowActionList list{{0, code, arg}};
    form->OnMessage(WM_ZELK_FLOW_ACTION, reinterpret_cast<WPARAM>(&list), 0);
  }

  CFunCodeInterface codes;
  FormDeviceContext device;
  QWidget host;
  CFlowForm* form = nullptr;
};

TEST_F(FlowFormAlone, ListsFollowTheVariablesThatFindACode) {
  EXPECT_TRUE(Boxes().empty());
  // 13 loose variables (9 live), 8 in the terminal group; every code is in the set
  EXPECT_EQ(form->AutoReadList().count, 9u);
  // 13 loose variables plus the group's 8 make 21; taking away the 9 live ones leaves 12 for the
  // manual list.
  EXPECT_EQ(form->PageList().count, 21u);
  EXPECT_EQ(form->ManualList().count, 12u);
  EXPECT_EQ(form->AutoReadList().records[0].funCodeAddr, "U0-00");
  EXPECT_EQ(form->AutoReadList().entries[0].address, 0x3000u);
  EXPECT_EQ(form->AutoReadList().entries[0].is16, 1);
  EXPECT_GT(codes.GetFunCodePtrByNum("U0-00")->GetMonitorVarValue(), 0);
}

// Action 3 hides and 4 shows. A single id or a rising range takes effect; a reversed range or one
// of three parts changes nothing and raises no box.
TEST_F(FlowFormAlone, ElementActionsByRange) {
  const struct {
    int code;
    const char* arg;
    std::vector<unsigned> hidden;
  } cases[] = {
      {3, "20-22", {20, 21, 22}}, {3, "22-20", {}}, {3, "21", {21}}, {3, "20-21-22", {}}, {4, "20-22", {}},
  };
  for (const auto& c : cases) {
    // Shows every element again, so that one case's hidden ids do not leak into the next.
    Act(4, "1-100");
    Act(c.code, c.arg);
    std::vector<unsigned> hidden;
    for (const auto& [id, e] : form->FlowPage()->Elements())
      if (!e->Shown()) hidden.push_back(id);
    EXPECT_EQ(hidden, c.hidden) << c.arg;
  }
  Act(5, "71");
  EXPECT_FALSE(Elem(71)->Enabled());
  Act(6, "71");
  EXPECT_TRUE(Elem(71)->Enabled());
  Act(11, "65-66");
  EXPECT_TRUE(Elem(65)->EventFlag());
  EXPECT_TRUE(Boxes().empty());
  // Unlike the malformed ranges above, an empty argument is reported, with box 201.
  Act(3, "");
  EXPECT_EQ(Boxes(), std::vector<int>({201}));
}

TEST_F(FlowFormAlone, PageActionsGoToTheParentAndCommandsNeedALink) {
  CMessageRecorder rec;
  Act(12, "30-40");
  const auto to = rec.To(&host);
  ASSERT_EQ(to.size(), 1u);
  EXPECT_EQ(to[0].msg, WM_ZELK_FLOW_PAGE_ACTION);
  // wParam carries the action code and lParam the first number of "30-40".
  EXPECT_EQ(to[0].wParam, 12u);
  EXPECT_EQ(to[0].lParam, 30);
  form->UploadValues();
  form->DownloadValues();
  EXPECT_EQ(Boxes(), std::vector<int>({210, 210}));  // no data service
}

TEST_F(FlowFormAlone, AModalFormWithNothingToShowIsRefusedWithABox) {
  Act(10, "9");  // no device database to find the function in
  Act(10, "");
  EXPECT_EQ(Boxes(), std::vector<int>({203, 201}));
}

TEST_F(FlowFormAlone, ChangedValuesAreCollectedAndReadOnlyEditsDropped) {
  CFunCode* filter = codes.GetFunCodePtrByNum("P0-03");
  CFunCode* state = codes.GetFunCodePtrByNum("U0-05");
  // Offset from the current value, so the code counts as changed whatever value it holds.
  filter->SetAmendValue(filter->GetCurValue() + 3);
  state->SetAmendValue(state->GetCurValue() + 1);  // read only
  form->CollectChangedValues();
  ASSERT_EQ(form->WriteList().count, 1u);
  EXPECT_EQ(form->WriteList().records[0].code, filter);
  EXPECT_EQ(form->WriteList().entries[0].value, filter->GetAmendValue());
  // The read-only edit is not just left out of the write list: its pending value is set back to
  // the current one.
  EXPECT_EQ(state->GetAmendValue(), state->GetCurValue());
}

TEST_F(FlowFormAlone, PictureOfTheModuleTerminals) {
  // Live values as the monitor would leave them: DI1, DI3 and DO2 on, DI2 assigned function 1.
  codes.GetFunCodePtrByNum("U0-00")->SetAmendValue(0x05);
  // Bits count from 0: 0x02 is bit 1, so DO2, as 0x05 above is bits 0 and 2, so DI1 and DI3.
  codes.GetFunCodePtrByNum("U0-01")->SetAmendValue(0x02);
  codes.GetFunCodePtrByNum("P1-01")->SetAmendValue(1);
  codes.GetFunCodePtrByNum("P1-01")->termState = 1;
  codes.GetFunCodePtrByNum("U0-05")->SetAmendValue(1);
  host.show();
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath("flow-bm-io16-terminals.png");
  // Only the saving is checked; the picture's content is left to the eye.
  ASSERT_TRUE(host.grab().save(path)) << path.toStdString();
}

}  // namespace
