// The workbench with the oscilloscope pages' short timings: the device
// services poll at the simulated drives' pace and the oscilloscope sink
// redraws every 20 ms. A test adds its drives (StartDrives before the
// workbench starts, StopDrives after it ends) and opens a device's pages
// through its function tree.
#pragma once

#include <QDir>

#include "commandtables.h"
#include "devicetree.h"
#include "linkhub/devexterbusframe.h"
#include "page_wave.h"
#include "pagemanager.h"
#include "shellfixture.h"
#include "simclient.h"

namespace shelltest {

// The file `name` of the tests' output folder (made when missing).
inline QString TestOutput(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

class ScopePageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    SinkTimings sink;
    sink.idleWaitMs = 2;
    sink.redrawMs = 20;
    CPage_1::SetSinkTimings(sink);
  }
  void TearDown() override {
    ShellTest::TearDown();
    StopDrives();
    CPage_1::SetSinkTimings(SinkTimings());
  }
  // The drives' lines stopped and their simulations let go (the workbench has ended).
  virtual void StopDrives() {}

  // Starts the workbench on sample project `sample`, scripted message boxes
  // cleared of what the start showed.
  void StartOn(const QString& sample) {
    ASSERT_TRUE(Start({Sample(sample)}));
    Frame()->resize(1600, 900);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }

  // Selects and connects `device` and opens its function `entry`; the page,
  // null when a step fails.
  template <class Page>
  Page* Open(const QString& device, const QString& entry) {
    if (!Frame()->DeviceTree()->SwitchDevice(device)) return nullptr;
    if (Command(shell::kCmdConnect) != 1) return nullptr;
    FunctionList* function = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName(entry, function) != 1) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(function) != 1) return nullptr;
    return dynamic_cast<Page*>(Frame()->PageArea()->ActiveFrame()->View());
  }
};

}  // namespace shelltest
