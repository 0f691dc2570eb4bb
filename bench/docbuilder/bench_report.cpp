// A debugging report of 93 pictures (1024 x 768, every other one BMP and
// PNG) built in the builder's slots and saved as a .docx, against zipping
// the same picture files into an archive with libzip, in the same run
// (target: at most 2).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "docbuilder/debugprinter.h"
#include "ratioreporter.h"

namespace {

constexpr int kPictures = 93;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The pictures are made once, in the constructor, and both sides read the same files, so neither
// time includes drawing them. Build adds its times to seconds: index 0 for the report, index 1 for
// the zip.
struct Rig {
  QTemporaryDir dir;
  QStringList pictures;
  double seconds[2] = {0, 0};
  Rig() {
    // The fixed seed draws the same curves at each start, so the work stays comparable between
    // runs.
    QRandomGenerator random(41);
    for (int i = 0; i < kPictures; ++i) {
      // A scope-like picture: a grid and a few noisy curves.
      QImage img(kWidth, kHeight, QImage::Format_RGB888);
      img.fill(Qt::black);
      QPainter p(&img);
      p.setPen(QColor(60, 60, 60));
      for (int x = 0; x < kWidth; x += 64) p.drawLine(x, 0, x, kHeight);
      for (int y = 0; y < kHeight; y += 64) p.drawLine(0, y, kWidth, y);
      for (int c = 0; c < 4; ++c) {
        p.setPen(QColor::fromHsv((c * 90 + i * 7) % 360, 255, 255));
        int last = kHeight / 2;
        for (int x = 1; x < kWidth; ++x) {
          // bounded(9) gives 0 to 8, so a curve moves by -4 to 4 rows a column; the clamp keeps it
          // within rows 0 to 767.
          const int y = std::clamp(last + static_cast<int>(random.bounded(9)) - 4, 0, kHeight - 1);
          p.drawLine(x - 1, last, x, y);
          last = y;
        }
      }
      p.end();
      // The suffix decides the format that save writes: even i give BMP and odd i PNG, 47 and 46
      // files of the 93.
      const QString path = dir.filePath(QStringLiteral("pic%1.%2").arg(i).arg(i % 2 ? "png" : "bmp"));
      img.save(path);
      pictures << path;
    }
  }
  // The printer is one shared instance, so the items of an earlier round are cleared first. The
  // numbers given to the Add calls run on without a gap: 0 to 2 for header, title and footer, 3 to
  // 6 for the tables, 7 to 99 for the pictures. The casts are unchecked, so each must name the
  // type its Add call really returns.
  bool Report(int round) {
    CDebugPrinter* printer = CDebugPrinter::GetInstance();
    printer->ClearItems();
    printer->SetDebugInfoPath(dir.filePath(QStringLiteral("report-%1.docx").arg(round)));
    static_cast<CPageHeaderInfo*>(printer->AddPageHeader(0))->SetPageHeader(QStringLiteral("  Record"));
    printer->AddWordTital(1)->setTital(QStringLiteral("QS7_1 debugging report"));
    static_cast<CPageFooterInfo*>(printer->AddPageFooter(2))->SetPageFooter(QStringLiteral("2026-12-13 08:00:00 0"));
    for (int t = 0; t < 4; ++t) {
      auto* table = static_cast<COneCloumnTable*>(printer->AddTable_OneColumn(3 + t));
      table->setTital(QStringLiteral("%1.Section").arg(t + 1));
      for (int l = 0; l < 5; ++l) table->AddDeviceInfo(QStringLiteral("Line %1: text").arg(l));
    }
    for (int i = 0; i < kPictures; ++i) {
      static_cast<CImageDebugInfo*>(printer->AddImageInfo(7 + i))
          ->setImage(TitalSecond, QStringLiteral("%1.Picture").arg(i + 5), pictures[i]);
    }
    return printer->PrintAll() == 0;
  }
  bool Zip(int round) {
    const QByteArray path = dir.filePath(QStringLiteral("pictures-%1.zip").arg(round)).toLocal8Bit();
    int error = 0;
    // Build counts its rounds from 0 at each call, so a later turn meets the pictures-0.zip of an
    // earlier one; ZIP_TRUNCATE drops the old entries.
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return false;
    for (int i = 0; i < kPictures; ++i) {
      zip_source_t* src = zip_source_file(z, pictures[i].toLocal8Bit().constData(), 0, -1);
      if (!src || zip_file_add(z, QStringLiteral("media/image%1").arg(i).toUtf8().constData(), src, 0) < 0) {
        // libzip takes over a source only when the add succeeds, so a refused one is freed here
        // before the archive is discarded.
        if (src) zip_source_free(src);
        zip_discard(z);
        return false;
      }
    }
    // libzip reads the sources and writes the archive in this call, so the zip's real work is
    // timed here and the picture files must still exist.
    return zip_close(z) == 0;
  }
};

Rig* g_rig = nullptr;

void Build(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!(which == 0 ? g_rig->Report(round) : g_rig->Zip(round))) {
      state.SkipWithError("the file was not written");
      break;
    }
    ++round;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_rig->seconds[which] += s;
    state.SetIterationTime(s);
  }
}
BENCHMARK(Build)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_rig = new Rig;
  RunInTurns({"^Build/0/", "^Build/1/"}, 4);  // the report and the zip in turns
  // A failed run, or one without a zip time, prints no figure, which also keeps the division below
  // from a zero.
  if (!TurnsReporter().Failed() && g_rig->seconds[1] > 0) {
    std::printf("report of %d pictures: docx %.4f s, zip of the pictures %.4f s\n", kPictures, g_rig->seconds[0],
                g_rig->seconds[1]);
    PrintFigure("report against a zip of its pictures: ratio", g_rig->seconds[0] / g_rig->seconds[1], 2);
  }
  delete g_rig;
  benchmark::Shutdown();
  return BenchmarkStatus();
}
