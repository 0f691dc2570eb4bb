// The TQ170 start and stop chart against the simulated inverter: its lamp
// follows a state bit the drive changes, and an edit writes its function code.
// The demonstration page opens from the function tree and opens a modal form.
// Leaves build/test-output/flow-tq170-startstop.png and flow-demo.png.
#include <QDir>
#include <QTimer>

#include "diagramkit/flowpage.h"
#include "flowform.h"
#include "formdialog.h"
#include "formview.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "pages.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "workbenchfixture.h"
#include "zelkcontrols/zelklistctrl.h"

// The chart's inner elements (lamps, edits) as the library declares them.
#include "../../diagramkit/flowcontrols.h"
#include "../../diagramkit/lampcoord.h"

namespace {

using namespace shell;
using shelltest::WaitFor;
using shelltest::Workbench;

constexpr WORD kDiStates = 0x7007;         // U0-07, bit 1 is DI1
constexpr WORD kPresetFrequency = 0xF008;  // F0-08, two decimals
constexpr unsigned kRunLamp = 14;          // the lamp bound to DI1
constexpr unsigned kPresetEdit = 40;       // the edit of F0-08

// Writes `value` to the inverter's command register as a command button does.
int WriteCommand(CDataSrvBase* srv, WORD address, unsigned value) {
  CFunCode code;
  code.number = "cmd";
  code.regAddr = address;
  code.width = 16;
  code.SetAmendValue(value);
  return srv->WriteFunCode(&code, 1000, true, true);
}

class FlowFormOnDrive : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
    ASSERT_EQ(Command(kCmdConnect), 1);
    CProjProc* proc = CProjProc::Instance();
    ASSERT_NE(proc->m_pDataSrv, nullptr);
    device.pDataSrv = proc->m_pDataSrv;
    device.pGetDevice = proc->m_pGetDevice;
    device.pSetDevice = proc->m_pSetDevice;
    device.strDeviceName = "TQ170_2";
    device.nModuleId = -1;
    device.pFunCodes = proc->m_pGetDevice->GetFunCodeInterface("TQ170_2", -1);
    ASSERT_NE(device.pFunCodes, nullptr);
    host.resize(920, 620);
    form = new CFlowForm(&host);
    form->resize(host.size());
    form->m_Device = device;
    form->NewFlowPage();
    form->LoadFlowPage("StartStop");
    host.show();
  }
  void TearDown() override {
    delete form;
    Workbench::TearDown();
  }
  CFunCode* Code(const char* number) const { return device.pFunCodes->GetFunCodePtrByNum(number); }

  FormDeviceContext device;
  QWidget host;
  CFlowForm* form = nullptr;
};

TEST_F(FlowFormOnDrive, LampFollowsTheDriveAndTheEditWritesItsCode) {
  ASSERT_NE(form->FlowPage(), nullptr);
  EXPECT_EQ(form->AutoReadList().count, 4u);
  EXPECT_EQ(form->PageList().count, 8u);
  EXPECT_EQ(form->ManualList().count, 4u);
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
  ASSERT_TRUE(WaitFor([&] { return !form->WorkerRunning(CFlowForm::kPageRead); }));

  auto* lamp = dynamic_cast<CLamp*>(form->FlowPage()->Element(kRunLamp));
  ASSERT_NE(lamp, nullptr);
  inverter.SetRegister(kDiStates, 0);
  ASSERT_TRUE(WaitFor([&] { return lamp->ChooseImage() == CLamp::kOff; })) << "the monitor reads DI1 off";
  inverter.SetRegister(kDiStates, 1);
  ASSERT_TRUE(WaitFor([&] {
    form->RedrawLiveElements();
    return lamp->ChooseImage() == CLamp::kOn;
  })) << "the lamp follows the drive's DI1";

  // An edit of F0-08 and the download write the drive's register.
  auto* edit = dynamic_cast<CFlowEdit*>(form->FlowPage()->Element(kPresetEdit));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(edit->Window(), nullptr) << "the chart was drawn";
  edit->OnSetFocus();
  edit->Window()->SetWindowText("42.5");
  edit->OnKillFocus();
  EXPECT_EQ(Code("F0-08")->GetAmendValue(), 4250u);
  form->DownloadValues();
  ASSERT_TRUE(WaitFor([&] { return !form->WorkerRunning(CFlowForm::kWrite) && form->WriteList().count == 0; }));
  ASSERT_FALSE(inverter.Writes(kPresetFrequency).empty());
  EXPECT_EQ(inverter.Writes(kPresetFrequency).back(), 4250);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>({208}));

  // The picture of the chart with its live values.
  inverter.SetRegister(0x700A, 1);  // running: the Running lamp lights
  form->StartPageRead();
  ASSERT_TRUE(WaitFor([&] { return !form->WorkerRunning(CFlowForm::kPageRead); }));
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath("flow-tq170-startstop.png");
  ASSERT_TRUE(host.grab().save(path)) << path.toStdString();
}

