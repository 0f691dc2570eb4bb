// The workbench on the sample project ServoBench against simulated drives in
// this process: the servo drive on COM1 and the TQ170 inverter on COM2.
#pragma once

#include <QDir>

#include "bars.h"
#include "devicetree.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "drivesim/tq170drive.h"
#include "formview.h"
#include "linkhub/datasrvtimings.h"
#include "linkhub/devexterbusframe.h"
#include "pages.h"
#include "projproc.h"
#include "shellfixture.h"
#include "shellpage.h"
#include "simclient.h"
#include "win/profile.h"

namespace shelltest {

// Opens the entry `name` of the selected node's tree as a user does; the
// page it shows, or null.
inline CZelkFormView* OpenEntry(CMainFrame* frame, const QString& name) {
  FunctionList* entry = nullptr;
  if (CProjProc::Instance()->GetDeviceFunctionsAtName(name, entry) != 1 || !entry || entry->empty()) return nullptr;
  if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  if (auto* page = dynamic_cast<CZelkFormView*>(entry->front()->pPage)) return page;
  CChildFrame* f = frame->PageArea()->ActiveFrame();
  return f ? dynamic_cast<CZelkFormView*>(f->View()) : nullptr;
}

class Workbench : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDevExterBusFrame::Instance()->SetSrvTimings(Timings());
    ASSERT_TRUE(simclient::LoadModel(servoLine, drivesim::kServoDefinition, drivesim::kServoFamily));
    ASSERT_TRUE(simclient::LoadModel(inverterLine, drivesim::kTq170Definition, drivesim::kTq170Family));
    ASSERT_TRUE(servoLine.Start());
    ASSERT_TRUE(inverterLine.Start());
    const QString ports = folder->Path("config/ports.ini");
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", servoLine.PtyPath(), ports));
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM2", inverterLine.PtyPath(), ports));
    ASSERT_TRUE(Start({Sample("ServoBench")}));
    Frame()->resize(1600, 900);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override {
    ShellTest::TearDown();
    servoLine.Stop();
    inverterLine.Stop();
  }
  // Production periods, but no settling wait when a port closes.
  virtual DataSrvTimings Timings() const {
    DataSrvTimings timings;
    timings.link.closeSettleMs = 0;
    return timings;
  }
  CShellPage* HomePage() const {
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    return f ? dynamic_cast<CShellPage*>(f->View()) : nullptr;
  }
  std::vector<int> ConnectBar() const { return Frame()->ToolBar(6)->ButtonIds(); }

  drivesim::CDriveSim servoLine;
  drivesim::CServoDrive servo{servoLine};
  drivesim::CDriveSim inverterLine;
  drivesim::CTq170Drive inverter{inverterLine};
};

// The workbench with a quick monitor: a pass every 20 ms, a silent servo
// noticed soon; Until polls as the main frame does.
class QuickMonitorWorkbench : public Workbench {
 protected:
  DataSrvTimings Timings() const override {
    DataSrvTimings t = Workbench::Timings();
    t.monitorCycleMs = 20;
    t.monitorDeviceGapMs = 5;
    t.servoHeartbeatReadMs = 200;
    return t;
  }
  template <class F>
  bool Until(F done) {
    return WaitFor([&] {
      Frame()->Timers().Fire(CMainFrame::kPollTimer);
      return done();
    });
  }
};

}  // namespace shelltest
