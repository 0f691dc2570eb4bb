// The parameter grid against a QTreeView over a QStandardItemModel with the
// same rows (groups of 50 codes, nine columns, check boxes, colours): filling
// the grid with 500, 2,000 and 5,000 codes, and refreshing every value after
// all of them changed. Counters: "ratio" (baseline time / grid time for the
// update itself, the median of turns that run both; target at least 5),
// "ratio_painted" (the same with the next painted frame of each view), and
// the milliseconds of each (a refresh of 5,000 values, painted, is held to
// 16 ms, one frame). The grid keeps a picture of each painted row, so a turn
// after the first finds the unchanged cells drawn; "grid_first_painted_ms" is
// the first turn, whose frame draws every visible cell.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "funtctl.h"
#include "paramcatalog/funcode.h"
#include "ratioreporter.h"
#include "winui/colors.h"

namespace {

constexpr int kCodesPerGroup = 50;
constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;

struct Codes {
  std::deque<CFunCode> store;
  std::vector<CFunCode*> list;
  explicit Codes(int n) {
    for (int i = 0; i < n; ++i) {
      CFunCode c;
      c.number = QString::asprintf("H%02d-%02d", i / kCodesPerGroup, i % kCodesPerGroup);
      c.name = QStringLiteral("Parameter %1").arg(i);
      c.groupNumber = QString::asprintf("H%02d", i / kCodesPerGroup);
      c.groupName = QStringLiteral("Group %1").arg(i / kCodesPerGroup);
      c.decimals = i % 3;
      c.radixKind = i % 7 == 0 ? 2 : 1;
      c.unit = QStringLiteral("rpm");
      c.minimum = 0;
      c.maximum = 65535;
      c.defaultValue = 0;
      c.defaultText = QStringLiteral("0");
      c.attribute = 1 + i % 3;
      c.curValue = c.amendValue = static_cast<unsigned>(i % 4);
      store.push_back(c);
      list.push_back(&store.back());
    }
  }
  void ChangeAll(unsigned turn) {
    for (CFunCode* c : list) c->SetAmendValue((c->GetCurValue() + turn) % 5);
  }
};

// The baseline: one item per cell.
struct Baseline {
  QStandardItemModel model;
  QTreeView view;
  std::vector<std::vector<QStandardItem*>> rows;  // per code: its nine items
  Baseline() {
    view.setUniformRowHeights(true);
    view.resize(kViewWidth, kViewHeight);
    view.setModel(&model);
    view.show();
  }
  static void Colour(std::vector<QStandardItem*>& items, const CFunCode* c) {
    COLORREF cell = 0, row = 0;
    const int state = CFunTCtl::GetRowColours(c, &cell, &row);
    for (int col = 1; col <= 7; ++col) {
      if (state == CFunTCtl::kStateDefault) items[static_cast<size_t>(col)]->setData(QVariant(), Qt::BackgroundRole);
      else items[static_cast<size_t>(col)]->setBackground(win::ToQColor(col == 2 ? cell : row));
    }
  }
  void Fill(const std::vector<CFunCode*>& codes) {
    model.clear();
    rows.clear();
    model.setColumnCount(CFunTreeModel::kColumns);
    QStandardItem* group = nullptr;
    QString previous;
    for (CFunCode* c : codes) {
      const QString name = c->GetFunCodeGroupName();
      if (!group || name != previous) {
        previous = name;
        group = new QStandardItem(name.section(' ', 0, 0));
        group->setCheckable(true);
        model.appendRow({group, new QStandardItem(name.section(' ', 1))});
      }
      std::vector<QStandardItem*> items = {new QStandardItem(c->number),
                                           new QStandardItem(c->name),
                                           new QStandardItem(c->GetFCodeShowValue(0)),
                                           new QStandardItem(c->GetDefaultValue()),
                                           new QStandardItem(c->GetFunCodeArea()),
                                           new QStandardItem(c->unit),
                                           new QStandardItem(c->changeAttrText),
                                           new QStandardItem(c->attributeText),
                                           new QStandardItem(c->remark)};
      items[0]->setCheckable(true);
      Colour(items, c);
      group->appendRow(QList<QStandardItem*>(items.begin(), items.end()));
      rows.push_back(std::move(items));
    }
    view.expandAll();
  }
  void Refresh(const std::vector<CFunCode*>& codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
      auto& items = rows[i];
      items[2]->setText(codes[i]->GetFCodeShowValue(0));
      items[0]->setCheckState(codes[i]->ValueIsChanged(0, 0) ? Qt::Checked : Qt::Unchecked);
      Colour(items, codes[i]);
    }
  }
};