// The chart's Running lamp agrees with the monitor: off while the inverter
// stands at 0 Hz ("Stopped"), on once a Run command has it ramping up
// ("Forward run"), off again when it has ramped down after a stop.
TEST_F(FlowFormOnDrive, TheRunningLampAgreesWithTheMonitor) {
  constexpr unsigned kRunningLamp = 15;
  constexpr WORD kCommand = 0x2000;  // the inverter's command register (1 run, 5 coast stop)
  auto* lamp = dynamic_cast<CLamp*>(form->FlowPage()->Element(kRunningLamp));
  ASSERT_NE(lamp, nullptr);
  CRealMonitorWnd* monitor = Frame()->MonitorPane();
  const auto state = [&] {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return monitor->StatePanel()->List()->GetItemText(1, 3);
  };
  const auto lampAfterRead = [&] {
    form->StartPageRead();
    EXPECT_TRUE(WaitFor([&] { return !form->WorkerRunning(CFlowForm::kPageRead); }));
    form->RedrawLiveElements();
    return lamp->ChooseImage();
  };
  const auto command = [&](unsigned value) { return WriteCommand(device.pDataSrv, kCommand, value); };
  ASSERT_TRUE(WaitFor([&] { return !form->WorkerRunning(CFlowForm::kPageRead); }));
  ASSERT_TRUE(WaitFor([&] { return state() == "Stopped"; })) << state().toStdString();
  EXPECT_EQ(lampAfterRead(), CLamp::kOff) << "the inverter stands";

  ASSERT_EQ(command(1), 0);
  ASSERT_TRUE(WaitFor([&] { return state() == "Forward run"; })) << state().toStdString();
  EXPECT_EQ(lampAfterRead(), CLamp::kOn) << "the inverter runs";
  ASSERT_TRUE(WaitFor([&] {
    return device.pDataSrv->ReadFunCode(Code("U0-00"), 1000, true) == 0 && Code("U0-00")->GetCurValue() > 0;
  })) << "it ramps up";
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath("firsthour-inverter-flow.png");
  ASSERT_TRUE(host.grab().save(path)) << path.toStdString();

  ASSERT_EQ(command(5), 0);  // a coast stop: at 0 Hz at once
  ASSERT_TRUE(WaitFor([&] { return state() == "Stopped"; })) << state().toStdString();
  EXPECT_EQ(lampAfterRead(), CLamp::kOff);
  EXPECT_TRUE(Boxes().empty());
}

// What the Running lamp's window paints, judged by its middle pixel: the
// green "on" picture or another one (the grey "off").
bool LampPaintsGreen(const CLamp& lamp) {
  QWidget* w = lamp.Window();
  if (!w || !w->isVisible()) return false;
  const QColor c = w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2);
  return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
}

