// Three ratios of the mapping page, each against a plain reference in the
// same run:
//  - the read of all 30 drives (16 entries, two words each) by the page's
//    worker on a simulated bus paced at 115200 baud, against the same 960
//    module reads in a plain loop on this thread (target: at most 1.2);
//  - the largest gap between ticks of a 10 ms timer on the UI thread while
//    the worker reads, against its largest gap idle (target: at most 3);
//  - the export of 30 drives laid out through CExcelAutomation, against the
//    same texts in an unformatted workbook written by the same writer
//    (target: at most 2).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "mappingdesk/pdocommproc.h"
#include "mappingdesk/pdomodel.h"
#include "office/excelautomation.h"
#include "office/officefiles.h"
#include "office/workbook.h"
#include "pdokit/pdosheet.h"
#include "pdotestbus.h"
#include "ratioreporter.h"
#include "winui/msgbox.h"

namespace {

constexpr unsigned kBaud = 115200;
constexpr int kPort = 63;
constexpr int kDrives = 30;
constexpr int kTimerMs = 10;

struct Rig {
  pdotest::MappingBus bus;
  CPDOModel model;
  CPDOCommProc comm{&model};
  QWidget page;
  bool ok = false;
  qint64 maxGapMs = 0;

  Rig() {
    std::vector<pdotest::BusDrive> drives;
    for (int a = 1; a <= kDrives; ++a) drives.push_back({a, "Inverter/470_Inv", "Inverter", "470_Inv", "1.1"});
    bus.line.SetLineBaud(kBaud);
    if (!bus.Start(drives, kPort)) return;
    model.SetDevice("TQ470_1", &bus.device);
    model.ResetDriveKinds();
    model.UpdateOnlineStates();
    model.UpdateDriveKinds();
    comm.SetDevice("TQ470_1");
    comm.SetPageWindow(&page);
    ok = model.CountOnline() == kDrives;
  }
  ~Rig() {
    comm.StopReadAll();
    bus.Stop();
  }

  // Runs the event loop with a 10 ms timer until `done` says so; the largest
  // gap between its ticks.
  static qint64 TimerGap(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 gap = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      const qint64 now = clock.elapsed();
      gap = std::max(gap, now - last);
      if (qEnvironmentVariableIsSet("ZELK_BENCH_GAPS") && now - last > 3 * kTimerMs)
        std::fprintf(stderr, "gap %lld ms at %lld ms\n", static_cast<long long>(now - last),
                     static_cast<long long>(now));
      last = now;
      if (done()) loop.quit();
    });
    clock.start();
    tick.start(kTimerMs);
    loop.exec();
    return gap;
  }

  bool Worker() {
    if (comm.StartReadAll() != 1) return false;
    maxGapMs = std::max(maxGapMs, TimerGap([this] { return !comm.IsBusy(); }));
    QCoreApplication::processEvents();
    return !comm.ReadAllHadProblems();
  }

  // The same word reads in a plain loop on this thread.
  bool Plain() {
    for (int slot = 0; slot < kDrives; ++slot) {
      pdokit::tagDriveAccess drive;
      const std::vector<CFunCode*>* rx = nullptr;
      const std::vector<CFunCode*>* tx = nullptr;
      if (!comm.PrepareDrive(slot, &drive, &rx, &tx)) return false;
      for (const std::vector<_PeerFun>& group : model.drives[static_cast<std::size_t>(slot)].groups) {
        for (const _PeerFun& entry : group) {
          unsigned w1 = 0, w2 = 0;
          if (pdokit::ReadEntryWords(drive, entry, &w1, &w2) != pdokit::kReadDone) return false;
        }
      }
    }
    return true;
  }
};

// ---- export ------------------------------------------------------------------------

pdokit::tagSheetDrive SheetDrive(int number) {
  pdokit::tagSheetDrive d;
  d.number = number;
  for (int k = 0; k < pdokit::kBlockRows; ++k) {
    for (pdokit::tagSheetEntry* e : {&d.out[static_cast<std::size_t>(k)], &d.in[static_cast<std::size_t>(k)]}) {
      e->mapped = (k + number) % 3 != 0;
      e->number = QStringLiteral("H0E-%1").arg(k + 10, 2, 10, QLatin1Char('0'));
      e->word1Param = QStringLiteral("H1D-%1").arg(2 * k, 2, 10, QLatin1Char('0'));
      e->word2Param = QStringLiteral("H1D-%1").arg(2 * k + 1, 2, 10, QLatin1Char('0'));
      e->word1 = 0x200E;
      e->word2 = ((k + 11) << 8) | 0x10;
      e->width = k % 2 ? 32 : 16;
    }
  }
  return d;
}

struct ExportRig {
  QTemporaryDir dir;
  office::Workbook plainTexts;  // the automated sheet's values, nothing else
  double seconds[2] = {0, 0};
  double saveSeconds = 0;  // of the automated runs, their SaveAs

