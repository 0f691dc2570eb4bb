// Parameter workbooks against CSV: 5,000 codes exported to a workbook and
// read back, each against writing and reading the same codes as a CSV file
// with the same class. The counters "ratio" (workbook time / CSV time, the
// median of turns that run both) are held against the target of 5;
// "cpu_ratio" is the same for the processor time the two take (user and
// system), which a loaded machine's waits for the disk do not blur.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "paramcatalog/funcode.h"
#include "ratioreporter.h"
#include "sheetbridge/msexcelhelper.h"
#include "winui/msgbox.h"

namespace {

constexpr int kCodes = 5000;

// Shared by both benchmarks. `owned` keeps the codes alive while `codes` lists the same objects in
// the same order as the raw pointers the helper takes, so neither may change without the other.
// The temporary directory and the files in it go when the fixture is destroyed.
struct Fixture {
  QTemporaryDir dir;
  std::vector<std::unique_ptr<CFunCode>> owned;
  std::vector<CFunCode*> codes;
  _DeviceModel model;
  _DeviceRWInfo info;
  QString workbook, csv;
  Fixture() {
    CMessageBoxService::Instance()->SetScripted(true);
    model.strEquipment = "Elehydraulic_ProductLine";
    model.strModel = "QS7";
    model.strDetail = "QS7";
    model.strType = "Servo";
    model.strVersion = "1.0";
    for (int i = 0; i < kCodes; ++i) {
      auto c = std::make_unique<CFunCode>();
      // Each number is unique, from H00-00 to H49-99 for i = 4999. The read benchmark relies on
      // this: its map is keyed by text, and a repeated key would leave it short of kCodes entries.
      c->number = QString::asprintf("H%02d-%02d", i / 100, i % 100);
      c->name = QStringLiteral("Parameter %1").arg(i);
      c->decimals = i % 3;
      c->radixKind = i % 7 == 0 ? 2 : 1;
      c->unit = QStringLiteral("rpm");
      c->maximum = 65535;
      c->defaultValue = i % 2;
      c->defaultText = QString::number(i % 2);
      c->rangeText = QStringLiteral("0~65535");
      // Stays within the maximum of 65535: the last code gets 4999 * 13 = 64987, so the modulo
      // only matters if kCodes grows.
      c->SetCurValue(static_cast<unsigned>(i * 13 % 65536));
      // The raw pointer has to be taken before the move, which leaves c null.
      codes.push_back(c.get());
      owned.push_back(std::move(c));
    }
    workbook = dir.filePath("codes.xlsx");
    csv = dir.filePath("codes.csv");
    info.strFilePath = workbook;
    info.strDeviceName = "QS7_1";
  }
};

// Built on the first call, which both benchmarks make before their timed loop.
Fixture& Fix() {
  static Fixture f;
  return f;
}

// Processor time of the process so far (seconds).
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes a copy because nth_element reorders it. The input must not be empty; with an even count
// the upper middle value is returned, so 4, 5, 6, 7 gives 6.
double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

template <class Workbook, class Csv>
void AgainstCsv(benchmark::State& state, Workbook workbook, Csv csv) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios, books, csvs, cpuRatios;
  bool csvFirst = false;  // the two in turns, the order turned every other turn
  for (auto _ : state) {
    bool okBook = false, okCsv = false;
    double cpuBook = 0, cpuCsv = 0, tb = 0, tc = 0;
    for (int k = 0; k < 2; ++k) {
      // With csvFirst false, k = 0 gives false (workbook) and k = 1 gives true (CSV); with
      // csvFirst true the two swap.
      const bool isCsv = (k == 0) == csvFirst;
      const double c0 = CpuSeconds();
      const auto t0 = Clock::now();
      const bool ok = isCsv ? csv() : workbook();
      const double c1 = CpuSeconds();
      const double t = std::chrono::duration<double>(Clock::now() - t0).count();
      (isCsv ? okCsv : okBook) = ok;
      (isCsv ? cpuCsv : cpuBook) = c1 - c0;
      (isCsv ? tc : tb) = t;
    }
    csvFirst = !csvFirst;
    // Checked before anything is stored, so the times of a failed turn never reach the medians.
    // SkipWithError does not leave the loop by itself, hence the break.
    if (!okBook || !okCsv) {
      state.SkipWithError("an export or read failed");
      break;
    }
    books.push_back(tb);
    csvs.push_back(tc);
    ratios.push_back(tb / tc);
    // A CSV run too short for the processor clock to advance would divide by zero, so this list
    // can be shorter than ratios, or empty.
    if (cpuCsv > 0) cpuRatios.push_back(cpuBook / cpuCsv);
  }
  if (ratios.empty()) return;
  state.counters["ratio"] = Median(ratios);
  if (!cpuRatios.empty()) state.counters["cpu_ratio"] = Median(cpuRatios);
  // These medians are taken separately, so their quotient need not equal "ratio": books 10, 20, 60
  // against csvs 5, 4, 10 give 20 / 5 = 4, but a median ratio of 5.
  state.counters["workbook_ms"] = Median(books) * 1e3;
  state.counters["csv_ms"] = Median(csvs) * 1e3;
}

void BM_ExportAgainstCsv(benchmark::State& state) {
  Fixture& f = Fix();
  CMSExcelHelper helper;
  AgainstCsv(
      state, [&] { return helper.WriteIntegrationDataToExcel(f.info, f.model, &f.codes, true) == 0; },
      [&] { return helper.WriteIntegrationDataToCSV(f.csv, "QS7_1", f.model, &f.codes) == 0; });
}
BENCHMARK(BM_ExportAgainstCsv)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ReadAgainstCsv(benchmark::State& state) {
  Fixture& f = Fix();
  CMSExcelHelper helper;
  // Both files are written before timing starts, so the turns measure reading alone and this
  // benchmark can run without the export one.
  helper.WriteIntegrationDataToExcel(f.info, f.model, &f.codes, true);
  helper.WriteIntegrationDataToCSV(f.csv, "QS7_1", f.model, &f.codes);
  AgainstCsv(
      state,
      [&] {
        // A fresh map for every read, so entries from an earlier turn cannot satisfy the size
        // check.
        std::map<QString, QString> values;
        return helper.ReadIntegrationDataFromExcel(f.workbook, f.model, values) == 0 && values.size() == kCodes;
      },
      [&] {
        std::map<QString, QString> values;
        return helper.ReadIntegrationDataFromCSV(f.csv, f.model, values) == 0 && values.size() == kCodes;
      });
}
BENCHMARK(BM_ReadAgainstCsv)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunAll();
  benchmark::Shutdown();
  const RatioReporter& reporter = TurnsReporter();
  if (!reporter.Failed()) {
    for (const char* name : {"BM_ExportAgainstCsv", "BM_ReadAgainstCsv"}) {
      // The library appends the minimum time to the run's name after a slash, so the run is found
      // by prefix. A benchmark filtered out on the command line has no run and is passed over.
      const std::vector<std::string> runs = reporter.NamesWithPrefix(std::string(name) + "/");
      if (runs.empty()) continue;
      const std::string what = std::string(name) + ": workbook against CSV, ratio";
      PrintFigure(what.c_str(), reporter.Counter(runs.front(), "ratio"), 5);
    }
  }
  return BenchmarkStatus();
}
