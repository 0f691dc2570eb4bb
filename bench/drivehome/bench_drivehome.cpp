// Two ratios of the device home page, each against a reference in the same
// run:
//  - the longest stall of the UI thread (the largest gap between ticks of a
//    1 ms timer) while the home page's tiles and the topology view poll an
//    8-module rack on a simulated line paced at 19200 baud, against the
//    median round trip of one module read on the same line (target: below 1,
//    the UI never waits for a reply);
//  - one refresh of 16 tiles of 6 values each (value texts, colours, repaint),
//    against setting the same 96 texts on plain QLabels and repainting them
//    (target: at most 3).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "drivehome/drivehomedlg.h"
#include "drivehome/moduletile.h"
#include "drivesim/moduledrive.h"
#include "drivesim/simbus.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "netmap/devtopo.h"
#include "paramcatalog/funcode.h"
#include "programfolder.h"
#include "projectcore/logicmanage.h"
#include "ratioreporter.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "win/profile.h"
#include "winui/msgbox.h"

namespace {

// With 8-N-2 framing a byte takes 11 bits (start, 8 data, 2 stop), about 0.57 ms at this rate, so
// a UI thread that waited for a reply would show it in the timer gaps. The project text in Rig
// repeats the rate as a literal; change both together.
constexpr unsigned kBaud = 19200;
constexpr int kModules = 8;
constexpr int kRoundTrips = 30;
constexpr int kPollSeconds = 6;
// The same name stands in the project text and in the data folder's path in Rig; the lookups by
// device name depend on it.
const QString kDevice = QStringLiteral("Rack8_1");

// ---- polling an 8-module rack ----------------------------------------------------------

struct Rig {
  projecttest::ProgramFolder folder{false, true};
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::vector<std::unique_ptr<drivesim::CModuleDrive>> modules;
  bool ok = false;

