// The simulated rack the e2e suites of the module-bus oscilloscopes run
// against: BM-IO16 modules at stations 1..N on one module bus, the device's
// data service connected to every module, one parameter set of the sample
// bus module for all of them. A station either streams its own known signal
// per variable (ModuleStreamSample) or records with its recording
// oscilloscope.
//
//   class ArrayE2E : public BusRackTest {
//     void SetUp() override {
//       ASSERT_NO_FATAL_FAILURE(StartRack(RACK_OPTIONS::Stream(73, 7301, 3)));
//       device.productLine = "VivuZazudu_DEZir";
//       NameModules("BM-IO16_%1");
//     }
//     void TearDown() override { api.reset(); StopRack(); }
//   };
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "drivesim/busstation.h"
#include "drivesim/drivesim.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcodeinterface.h"
#include "runfiles.h"
#include "scopebase/busstreamsink.h"
#include "scopebase/scopedevice.h"
#include "simclient.h"
#include "win/paths.h"
#include "winui/msgbox.h"

enum RACK_KIND : int { RACK_STREAM, RACK_RECORD };

struct RACK_OPTIONS {
  int port = 0;      // the simulated serial port
  int deviceId = 0;  // the data service's device id
  int modules = 3;
  RACK_KIND kind = RACK_STREAM;
  int rows = 0;           // RACK_RECORD: the rows each recording oscilloscope holds
  int framePeriodMs = 5;  // RACK_STREAM: the stations' frame period

  // Stations that stream their signals.
  static RACK_OPTIONS Stream(int port, int deviceId, int modules) {
    RACK_OPTIONS o;
    o.port = port;
    o.deviceId = deviceId;
    o.modules = modules;
    return o;
  }
  // Stations that record `rows` rows after a trigger.
  static RACK_OPTIONS Record(int port, int deviceId, int modules, int rows) {
    RACK_OPTIONS o = Stream(port, deviceId, modules);
    o.kind = RACK_RECORD;
    o.rows = rows;
    return o;
  }
};

class BusRackTest : public ::testing::Test {
 protected:
  // The sample bus module's oscilloscope variables: three unsigned without
  // decimals, one signed with one decimal.
  static constexpr int kVarA = 11;
  static constexpr int kVarB = 12;
  static constexpr int kVarC = 13;
  static constexpr int kVarD = 14;

  // Sets the rack up and connects the service; a failed step fails the test.
  void StartRack(const RACK_OPTIONS& o) {
    options_ = o;
    std::vector<_ModuleInf> modules;
    for (int i = 0; i < o.modules; ++i) {
      const BYTE station = static_cast<BYTE>(i + 1);
      drivesim::CBusStation& s = bus.AddStation(station);
      ASSERT_TRUE(s.LoadSampleModel());
      if (o.kind == RACK_STREAM) {
        s.SetOscSampleSource([station](int variable, long long n) {
          return static_cast<int>(drivesim::ModuleStreamSample(station, variable, n));
        });
      } else {
        auto scope = std::make_unique<drivesim::CRecordingScope>(s, 0);
        ASSERT_TRUE(scope->LoadAppConfig(
            drivesim::CRecordingScope::AppConfigOf(win::ProgramFolder() + drivesim::kBusModuleDefinition)));
        scope->SetRows(o.rows);
        scopes.push_back(std::move(scope));
      }
      _ModuleInf m;
      m.nModuleID = i;
      m.nBusID = i + 1;
      modules.push_back(m);
    }
    if (o.kind == RACK_STREAM) bus.SetFramePeriodMs(o.framePeriodMs);
    bus.AttachTo(line);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(o.deviceId, PRTC_UNIBUS, simclient::SerialLine(o.port, line),
                                                       modules, false);
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(srv->OpenConnect(), kSrvOk);
    ASSERT_TRUE(simclient::WaitFor([&] {
      for (int i = 0; i < o.modules; ++i) {
        if (!srv->GetModuleConnectState(i)) return false;
      }
      return true;
    }));
    ASSERT_EQ(set.InitFunCode(win::ProgramFolder() + drivesim::kBusModuleDefinition, "VivuZazudu_DEZir", "", 1, 1,
                              FCLimitAll),
              1);
    device.dataSrv = srv;
    device.dataFolder = folder.path() + "/";
    ResetBoxes();
  }
  // Sets the rack up for the device (product line, series, model) whose
  // modules are named from `pattern`, and sizes the page.
  void StartDevice(const RACK_OPTIONS& o, const char* productLine, const char* series, const char* model,
                   const QString& pattern, QSize pageSize) {
    ASSERT_NO_FATAL_FAILURE(StartRack(o));
    device.productLine = productLine;
    device.series = series;
    device.model = model;
    NameModules(pattern);
    page.resize(pageSize);
  }
  // Opens an oscilloscope window of `Api` over the whole page and waits
  // until it is shown.
  template <class Api, class Timings>
  void OpenScope(std::unique_ptr<Api>& api, const SCOPE_DEVICE& d, const char* name, const Timings& t) {
    api = std::make_unique<Api>();
    ASSERT_EQ(api->CreateOscWnd(QRect(QPoint(0, 0), page.size()), &page, &d, name, t), 1);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  // The device's modules, named from `pattern` ("%1" = station), all with
  // the rack's parameter set.
  void NameModules(const QString& pattern) {
    device.modules.clear();
    for (int i = 0; i < options_.modules; ++i) device.modules.push_back({i, pattern.arg(i + 1), &set, QString()});
  }
  // Run after the window is gone.
  void StopRack() {
    CDevExterBusFrame::Instance()->DesDataSrv(options_.deviceId);
    bus.SetOutput({});
    line.Stop();
    scopes.clear();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
  }

  static void ResetBoxes() {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  static std::vector<int> Boxes() { return CMessageBoxService::Instance()->ShownTextNumbers(); }
  std::vector<WORD> Registers(int station, WORD first, int count) {
    std::vector<WORD> out;
    bus.Station(static_cast<BYTE>(station))->Model().ReadRegisters(first, count, out);
    return out;
  }
  // The value a curve of (module, variable) holds at row r of a stream.
  static float Expected(int module, int variable, int r) {
    const bool isSigned = variable == kVarD;
    return ScaleBusSample(drivesim::ModuleStreamSample(module + 1, variable, r), isSigned, isSigned ? 1 : 0);
  }
  // `data` (of the curve named by `what`) holds rows 0..rows-1 of the
  // stream of (module, variable).
  static ::testing::AssertionResult HoldsStream(const float* data, const QString& what, int module, int variable,
                                                int rows) {
    if (!data) return ::testing::AssertionFailure() << qPrintable(what) << " has no samples";
    for (int r = 0; r < rows; ++r) {
      if (data[r] != Expected(module, variable, r)) {
        return ::testing::AssertionFailure()
               << qPrintable(what) << " row " << r << ": " << data[r] << " != " << Expected(module, variable, r);
      }
    }
    return ::testing::AssertionSuccess();
  }
  static QString Output(const char* name) {
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
  }
  // A file the test writes and reads back: in the test's own folder, so
  // copies of the program run at once never share it (Keep leaves a copy in
  // build/test-output to look at).
  QString RunFile(const char* name) const { return folder.filePath(name); }
  static void Keep(const QString& path) { simclient::RunFiles::Keep(path); }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CRecordingScope>> scopes;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  QTemporaryDir folder;
  SCOPE_DEVICE device;
  QWidget page;

 private:
  RACK_OPTIONS options_;
};
