// The real-time monitor pane's share of the user-interface thread: four
// devices on one line with ten monitored codes each, every value changing
// between two polls (as the data service's monitor thread writes them). One
// iteration is one poll of the main frame: the states, the value cells and
// the repaint they cause. The CPU time of this thread is measured with
// CLOCK_THREAD_CPUTIME_ID; "core_percent" is that time as a share of the one
// second between two polls (target: below 1 %). Argument: the tab shown
// (0 the code list, whose every cell changes and is repainted; 1 the device
// states).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>
#include <memory>
#include <vector>

#include "monitorpane.h"
#include "paramcatalog/funcode.h"
#include "portlayer/workerthread.h"
#include "ratioreporter.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

constexpr int kDevices = 4;
constexpr int kCodesPerDevice = 10;
constexpr double kPollSeconds = 1.0;

// Every node online; nothing is read or written during the measurement.
class OnlineLink : public monitor::IMonitorLink {
 public:
  bool Online(const monitor::tagMonitorDevice&, const monitor::tagMonitorModule&) override { return true; }
  int Write(CDataSrvBase*, int, CFunCode*) override { return 0; }
  int Read(CDataSrvBase*, int, CFunCode*) override { return 0; }
  void Watch(CDataSrvBase*, int, CFunCode*) override {}
};

// Counts the paints of the code list, to show that the polls repaint.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void BM_MonitorPanePoll(benchmark::State& state) {
  OnlineLink link;
  std::vector<std::unique_ptr<CFunCode>> codes;
  std::vector<std::vector<_GlobalsVariable_>> lists(kDevices);
  auto pane = std::make_unique<CRealMonitorWnd>();
  pane->SetLink(&link);
  for (int d = 0; d < kDevices; ++d) {
    for (int c = 0; c < kCodesPerDevice; ++c) {
      auto code = std::make_unique<CFunCode>();
      code->number = QStringLiteral("H0B-%1").arg(c, 2, 10, QChar('0'));
      code->name = QStringLiteral("Monitored value %1").arg(c);
      code->unit = "rpm";
      code->regAddr = 0x0B00 + static_cast<unsigned>(c);
      code->SetReadOk(true);
      lists[d].push_back({1, 0, 0, {}, code.get()});
      codes.push_back(std::move(code));
    }
    monitor::tagMonitorDevice device;
    device.name = QStringLiteral("Drive_%1").arg(d + 1);
    device.modules.resize(1);
    device.modules[0].monitorList = &lists[d];
    pane->Model().push_back(device);
  }
  pane->RebuildMonitor(false);
  pane->RefillMonitor(false);
  pane->resize(1600, 260);
  pane->Tabs()->setCurrentIndex(static_cast<int>(state.range(0)));  // 0 the code list, 1 the states
  pane->show();
  QApplication::processEvents();
  PaintCounter counter;
  pane->List()->viewport()->installEventFilter(&counter);

  unsigned tick = 0;
  double cpu = 0;
  for (auto _ : state) {
    ++tick;
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i]->SetCurValue(tick * 7 + static_cast<unsigned>(i));
    const double before = ThisThreadCpuSeconds();
    pane->RefreshStatus();
    pane->RefreshValues();
    QApplication::processEvents();  // the repaint of what changed
    cpu += ThisThreadCpuSeconds() - before;
  }
  const double perPoll = cpu / static_cast<double>(state.iterations());
  state.counters["ui_cpu_us_per_poll"] = perPoll * 1e6;
  state.counters["core_percent"] = perPoll / kPollSeconds * 100.0;
  state.counters["list_paints"] = counter.paints;
}
BENCHMARK(BM_MonitorPanePoll)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RunAll();
  benchmark::Shutdown();
  const RatioReporter& reporter = TurnsReporter();
  if (!reporter.Failed()) {
    const char* const tabs[2] = {"code list", "device states"};
    for (int tab = 0; tab < 2; ++tab) {
      const std::string name = "BM_MonitorPanePoll/" + std::to_string(tab) + "/iterations:200";
      if (reporter.Nanoseconds(name) < 0) continue;
      const std::string what = std::string("UI time of a poll, ") + tabs[tab] + " shown: % of one core";
      PrintFigure(what.c_str(), reporter.Counter(name, "core_percent"), 1, true, true);
    }
  }
  return BenchmarkStatus();
}