  // Brings up the simulated rack, writes a project that describes it, loads that project and
  // connects. Each early return leaves ok false, which makes Polling skip; the object is complete
  // by then, so the destructor still cleans up.
  Rig() {
    line.SetLineBaud(kBaud);
    for (int i = 0; i < kModules; ++i) {
      const drivesim::EModuleKind kind = i < 2 ? drivesim::EModuleKind::Rectifier : drivesim::EModuleKind::Inverter;
      // Station addresses start at 1 while i starts at 0: rectifiers at 1 and 2, inverters at 3 to
      // 8. The project below must give the same kinds and addresses.
      modules.push_back(std::make_unique<drivesim::CModuleDrive>(bus.AddStation(static_cast<BYTE>(i + 1)), kind));
    }
    bus.AttachTo(line);
    if (!line.Start()) return;
    // Points COM1 at the simulated line's terminal, whose path is known only after Start; the
    // project's Comm entry names port 1, so this has to be written before OpenConnect.
    WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini"));
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"1\">\n"
        "  <Device name=\"Rack8_1\" kind=\"Cascade\" id=\"0\">\n"
        "    <Model flag=\"1\" low=\"0.9\" high=\"1.99\" version=\"1\" equipment=\"Inv_ProductLine\" model=\"TQ470\""
        " detail=\"TQ470\" versionText=\"1.0\" funcCode=\"1.0\" funcInfo=\"1.0\" groupName=\"Default\"/>\n"
        "    <Comm type=\"1\" comText=\"RS485\" comText2=\"8-N-2\" port=\"1\" baud=\"19200\"/>\n"
        "    <ModuleGroup id=\"0\" name=\"Drives\"/>\n");
    for (int i = 0; i < kModules; ++i) {
      const bool rec = i < 2;
      // Each arg call fills the lowest-numbered placeholder left, wherever it occurs, so the order
      // of the calls matters. For i = 2 the entry is M_3 with id 2, address 3, version 1.1, model
      // Inverter and detail 470_Inv.
      xml += QStringLiteral(
                 "    <Module name=\"M_%1\" id=\"%2\" group=\"0\">\n"
                 "      <Model flag=\"1\" low=\"0.9\" high=\"1.99\" version=\"%3\" equipment=\"Inv_ProductLine\""
                 " model=\"%4\" detail=\"%5\" type=\"%4\" address=\"%1\" versionText=\"%3\" funcCode=\"%3\""
                 " funcInfo=\"1.0\"/>\n    </Module>\n")
                 .arg(i + 1)
                 .arg(i)
                 .arg(rec ? "1.0" : "1.1", rec ? "Rectifier" : "Inverter", rec ? "470_Rec" : "470_Inv");
    }
    xml += QStringLiteral("  </Device>\n</Project>\n");
    for (const char* sub : {"FuncData", "WaveData"}) QDir().mkpath(folder.Path("projects/Rack8/Rack8_1/") + sub);
    QFile f(folder.Path("projects/Rack8/Rack8.inx"));
    if (!f.open(QIODevice::WriteOnly) || f.write(xml.toUtf8()) < 0) return;
    // Closing flushes the text to disk before the loader opens the file by its name.
    f.close();
    CLogicManage* logic = CLogicManage::Instance();
    logic->CleaeIProjForLoad();
    // The two calls report success differently: LoadProjFile with 1, OpenConnect below with 0.
    if (logic->LoadProjFile("./projects/Rack8/Rack8.inx") != 1) {
      std::fprintf(stderr, "bench: the rack's project did not load\n");
      return;
    }
    if (logic->GetIDeviceInterface()->CreateISetDeviceInfo(kDevice)->OpenConnect(kDevice) != 0) {
      std::fprintf(stderr, "bench: the rack did not connect\n");
      return;
    }
    // Srv() is asked anew at each look and may still be null. Only the last module, id 7, is
    // waited for.
    ok = simclient::WaitFor([&] { return Srv() && Srv()->GetModuleConnectState(kModules - 1); });
  }
  // Taken down from the user's end to the line: the service closes while the rack can still
  // answer, the modules go before the bus whose stations they were built on, and the bus loses its
  // output before the line stops.
  ~Rig() {
    if (CDataSrvBase* srv = Srv()) srv->CloseConnect();
    CLogicManage::Instance()->CleaeIProjForLoad();
    modules.clear();
    bus.SetOutput({});
    line.Stop();
  }
  // Looks the service up at each call and returns null while a link of the chain is absent, so the
  // destructor can use it after a failed start too.
  CDataSrvBase* Srv() const {
    IDeviceManage* db = CLogicManage::Instance()->GetIDeviceInterface();
    IGetDeviceInfo* get = db ? db->CreateIGetDeviceInfo(kDevice) : nullptr;
    return get ? get->GetDataSrv(kDevice) : nullptr;
  }
  // The median round trip of one module read (ms) on this thread.
  double RoundTripMs() {
    CFunCode code;
    code.regAddr = drivesim::kModuleRunState;
    std::vector<double> ms;
    for (int i = 0; i < kRoundTrips; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      // A failed read adds no sample, so the median covers completed round trips only.
      if (Srv()->ReadModuleFunCode(2, &code, 200, true) != 0) continue;
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Main prints no ratio for a round trip of 0, so a run without one good read gives no figure.
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    // With all 30 samples this is index 15, the upper of the two middle values.
    return ms[ms.size() / 2];
  }
  // The largest gap (ms) between ticks of a 1 ms timer while the home page and
  // the topology poll for kPollSeconds.
  // The largest gap (ms) between ticks of a 1 ms timer for `seconds`.
  static double TimerGapMs(int seconds) {
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QElapsedTimer fine;
    fine.start();
    qint64 lastNs = 0;
    qint64 gapUs = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      const qint64 now = fine.nsecsElapsed();
      // The first tick has no predecessor and only sets lastNs, so the time the loop takes to
      // start does not count as a gap.
      if (lastNs) gapUs = std::max(gapUs, (now - lastNs) / 1000);
      lastNs = now;
      if (now >= seconds * 1000000000LL) loop.quit();
    });
    tick.start(1);
    loop.exec();
    return static_cast<double>(gapUs) / 1000.0;
  }
  // Home page and topology poll on this thread's event loop together with the 1 ms timer, so
  // whatever holds the thread up delays a tick and widens the largest gap.
  double PollingStallMs(int* cycles) {
    QWidget host;
    host.resize(1400, 1100);
    tagDriveHomeTimings homeTimings;  // production periods
    tagTopoTimings topoTimings;
    topoTimings.periodMs = 500;  // the topology reads six times as often as it would
    // The host is also the Qt parent, but it is declared earlier and so destroyed later: each
    // window is deleted by its unique_ptr and leaves the host's child list before the host goes.
    auto home = std::make_unique<CDriveHomeDlg>(kDevice, &host, homeTimings);
    home->setGeometry(0, 0, 1400, 1100);
    home->OnInitDialog();
    auto topo = std::make_unique<CDevTopo>(kDevice, &host, topoTimings);
    topo->setGeometry(0, 0, 1400, 500);
    topo->OnInitDialog();
    host.show();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 gapUs = 0;
    QElapsedTimer fine;
    fine.start();
    qint64 lastNs = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      const qint64 now = fine.nsecsElapsed();
      if (lastNs) gapUs = std::max(gapUs, (now - lastNs) / 1000);
      lastNs = now;
      // last is the start of the window in milliseconds and does not move with the ticks, unlike
      // lastNs; the loop ends at the first tick 6000 ms or more after it.
      if (clock.elapsed() - last >= kPollSeconds * 1000) loop.quit();
    });
    last = clock.elapsed();
    tick.start(1);
    loop.exec();
    *cycles = home->PollCycles();
    // Both windows are shut down while the host and the rack's connection still exist; the cycle
    // count has been read by then.
    home->Shutdown();
    topo->Shutdown();
    return static_cast<double>(gapUs) / 1000.0;
  }
};