struct Ours {
  CParamListModel model;
  CFunTCtl grid;
  explicit Ours(const std::vector<CFunCode*>& codes) {
    model.LoadCodesForTest("Bench", 0, {codes}, 0);
    grid.SetListModel(&model);
    grid.InitColumns();
    grid.resize(kViewWidth, kViewHeight);
    grid.show();
    grid.ExpandAllGroups(true);
  }
};

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// One turn: the grid's update, then its frame; the baseline's update, then its frame.
struct Turn {
  double gridWork, gridFrame, baseWork, baseFrame;
};

void Report(benchmark::State& state, const std::vector<Turn>& turns) {
  if (turns.empty()) return;
  std::vector<double> work, frame, gridWork, gridTotal, baseWork, baseTotal;
  for (const Turn& t : turns) {
    work.push_back(t.baseWork / t.gridWork);
    frame.push_back((t.baseWork + t.baseFrame) / (t.gridWork + t.gridFrame));
    gridWork.push_back(t.gridWork);
    gridTotal.push_back(t.gridWork + t.gridFrame);
    baseWork.push_back(t.baseWork);
    baseTotal.push_back(t.baseWork + t.baseFrame);
  }
  state.counters["ratio"] = Median(work);           // the update itself
  state.counters["ratio_painted"] = Median(frame);  // update plus the next painted frame
  state.counters["grid_ms"] = Median(gridWork) * 1e3;
  state.counters["grid_painted_ms"] = Median(gridTotal) * 1e3;
  state.counters["base_ms"] = Median(baseWork) * 1e3;
  state.counters["base_painted_ms"] = Median(baseTotal) * 1e3;
  state.counters["grid_first_painted_ms"] = (turns.front().gridWork + turns.front().gridFrame) * 1e3;
}

// Times one view's update and its next painted frame.
template <class Work>
void TimeView(QWidget& view, Work work, double& workSeconds, double& frameSeconds) {
  const auto a = Clock::now();
  work();
  const auto b = Clock::now();
  view.repaint();
  QApplication::processEvents();
  const auto c = Clock::now();
  workSeconds = Seconds(a, b);
  frameSeconds = Seconds(b, c);
}

// One turn of both views; which goes first is turned round every other turn,
// so that neither always meets the caches the other left.
template <class GridWork, class BaseWork>
Turn TimeTurn(QWidget& gridView, QWidget& baseView, GridWork grid, BaseWork base) {
  static bool baseFirst = false;
  Turn t{};
  if (baseFirst) TimeView(baseView, base, t.baseWork, t.baseFrame);
  TimeView(gridView, grid, t.gridWork, t.gridFrame);
  if (!baseFirst) TimeView(baseView, base, t.baseWork, t.baseFrame);
  baseFirst = !baseFirst;
  return t;
}

void BM_Fill(benchmark::State& state) {
  Codes codes(static_cast<int>(state.range(0)));
  Ours ours(codes.list);
  Baseline base;
  std::vector<Turn> turns;
  for (auto _ : state) {
    turns.push_back(TimeTurn(
        *ours.grid.viewport(), *base.view.viewport(), [&] { ours.grid.FillList(); }, [&] { base.Fill(codes.list); }));
  }
  Report(state, turns);
}
BENCHMARK(BM_Fill)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RefreshAll(benchmark::State& state) {
  Codes codes(static_cast<int>(state.range(0)));
  Ours ours(codes.list);
  ours.grid.FillList();
  Baseline base;
  base.Fill(codes.list);
  QApplication::processEvents();
  std::vector<Turn> turns;
  unsigned turn = 1;
  for (auto _ : state) {
    codes.ChangeAll(turn++);
    turns.push_back(TimeTurn(
        *ours.grid.viewport(), *base.view.viewport(), [&] { ours.grid.RefreshAllValues(); },
        [&] { base.Refresh(codes.list); }));
  }
  Report(state, turns);
}
BENCHMARK(BM_RefreshAll)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RunAll();
  benchmark::Shutdown();
  const RatioReporter& reporter = TurnsReporter();
  if (!reporter.Failed()) {
    for (const std::string& name : reporter.NamesWithPrefix("BM_")) {
      PrintFigure((name + ": standard item model against the grid, ratio").c_str(), reporter.Counter(name, "ratio"), 5,
                  false);
      if (name.rfind("BM_RefreshAll/5000/", 0) == 0)
        PrintFigure((name + ": painted refresh of 5,000 values, ms").c_str(), reporter.Counter(name, "grid_painted_ms"),
                    16, true, false, "%.2f");
    }
  }
  return BenchmarkStatus();
}
