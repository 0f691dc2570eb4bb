// The jog stop's latency: with the simulated servo pacing its serial line at
// 115200 baud and the jog button's worker polling the position and limit
// while the button is held, the time from the release to the end of the jog
// stop's write, over 200 presses, as a multiple of one write's round trip on
// the same idle line. Counter "worst_ratio" (target at most 3: at most one
// request ahead of the stop), and "median_ratio".
// Run: scripts/bench usability (the ServoBench sample, offscreen windows).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "linkhub/devexterbusframe.h"
#include "model/projectcore/tests/programfolder.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "projectcore/logicmanage.h"
#include "ratioreporter.h"
#include "usability/tuningwindow.h"
#include "usability/usabilityjogbutton.h"
#include "usability/usabilitykeymap.h"
#include "win/paths.h"
#include "win/profile.h"
#include "winui/dialog.h"
#include "winui/msgbox.h"

namespace {

constexpr unsigned kBaud = 115200;
constexpr int kPresses = 200;
constexpr int kRoundTrips = 50;
const QString kServo = QStringLiteral("QS7_1");
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

class Host : public CDialog, public ITuningWindow {
 public:
  QString TuningDevice() const override { return kServo; }
};

// The servo sample's project on a simulated servo; `failure` names the step
// that could not be set up (empty when the rig is ready), and only what was
// set up is undone.
struct Rig {
  projecttest::ProgramFolder folder{false, true};
  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  CLogicManage logic;
  std::string failure;
  bool keysSet = false;
  bool connected = false;
  bool jogMode = false;

  Rig() { failure = SetUp(); }
  ~Rig() {
    if (jogMode) CUsabilityKeyMap::Instance()->WriteFunCodeByKey(kServo, "JOG_11", 0);
    if (connected) logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo);
    if (keysSet) CUsabilityKeyMap::Instance()->SetDevices(nullptr);
  }

 private:
  std::string SetUp() {
    CMessageBoxService::Instance()->SetScripted(true);
    drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kServoDefinition, drivesim::kServoFamily);
    if (!line.LoadModel(loader)) return "the servo definition could not be loaded from the program folder";
    servo = std::make_unique<drivesim::CServoDrive>(line);
    line.SetLineBaud(kBaud);
    if (!line.Start()) return "the simulated line could not be opened";
    if (!WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini")))
      return "the port settings could not be written";
    if (!folder.CopySample("ServoBench")) return "the ServoBench sample is missing from the program folder";
    if (logic.LoadProjFile("./projects/ServoBench/ServoBench.inx") != 1) return "the ServoBench sample does not load";
    IDeviceManage* devices = logic.GetIDeviceInterface();
    ISetDeviceInfo* set = devices ? devices->CreateISetDeviceInfo(kServo) : nullptr;
    if (!set) return "the sample has no servo QS7_1";
    CUsabilityKeyMap::Instance()->SetDevices(ProjectDevices(&logic));
    keysSet = true;
    if (set->OpenConnect(kServo) != 0) return "the servo's link could not be opened";
    connected = true;
    CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
    if (keys->WriteFunCodeByKey(kServo, "JOG_9", 60) != 0) return "the jog speed could not be written";
    jogMode = true;
    if (keys->WriteFunCodeByKey(kServo, "JOG_11", 1) != 0) return "the jog mode could not be written";
    return {};
  }
};

Rig* g_rig = nullptr;

void BM_JogStopAfterRelease(benchmark::State& state) {
  if (!g_rig || !g_rig->failure.empty()) {
    state.SkipWithError(g_rig ? g_rig->failure.c_str() : "no rig");
    return;
  }
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  Host host;
  CUsabilityJogButton button("jog", &host);
  button.SetJogKey("JOG_23", 1);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> holdMs(20, 120);
  double worst = 0;
  double median = 0;
  for (auto _ : state) {
    std::vector<double> trips;
    for (int i = 0; i < kRoundTrips; ++i) {
      const auto t0 = Clock::now();
      if (keys->WriteFunCodeByKey(kServo, "JOG_23", 0) != 0) {
        state.SkipWithError("a write of the reference failed");
        return;
      }
      trips.push_back(Seconds(t0));
    }
    const double trip = Median(trips);
    std::vector<double> stops;
    for (int i = 0; i < kPresses; ++i) {
      if (!button.Press()) {
        state.SkipWithError("the jog did not start");
        return;
      }
      const auto until = Clock::now() + std::chrono::milliseconds(holdMs(random));
      while (Clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 2);
      const auto t0 = Clock::now();
      const bool stopped = button.EndJog(CUsabilityJogButton::EndReason::Release);
      const double took = Seconds(t0);
      button.JoinWorker();
      QApplication::processEvents();
      // A stop whose write failed is no stop: the run fails, and no figure.
      if (!stopped) {
        state.SkipWithError("a stop write failed");
        return;
      }
      stops.push_back(took);
    }
    worst = *std::max_element(stops.begin(), stops.end()) / trip;
    median = Median(stops) / trip;
    state.SetIterationTime(Median(stops));
  }
  state.counters["worst_ratio"] = worst;
  state.counters["median_ratio"] = median;
}
BENCHMARK(BM_JogStopAfterRelease)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CDevExterBusFrame::Instance();
  g_rig = new Rig;
  benchmark::Initialize(&argc, argv);
  RunAll();
  benchmark::Shutdown();
  delete g_rig;
  const RatioReporter& reporter = TurnsReporter();
  const std::vector<std::string> runs = reporter.NamesWithPrefix("BM_JogStopAfterRelease/");
  if (!reporter.Failed() && !runs.empty()) {
    std::printf("jog stop over %d releases at %u baud: median release to stop %.2f of one write\n", kPresses, kBaud,
                reporter.Counter(runs.front(), "median_ratio"));
    PrintFigure("worst release to stop against one write: ratio", reporter.Counter(runs.front(), "worst_ratio"), 3,
                true, false, "%.2f");
  }
  return BenchmarkStatus();
}