// The Running lamp of the page as the user opens it from the function tree,
// with the page's own poll: grey while the inverter stands, from the moment
// the page shows; green while it runs; grey again when it is faulted (U0-10
// reads 3, "Fault"), and grey on the page opened again after a stop the
// monitor has seen, before that page's own first read.
TEST_F(Workbench, TheRunningLampPaintsWhatTheInverterDoes) {
  constexpr unsigned kRunningLamp = 15;
  constexpr WORD kCommand = 0x2000;  // 1 runs forward, 5 stops coasting, 7 resets a fault
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  CDataSrvBase* srv = CProjProc::Instance()->m_pDataSrv;
  const auto command = [&](unsigned value) { return WriteCommand(srv, kCommand, value); };
  struct Open {
    CZelkFormView* view = nullptr;
    CLamp* lamp = nullptr;
  };
  const auto open = [&] {
    Open o;
    o.view = shelltest::OpenEntry(Frame(), "Start and stop");
    auto* form = o.view ? dynamic_cast<CFlowForm*>(o.view->GetCurrentForm()) : nullptr;
    if (form && form->FlowPage()) o.lamp = dynamic_cast<CLamp*>(form->FlowPage()->Element(kRunningLamp));
    return o;
  };
  // The page's poll (its timer, fired at once) until the lamp paints as wanted.
  const auto paints = [&](const Open& o, bool green) {
    return WaitFor([&] {
      o.view->Timers().Fire(CZelkFormView::kPollTimer);
      QApplication::processEvents();
      return LampPaintsGreen(*o.lamp) == green;
    });
  };

  ASSERT_EQ(inverter.Output().state, 0) << "the inverter stands";
  Open page = open();
  ASSERT_NE(page.lamp, nullptr);
  QApplication::processEvents();
  EXPECT_FALSE(LampPaintsGreen(*page.lamp)) << "painted before the first read";
  EXPECT_TRUE(paints(page, false)) << "stopped";

  ASSERT_EQ(command(1), 0);
  ASSERT_TRUE(WaitFor([&] { return inverter.Output().state == 1; }));
  EXPECT_TRUE(paints(page, true)) << "running forward";

  inverter.SetFault(0x02);
  ASSERT_TRUE(WaitFor([&] { return inverter.Output().state == 0; }));
  EXPECT_TRUE(paints(page, false)) << "faulted: U0-10 reads 3";
  EXPECT_FALSE(WaitFor(
      [&] {
        page.view->Timers().Fire(CZelkFormView::kPollTimer);
        QApplication::processEvents();
        return LampPaintsGreen(*page.lamp);
      },
      300))
      << "and stays grey";

  // Reset, run, stop; the page opened again shows the standing inverter.
  ASSERT_EQ(command(7), 0);
  ASSERT_TRUE(WaitFor([&] { return inverter.Fault() == 0; }));
  ASSERT_EQ(command(1), 0);
  EXPECT_TRUE(paints(page, true));
  ASSERT_EQ(command(5), 0);
  ASSERT_TRUE(WaitFor([&] {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return Frame()->MonitorPane()->StatePanel()->List()->GetItemText(1, 3) == "Stopped";
  })) << "the monitor has seen the stop";
  ASSERT_EQ(Command(kCmdClosePages), 1);
  page = open();
  ASSERT_NE(page.lamp, nullptr);
  QApplication::processEvents();
  EXPECT_FALSE(LampPaintsGreen(*page.lamp)) << "the reopened page, before its first read";
  EXPECT_TRUE(paints(page, false)) << "the reopened page";
  EXPECT_TRUE(Boxes().empty());
}

// Opens a function of the selected device by its name, as the tree does: the
// form of its page, null when it opens none.
CFlowForm* OpenFromTree(CMainFrame* main, const char* name) {
  FunctionList* entry = nullptr;
  CProjProc::Instance()->GetDeviceFunctionsAtName(name, entry);
  if (!entry || entry->empty() || CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
  CChildFrame* frame = main->PageArea()->ActiveFrame();
  auto* view = frame ? dynamic_cast<CZelkFormView*>(frame->View()) : nullptr;
  return view ? dynamic_cast<CFlowForm*>(view->GetCurrentForm()) : nullptr;
}

// The function tree offers the chart as a page of its own; it opens in the
// workbench with the selected inverter and shows its live state.
TEST_F(Workbench, TheStartStopPageOpensFromTheFunctionTree) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  inverter.SetRegister(kDiStates, 1);
  CFlowForm* form = OpenFromTree(Frame(), "Start and stop");
  ASSERT_NE(form, nullptr) << "generated pages build flow forms";
  ASSERT_NE(form->FlowPage(), nullptr);
  EXPECT_GT(form->FlowPage()->Elements().size(), 30u);
  EXPECT_EQ(form->m_Device.strDeviceName, "TQ170_2");
  auto* lamp = dynamic_cast<CLamp*>(form->FlowPage()->Element(kRunLamp));
  ASSERT_NE(lamp, nullptr);
  ASSERT_TRUE(WaitFor([&] { return lamp->ChooseImage() == CLamp::kOn; }));
  EXPECT_TRUE(Boxes().empty());
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath("flow-workbench-tq170.png");
  ASSERT_TRUE(Frame()->grab().save(path)) << path.toStdString();
}

