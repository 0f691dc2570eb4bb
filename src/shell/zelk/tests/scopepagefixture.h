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
  // null (with the step that failed told) when a step fails.
  template <class Page>
  Page* Open(const QString& device, const QString& entry) {
    const auto failed = [&](const char* step) {
      ADD_FAILURE() << step << " (" << device.toStdString() << ", " << entry.toStdString()
                    << ") failed; message boxes: " << ::testing::PrintToString(Boxes());
      return nullptr;
    };
    if (!Frame()->DeviceTree()->SwitchDevice(device)) return failed("selecting the device");
    if (Command(shell::kCmdConnect) != 1) return failed("connecting");
    FunctionList* function = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName(entry, function) != 1) return failed("finding the entry");
    if (CPageProc::Instance()->OpenPageGroup(function) != 1) return failed("opening the entry's pages");
    auto* page = dynamic_cast<Page*>(Frame()->PageArea()->ActiveFrame()->View());
    return page ? page : failed("finding the page");
  }
};

}  // namespace shelltest