  bool Automated(int round) {
    CExcelAutomation xl;
    if (!xl.StartExcel() || !xl.AddSheet(QStringLiteral("Online"))) return false;
    pdokit::tagSheetTexts texts{QStringLiteral("Drives online"), QStringLiteral("Drives exported"),
                                QStringLiteral("Drive"),         QStringLiteral("Parameter"),
                                QStringLiteral("Value"),         QStringLiteral("PLC Q"),
                                QStringLiteral("PLC I")};
    pdokit::CPDOSheetWriter sheet(xl, texts, 100, 200);
    sheet.WriteHeader(kDrives, kDrives);
    for (int n = 1; n <= kDrives; ++n) sheet.WriteDriveBlock(SheetDrive(n));
    sheet.WriteFooter();
    if (plainTexts.sheets.empty() && xl.Book() && !xl.Book()->sheets.empty()) {
      office::Sheet copy(xl.Book()->sheets.front().Name());
      for (const auto& [row, cells] : xl.Book()->sheets.front().Rows())
        for (const auto& [column, value] : cells) copy.SetValue(row, column, value);
      plainTexts.sheets.push_back(std::move(copy));
    }
    const auto t0 = std::chrono::steady_clock::now();
    const bool saved = xl.SaveAs(dir.filePath(QStringLiteral("automated-%1.xlsx").arg(round)));
    saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    xl.Close();
    return saved;
  }
  bool Plain(int round) {
    office::Workbook book;
    office::Sheet& sheet = book.sheets.emplace_back(plainTexts.sheets.front().Name());
    for (const auto& [row, cells] : plainTexts.sheets.front().Rows())
      for (const auto& [column, value] : cells) sheet.SetValue(row, column, value);
    QString error;
    return office::WriteXlsxFile(dir.filePath(QStringLiteral("plain-%1.xlsx").arg(round)), book, &error);
  }
};

ExportRig* g_export = nullptr;

void Export(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!(which == 0 ? g_export->Automated(round) : g_export->Plain(round))) {
      state.SkipWithError("the export failed");
      break;
    }
    ++round;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_export->seconds[which] += s;
    state.SetIterationTime(s);
  }
}
// The automated run first: it gives the plain run its texts. Both run
// before the simulated bus starts.
BENCHMARK(Export)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- read of all drives ----------------------------------------------------------

Rig* g_rig = nullptr;
double g_readSeconds[2] = {0, 0};
qint64 g_idleGapMs = 0;

void ReadAll(benchmark::State& state) {
  if (!g_rig) g_rig = new Rig;  // after the export: its threads stay out of that figure
  Rig& rig = *g_rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated bus or service");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!(which == 0 ? rig.Worker() : rig.Plain())) {
      state.SkipWithError("the read failed");
      break;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_readSeconds[which] += s;
    state.SetIterationTime(s);
  }
}
// One read of each a round, the plain loop and the worker in turns
// (RunInTurns: two rounds).
BENCHMARK(ReadAll)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// As long as one read of all, with the bus and its monitor as they were.
void IdleTimer(benchmark::State& state) {
  const qint64 ms = g_readSeconds[0] > 0 ? static_cast<qint64>(g_readSeconds[0] * 1000 / 2) : 1000;
  for (auto _ : state) {
    QElapsedTimer run;
    run.start();
    g_idleGapMs = std::max(g_idleGapMs, Rig::TimerGap([&] { return run.elapsed() >= ms; }));
  }
}
BENCHMARK(IdleTimer)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  benchmark::Initialize(&argc, argv);
  g_export = new ExportRig;
  // The two exports in turns (four rounds of five); then the reads.
  if (BenchmarkFilterGiven()) {
    RunAll();
  } else {
    RunInTurns({"^Export/0/", "^Export/1/"}, 4);
    RunInTurns({"^ReadAll/1/", "^ReadAll/0/"}, 2);
    RunAll("^IdleTimer/");
  }
  // A figure only from work that succeeded: a failed read or export is named
  // below and the program fails.
  const bool ok = !TurnsReporter().Failed();
  if (ok && g_readSeconds[0] > 0 && g_readSeconds[1] > 0) {
    std::printf("read of all %d drives at %u baud: worker %.3f s, plain loop %.3f s\n", kDrives, kBaud,
                g_readSeconds[0], g_readSeconds[1]);
    PrintFigure("read of all drives against a plain loop: ratio", g_readSeconds[0] / g_readSeconds[1], 1.2);
  }
  if (ok && g_idleGapMs > 0 && g_rig) {
    std::printf("%d ms UI timer: largest gap during the read %lld ms, idle %lld ms\n", kTimerMs,
                static_cast<long long>(g_rig->maxGapMs), static_cast<long long>(g_idleGapMs));
    PrintFigure("UI timer gap during the read against idle: ratio",
                static_cast<double>(g_rig->maxGapMs) / static_cast<double>(g_idleGapMs), 3, true, false, "%.2f");
  }
  if (ok && g_export->seconds[0] > 0 && g_export->seconds[1] > 0) {
    std::printf("export of %d drives: automation %.4f s, unformatted workbook %.4f s\n", kDrives, g_export->seconds[0],
                g_export->seconds[1]);
    PrintFigure("export against a plain workbook: ratio", g_export->seconds[0] / g_export->seconds[1], 2);
  }
  if (ok && g_export->saveSeconds > 0)
    std::printf("  of the automation: saving %.4f s, laying out %.4f s\n", g_export->saveSeconds,
                g_export->seconds[0] - g_export->saveSeconds);
  delete g_export;
  delete g_rig;
  benchmark::Shutdown();
  return BenchmarkStatus();
}