// Closes the modal form as soon as it runs, noting what it showed.
class ModalCloser {
 public:
  ModalCloser() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = dynamic_cast<CZelkFormDialogModal*>(QApplication::activeModalWidget());
      if (!dialog) return;
      title = dialog->m_strTitle;
      auto* shown = dynamic_cast<CFlowForm*>(dialog->Form());
      elements = shown && shown->FlowPage() ? static_cast<int>(shown->FlowPage()->Elements().size()) : -1;
      ++closed;
      timer_.stop();
      dialog->EndDialog(IDCANCEL);
    });
    timer_.start();
  }

  QString title;
  int elements = -1;
  int closed = 0;

 private:
  QTimer timer_;
};

// The workbench with the flow demonstration page in the TQ170's tree.
class FlowDemoWorkbench : public Workbench {
 protected:
  bool OwnDevices() const override { return true; }
  void ChangeDevices() override { AddFlowDemoEntry(); }
};

// The demonstration page holds one element of every kind; its first button
// opens the start and stop page as a modal form (action 10).
TEST_F(FlowDemoWorkbench, TheDemonstrationPageOpensAndItsButtonOpensAModalForm) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  CFlowForm* form = OpenFromTree(Frame(), "Flow elements");
  ASSERT_TRUE(form && form->FlowPage());
  EXPECT_EQ(form->FlowPage()->Elements().size(), 34u);
  auto* label = dynamic_cast<CStaticText*>(form->FlowPage()->Element(17));
  ASSERT_TRUE(label && label->Window());
  EXPECT_EQ(label->Window()->text(), "Static text");
  EXPECT_TRUE(Boxes().empty());
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath("flow-demo.png");
  int right = 0, bottom = 0;
  ASSERT_TRUE(form->GetElemMaxPos(right, bottom));
  ASSERT_TRUE(form->grab(QRect(0, 0, right + 10, bottom + 10)).save(path)) << path.toStdString();

  auto* button = dynamic_cast<CFlowButton*>(form->FlowPage()->Element(6));
  ASSERT_TRUE(button && button->Window());
  {
    ModalCloser closer;
    button->OnLButtonDown();
    ASSERT_TRUE(WaitFor([&] { return closer.closed == 1; }));
    EXPECT_EQ(closer.title, "Start and stop");
    EXPECT_GT(closer.elements, 30) << "the modal form shows its chart";
  }
  EXPECT_TRUE(Boxes().empty());

  // A key that names no function: said, and no dialog.
  {
    ModalCloser closer;
    FlowActionList unknown{{0, 10, "98"}};
    form->OnMessage(WM_ZELK_FLOW_ACTION, reinterpret_cast<WPARAM>(&unknown), 0);
    QApplication::processEvents();
    EXPECT_EQ(closer.closed, 0);
  }
  EXPECT_EQ(Boxes(), std::vector<int>({203}));

  // A function whose page description is missing: the modal form says so and shows an empty chart.
  {
    ModalCloser closer;
    CZelkFormDialogModal dialog(form->window());
    dialog.m_strPageKey = "NoSuchPage";
    dialog.m_Device = form->m_Device;
    dialog.DoModal();
    EXPECT_EQ(closer.closed, 1);
    EXPECT_EQ(closer.elements, 0);
  }
  EXPECT_EQ(Boxes(), std::vector<int>({203, 203}));
}

}  // namespace
