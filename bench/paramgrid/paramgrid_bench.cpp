// The parameter grid against a QTreeView over a QStandardItemModel with the
// same rows (groups of 50 codes, nine columns, check boxes, colours): filling
// the grid with 500, 2,000 and 5,000 codes, and refreshing every value after
// all of them changed. Counters: "ratio" (baseline time / grid time, the
// median of turns that run both; target at least 5) and the grid's own
// milliseconds (a refresh of 5,000 values is held to 16 ms, one frame).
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

void Report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& base) {
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.size(); ++i) ratios.push_back(base[i] / ours[i]);
  if (ratios.empty()) return;
  state.counters["ratio"] = Median(ratios);
  state.counters["grid_ms"] = Median(ours) * 1e3;
  state.counters["baseline_ms"] = Median(base) * 1e3;
}

void BM_Fill(benchmark::State& state) {
  Codes codes(static_cast<int>(state.range(0)));
  Ours ours(codes.list);
  Baseline base;
  std::vector<double> o, b;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ours.grid.FillList();
    QApplication::processEvents();
    const auto t1 = Clock::now();
    base.Fill(codes.list);
    QApplication::processEvents();
    const auto t2 = Clock::now();
    o.push_back(Seconds(t0, t1));
    b.push_back(Seconds(t1, t2));
  }
  Report(state, o, b);
}
BENCHMARK(BM_Fill)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RefreshAll(benchmark::State& state) {
  Codes codes(static_cast<int>(state.range(0)));
  Ours ours(codes.list);
  ours.grid.FillList();
  Baseline base;
  base.Fill(codes.list);
  QApplication::processEvents();
  std::vector<double> o, b;
  unsigned turn = 1;
  for (auto _ : state) {
    codes.ChangeAll(turn++);
    const auto t0 = Clock::now();
    ours.grid.RefreshAllValues();
    QApplication::processEvents();
    const auto t1 = Clock::now();
    base.Refresh(codes.list);
    QApplication::processEvents();
    const auto t2 = Clock::now();
    o.push_back(Seconds(t0, t1));
    b.push_back(Seconds(t1, t2));
  }
  Report(state, o, b);
}
BENCHMARK(BM_RefreshAll)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