double g_roundTripMs = 0;
double g_stallMs = 0;
double g_idleMs = 0;
int g_cycles = 0;

void Polling(benchmark::State& state) {
  Rig rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated rack or service");
    return;
  }
  for (auto _ : state) {
    // Measured before the two windows exist, so that their polling does not lengthen the
    // reference.
    g_roundTripMs = rig.RoundTripMs();
    g_idleMs = Rig::TimerGapMs(2);
    g_stallMs = rig.PollingStallMs(&g_cycles);
    // Reports the longest stall as the iteration's time, not the seconds spent polling.
    state.SetIterationTime(g_stallMs / 1000.0);
  }
}
BENCHMARK(Polling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- one refresh of 16 tiles ------------------------------------------------------------

constexpr int kTiles = 16;
constexpr int kValues = 6;

// Reports every tile as online, so that the refresh runs as for a connected module with no rack
// behind it.
class OnlineTile : public CInverterDlg {
 public:
  using CInverterDlg::CInverterDlg;
  bool IsModuleOnline() const override { return true; }
};

// Both sets of widgets share one host, and Refresh shows one set at a time. The host is declared
// first and destroyed last, so the unique_ptrs delete the children before the host could.
struct Tiles {
  QWidget host;
  std::vector<std::unique_ptr<OnlineTile>> tiles;
  std::vector<std::unique_ptr<QLabel>> labels;
  unsigned round = 0;

  Tiles() {
    host.resize(4 * 250, 4 * 520);
    for (int t = 0; t < kTiles; ++t) {
      auto tile = std::make_unique<OnlineTile>(t, QStringLiteral("M_%1").arg(t), QString(), &host);
      for (int v = 0; v < kValues; ++v) {
        CFunCode c;
        c.name = QStringLiteral("Value %1").arg(v);
        c.decimals = 1;
        c.unit = "V";
        tile->m_MonitorCodes.push_back(c);
      }
      tile->Create();
      tile->setGeometry((t % 4) * 250, (t / 4) * 520, 250, 520);
      tiles.push_back(std::move(tile));
    }
    for (int i = 0; i < kTiles * kValues; ++i) {
      auto l = std::make_unique<QLabel>(&host);
      // Places each label by tile and row: i = 20 is tile 3, value 2, so x = 750 + 98 + 78 = 926
      // and y = 95 + 48 = 143.
      l->setGeometry((i / kValues % 4) * 250 + 98 + 78, (i / kValues / 4) * 520 + 95 + 24 * (i % kValues), 48, 22);
      labels.push_back(std::move(l));
    }
    host.show();
    // Handles the first show here, outside the timed refreshes.
    QApplication::processEvents();
  }
  // The same numbers as in RefreshTiles, there as raw tenths: round 3, i = 5 gives 26, shown as
  // 2.6. Each round adds 7, so the text changes; QLabel does nothing for an unchanged text, and
  // the reference would then measure too little.
  QString Text(int i) const { return QString::number((round * 7 + static_cast<unsigned>(i)) % 10000 / 10.0, 'f', 1); }
  // The paints the changes asked for (what the event loop would do next).
  static void Paint() {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  void RefreshTiles() {
    ++round;
    for (int t = 0; t < kTiles; ++t) {
      std::vector<tagTileValue> values;
      for (int v = 0; v < kValues; ++v)
        values.push_back({(round * 7 + static_cast<unsigned>(t * kValues + v)) % 10000, true});
      // The values are stored before the update that follows, and the vector is moved because it
      // is built anew for each tile.
      tiles[static_cast<std::size_t>(t)]->StoreValues(std::move(values));
      tiles[static_cast<std::size_t>(t)]->UpdateConnectState();
    }
    Paint();
  }
  void RefreshLabels() {
    ++round;
    for (int i = 0; i < kTiles * kValues; ++i) labels[static_cast<std::size_t>(i)]->setText(Text(i));
    Paint();
  }
};

Tiles* g_tiles = nullptr;
double g_refreshSeconds[2] = {0, 0};

void Refresh(benchmark::State& state) {
  // Built at the first call, outside the timing, and kept for the later turns; main deletes it.
  if (!g_tiles) g_tiles = new Tiles;
  const int which = static_cast<int>(state.range(0));
  // Hidden widgets are not painted, so each time holds the painting of one set only.
  for (int t = 0; t < kTiles; ++t) g_tiles->tiles[static_cast<std::size_t>(t)]->setVisible(which == 0);
  for (auto& l : g_tiles->labels) l->setVisible(which == 1);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (which == 0) g_tiles->RefreshTiles();
    else g_tiles->RefreshLabels();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_refreshSeconds[which] += s;
    state.SetIterationTime(s);
  }
}
// Ten refreshes of each a round, the tiles and the plain labels in turns
// (RunInTurns: five rounds).
BENCHMARK(Refresh)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before the application object, which picks its platform when it is made.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
  // Set before Polling runs, since its rig opens the connection.
  CDevExterBusFrame::Instance()->SetSrvTimings(DataSrvTimings());
  benchmark::Initialize(&argc, argv);
  RunAll("^Polling");
  RunInTurns({"^Refresh/0/", "^Refresh/1/"}, 5);
  if (!TurnsReporter().Failed() && g_roundTripMs > 0) {
    std::printf("%d modules at %u baud, %d poll cycles: longest UI stall %.2f ms, one read's round trip %.2f ms\n",
                kModules, kBaud, g_cycles, g_stallMs, g_roundTripMs);
    PrintFigure("tile page's longest UI wait against one module read: ratio", g_stallMs / g_roundTripMs, 1, true, true);
  }
  if (!TurnsReporter().Failed() && g_refreshSeconds[0] > 0 && g_refreshSeconds[1] > 0) {
    std::printf("refresh of %d tiles x %d values: tiles %.4f s, plain labels %.4f s\n", kTiles, kValues,
                g_refreshSeconds[0], g_refreshSeconds[1]);
    // Both sums cover the same number of refreshes, so their ratio is that of the mean times.
    PrintFigure("tile refresh against plain labels: ratio", g_refreshSeconds[0] / g_refreshSeconds[1], 3);
  }
  // Widgets must go before the QApplication, which ends with main; the pointer is null, and the
  // delete harmless, if Refresh never ran.
  delete g_tiles;
  benchmark::Shutdown();
  return BenchmarkStatus();
}
