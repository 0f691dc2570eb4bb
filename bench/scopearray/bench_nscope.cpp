// The bus oscilloscopes' two speed targets, each as a ratio to a plain
// reference in the same process:
//  - the record path (check, copy into a frame, scale, push, align) for six
//    modules of six channels, records replayed faster than any bus, against
//    a plain loop that pushes the same samples into the same curves with
//    CCurveBase::PushData and CWaveViewAPI::AddDataLen: at most 1.5;
//  - building and refreshing the channel grid of sixteen modules (96
//    channel groups, 480 items) against a QTreeView over a
//    QStandardItemModel holding the same rows: at most 2.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>
#include <chrono>
#include <cstdio>

#include "linkhub/iobserver.h"
#include "ratioreporter.h"
#include "scopebase/busstreamsink.h"
#include "scopebase/propgrid.h"
#include "waveview/waveviewapi.h"

namespace {

constexpr int kModules = 6;
constexpr int kChannels = 6;
constexpr int kRowsPerRecord = 10;  // 60 samples of a 126-byte frame over six channels
// One pass replays 6 x 4000 = 24,000 records, which is 40,000 rows for each of 36 curves or
// 1,440,000 samples.
constexpr int kRecordsPerModule = 4000;
constexpr int kGridModules = 16;
constexpr double kRecordTarget = 1.5;
constexpr double kGridTarget = 2.0;

// Seconds and passes of each, summed over the runs (they run in turns).
struct Passes {
  double seconds = 0;
  double passes = 0;
  // The mean over all passes of all rounds, or 0 if none ran; main takes 0 as a sign to leave the
  // figure out.
  double Each() const { return passes > 0 ? seconds / passes : 0; }
  void Add(double s, benchmark::IterationCount n) {
    seconds += s;
    passes += static_cast<double>(n);
  }
};
// Index 0 holds the code under test and index 1 its reference; main divides the first by the
// second.
Passes g_record[2];  // sink, plain loop
Passes g_grid[2];    // grid, plain tree
constexpr int kRounds = 4;

// The host is declared before the api, so it is built first and destroyed last, and the wave
// window never outlives the widget it was given. Curves are stored module by module: channel c of
// module m, both from 0, is at m * kChannels + c, so module 2, channel 3 is curve 15.
// BM_PlainPushes relies on this order.
struct Graph {
  QWidget host;
  CWaveViewAPI api;
  std::vector<CCurveBase*> curves;
  Graph() {
    api.CreateWaveWnd(0, &host, QRect(0, 0, 800, 400), false);
    for (int i = 0; i < kModules * kChannels; ++i) {
      QString name = QString("c%1").arg(i);
      curves.push_back(api.CreateNewCurve(name, 0));
    }
  }
};

// Records of the six modules alternate, one each per round r, so the modules advance together and
// no module gets more than one record ahead of another. Channel numbers start at 1.
std::vector<OSC_DATA> Records() {
  std::vector<OSC_DATA> records;
  for (int r = 0; r < kRecordsPerModule; ++r) {
    for (int m = 0; m < kModules; ++m) {
      OSC_DATA d;
      d.nModuleID = m;
      d.nKind = OSC_KIND_STREAM;
      for (int c = 1; c <= kChannels; ++c) {
        std::vector<std::int32_t>& v = d.channels[static_cast<BYTE>(c)];
        // A ramp that continues from record to record, shifted by 100 per channel. Its highest
        // value is 39,999 + 600 = 40,599, which fits 16 bits but is negative when read as a signed
        // sample.
        for (int j = 0; j < kRowsPerRecord; ++j) v.push_back((r * kRowsPerRecord + j + c * 100) & 0xFFFF);
      }
      records.push_back(std::move(d));
    }
  }
  return records;
}

void BM_RecordPath(benchmark::State& state) {
  // Built on the first run and kept for later rounds; it is made before the clock starts.
  static const std::vector<OSC_DATA> records = Records();
  Graph g;
  CBusStreamSink sink(&g.api, nullptr, ALIGN_SMALLEST);
  std::vector<SINK_SLOT> slotList;
  for (CCurveBase* c : g.curves) slotList.push_back({c, true, 1});
  std::vector<int> ids;
  for (int m = 0; m < kModules; ++m) ids.push_back(m);
  sink.SetSlots(ids, slotList);
  double total = 0;
  for (auto _ : state) {
    // Each pass has to start from empty curves and freshly set slots, or it would do different
    // work from the one before. That preparation is kept out of both clocks, the library's and the
    // one below.
    state.PauseTiming();
    g.api.ClearAllData();
    sink.SetSlots(ids, slotList);
    state.ResumeTiming();
    // The ratio in main comes from this clock, which spans just the replay, and not from the time
    // the library reports.
    const auto t0 = std::chrono::steady_clock::now();
    for (const OSC_DATA& d : records) sink.ReplayRecord(d);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_record[0].Add(total, state.iterations());
}

void BM_PlainPushes(benchmark::State& state) {
  static const std::vector<OSC_DATA> records = Records();
  Graph g;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g.api.ClearAllData();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    for (const OSC_DATA& d : records) {
      // The six curves of this record's module, found by the order in which Graph made them.
      CCurveBase* const* curves = &g.curves[static_cast<std::size_t>(d.nModuleID * kChannels)];
      for (int j = 0; j < kRowsPerRecord; ++j) {
        int c = 0;
        for (const auto& [number, samples] : d.channels) {
          // The low 16 bits are taken as a signed number and scaled by a tenth: 40,599 becomes
          // -24,937 and is pushed as -2493.7.
          curves[c++]->PushData(
              static_cast<float>(static_cast<std::int16_t>(samples[static_cast<std::size_t>(j)])) / 10.0f, 1);
        }
        // The length grows by one row once the last module has pushed row j. The other modules'
        // records of the same round came earlier, so by then all 36 curves hold that row.
        if (d.nModuleID == kModules - 1) g.api.AddDataLen();
      }
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_record[1].Add(total, state.iterations());
}

QStringList Steps() {
  QStringList s;
  for (int i = 0; i < 28; ++i) s << QString::number(i);
  return s;
}

void BM_ChannelGrid(benchmark::State& state) {
  const QStringList steps = Steps();
  double total = 0;
  for (auto _ : state) {
    // The clock is read outside the inner block, so destroying the grid counts as well as building
    // it; BM_PlainTree is timed the same way.
    const auto t0 = std::chrono::steady_clock::now();
    {
      CPropGrid grid;
      grid.resize(300, 600);
      std::vector<CPropItem*> items;
      for (int m = 0; m < kGridModules; ++m) {
        CPropItem* g = grid.AddGroup(nullptr, QString("Module_%1").arg(m + 1, 2, 10, QChar('0')));
        for (int c = 0; c < kChannels; ++c) {
          CPropItem* ch = grid.AddGroup(g, QString("%1: 0-(空)()").arg(c + 1));
          // Five items are stored per channel group, in this fixed order. The refresh below steps
          // by five and relies on it: i is the Shown check and i + 3 the Y step list.
          items.push_back(grid.AddCheck(ch, "Shown", 1));
          items.push_back(grid.AddCheck(ch, "Own scale", 0));
          items.push_back(grid.AddColour(ch, "Colour", 0x0000FF));
          items.push_back(grid.AddList(ch, "Y step", steps[0], steps));
          items.push_back(grid.AddTwoButtons(ch, "Move", m, c));
        }
      }
      // A refresh: every title and value written again.
      for (std::size_t i = 0; i < items.size(); i += 5) {
        grid.SetInt(items[i], 0);
        grid.SetText(items[i + 3], steps[5]);
        items[i]->Parent()->SetName(QString("%1: 11-Speed(rpm)").arg(i % 6 + 1));
      }
      grid.show();
      // Handles the pending events inside the timing, so that the work put off until the widget is
      // shown is counted too.
      QApplication::processEvents();
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_grid[0].Add(total, state.iterations());
}

void BM_PlainTree(benchmark::State& state) {
  const QStringList steps = Steps();
  const char* names[5] = {"Shown", "Own scale", "Colour", "Y step", "Move"};
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    {
      // The model is declared before the view, so the view goes first when the block ends; a view
      // does not own its model.
      QStandardItemModel model;
      model.setColumnCount(2);
      QTreeView view;
      view.setModel(&model);
      view.resize(300, 600);
      std::vector<QStandardItem*> values;
      std::vector<QStandardItem*> titles;
      for (int m = 0; m < kGridModules; ++m) {
        auto* g = new QStandardItem(QString("Module_%1").arg(m + 1, 2, 10, QChar('0')));
        // Appending hands the items to the model, which deletes them at the end of the block. The
        // raw pointers kept in values and titles are valid until then.
        model.appendRow({g, new QStandardItem()});
        for (int c = 0; c < kChannels; ++c) {
          auto* ch = new QStandardItem(QString("%1: 0-(空)()").arg(c + 1));
          g->appendRow({ch, new QStandardItem()});
          titles.push_back(ch);
          for (const char* n : names) {
            // Compares pointers, not text: n is a copy of an entry of names, so this holds for the
            // Y step row alone.
            auto* v = new QStandardItem(n == names[3] ? steps[0] : QString());
            ch->appendRow({new QStandardItem(n), v});
            values.push_back(v);
          }
        }
      }
      // A QTreeView starts collapsed. Expanding it brings all 16 + 96 + 480 = 592 rows into the
      // layout.
      view.expandAll();
      for (std::size_t i = 0; i < values.size(); i += 5) {
        values[i]->setData(0, Qt::UserRole);
        values[i + 3]->setText(steps[5]);
        // There is one title for every five values, so value 10 belongs to title 2.
        titles[i / 5]->setText(QString("%1: 11-Speed(rpm)").arg(i % 6 + 1));
      }
      view.show();
      QApplication::processEvents();
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_grid[1].Add(total, state.iterations());
}

// The fixed iteration count is appended to the benchmark's name as /iterations:2, which is why the
// patterns in main end with a slash.
BENCHMARK(BM_RecordPath)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPushes)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelGrid)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTree)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Windows without a display: offscreen, as the other benchmarks run.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt picks its platform plugin when this object is built, so the variable must be set before it,
  // and no widget may be made earlier.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Each against its reference, in turns.
  if (BenchmarkFilterGiven()) {
    // With a filter the caller chooses what runs. A benchmark left out has no passes, and its
    // figure is skipped below.
    RunAll();
  } else {
    RunInTurns({"^BM_RecordPath/", "^BM_PlainPushes/"}, kRounds);
    RunInTurns({"^BM_ChannelGrid/", "^BM_PlainTree/"}, kRounds);
  }
  benchmark::Shutdown();
  const double record[2] = {g_record[0].Each(), g_record[1].Each()};
  const double grid[2] = {g_grid[0].Each(), g_grid[1].Each()};
  const bool ok = !TurnsReporter().Failed();
  if (ok && record[0] > 0 && record[1] > 0) {
    std::printf("\nrecord path, %d modules x %d channels, %d rows each: %.2f ms against %.2f ms of plain pushes\n",
                kModules, kChannels, kRecordsPerModule * kRowsPerRecord, record[0] * 1e3, record[1] * 1e3);
    PrintFigure("record path against plain pushes: ratio", record[0] / record[1], kRecordTarget, true, false, "%.2f");
  }
  if (ok && grid[0] > 0 && grid[1] > 0) {
    std::printf(
        "channel grid, %d modules (%d channel groups, %d items), built and refreshed: %.2f ms against "
        "%.2f ms of a plain tree\n",
        kGridModules, kGridModules * kChannels, kGridModules * kChannels * 5, grid[0] * 1e3, grid[1] * 1e3);
    PrintFigure("channel grid against a plain tree: ratio", grid[0] / grid[1], kGridTarget, true, false, "%.2f");
  }
  return BenchmarkStatus();
}
