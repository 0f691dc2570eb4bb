// The fault-log export of 1,000 records (2,000 list rows) laid out with its
// titles, fonts, borders and merges, against the same texts in an
// unformatted workbook written by office::WriteXlsxFile, in the same run
// (target: at most 1.5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "kelqjournal/faultlog.h"
#include "office/officefiles.h"
#include "office/workbook.h"
#include "ratioreporter.h"
#include "winui/msgbox.h"

namespace {

constexpr int kRecords = 1000;

// Both variants write the same rows and order, built once before any timing, so making the record
// rows is not part of the measured time. The workbooks go to a temporary directory that is removed
// together with the Rig.
struct Rig {
  QTemporaryDir dir;
  std::vector<QStringList> rows;
  QStringList order = kelqlog::EmptyOrderRow();
  double seconds[2] = {0, 0};
  Rig() {
    // The values vary from record to record and stay within their fields: count runs from 1 to
    // 1000, faultCode repeats 0 to 399, and setFrequency runs from -1234 to 999 * 7 - 1234 = 5759.
    for (int r = 0; r < kRecords; ++r) {
      kelqlog::_SnapShot s;
      s.count = static_cast<std::uint16_t>(r + 1);
      s.first.faultCode = static_cast<std::int16_t>(r % 400);
      s.first.setFrequency = static_cast<std::int16_t>(r * 7 - 1234);
      s.first.busVoltage = 5400;
      // Copied only after first is filled, so both halves of a record hold equal values.
      s.latest = s.first;
      for (const QStringList& row : kelqlog::RecordRows(s)) rows.push_back(row);
    }
  }
  bool Formatted(int round) {
    QString saved;
    return kelqlog::ExportWorkbook(dir.filePath(QStringLiteral("log-%1.xlsx").arg(round)), QStringLiteral("Inverter_1"),
                                   rows, order, &saved, nullptr);
  }
  // The bare texts at the same cells.
  bool Plain(int round) {
    office::Workbook book;
    office::Sheet& sheet = book.sheets.emplace_back(QStringLiteral("故障信息表"));
    sheet.SetText(1, 1, QStringLiteral("Inverter_1_故障记录表"));
    const QStringList titles = kelqlog::RecordTitles();
    for (int c = 0; c < titles.size(); ++c) sheet.SetText(2, c + 1, titles[c]);
    // List index 0 lands in row 3, under the title and the column titles, so 2,000 rows fill rows
    // 3 to 2002.
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (int c = 0; c < rows[i].size(); ++c) sheet.SetText(static_cast<int>(i) + 3, c + 1, rows[i][c]);
    // For 2,000 rows p is 2005: rows 2003 and 2004 stay empty, the second title is in 2005, its
    // column titles in 2006 and the order in 2007.
    const int p = static_cast<int>(rows.size()) + 5;
    sheet.SetText(p, 1, QStringLiteral("Inverter_1_故障顺序表"));
    const QStringList orderTitles = kelqlog::OrderTitles();
    // The first order title is left out, and the others keep their own columns.
    for (int c = 1; c < orderTitles.size(); ++c) sheet.SetText(p + 1, c + 1, orderTitles[c]);
    for (int c = 0; c < order.size(); ++c) sheet.SetText(p + 2, c + 1, order[c]);
    QString error;
    return office::WriteXlsxFile(dir.filePath(QStringLiteral("plain-%1.xlsx").arg(round)), book, &error);
  }
};

Rig* g_rig = nullptr;

void Export(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!(which == 0 ? g_rig->Formatted(round) : g_rig->Plain(round))) {
      state.SkipWithError("the export failed");
      break;
    }
    ++round;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The sums live in the Rig and so add up over the rounds; a failed export has left the loop
    // before this line.
    g_rig->seconds[which] += s;
    state.SetIterationTime(s);
  }
}
// Two exports of each a round, the formatted one and the bare one in turns
// (RunInTurns: five rounds).
BENCHMARK(Export)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin when the application object is constructed, so this has to come
  // first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CMessageBoxService::Instance()->SetScripted(true);
  benchmark::Initialize(&argc, argv);
  // Export uses g_rig without a null check, so the Rig must exist before the runs start.
  g_rig = new Rig;
  RunInTurns({"^Export/0/", "^Export/1/"}, 5);
  if (!TurnsReporter().Failed() && g_rig->seconds[0] > 0 && g_rig->seconds[1] > 0) {
    std::printf("export of %d records: formatted %.4f s, bare texts %.4f s\n", kRecords, g_rig->seconds[0],
                g_rig->seconds[1]);
    PrintFigure("fault-log export against bare texts: ratio", g_rig->seconds[0] / g_rig->seconds[1], 1.5);
  }
  delete g_rig;
  benchmark::Shutdown();
  return BenchmarkStatus();
}
