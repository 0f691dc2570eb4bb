/*
 * Builds QFonts from GDI font descriptions. A Windows face name is first replaced by a substitute
 * family, then a CJK family is added behind it for glyphs the first one lacks. The GDI height is
 * turned into Qt's em size, for which cell heights are measured once per family list and cached.
 */
#include "winui/fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <mutex>

#include "winui/dialogunits.h"

namespace {

// So 549 still gives the normal cut and 550 the bold one.
constexpr int kBoldFrom = 550;         // GDI weight from which the bold cut is drawn
constexpr int kDefaultPixelSize = 12;  // characters of a height-0 font
constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;
constexpr int kDialogFontPoints = 8;   // "MS Shell Dlg" 8
constexpr qreal kMeasureSize = 100.0;  // px, size at which cell/em ratios are measured

const char* const kSansCjk = "Noto Sans CJK SC";
const char* const kSerifCjk = "Noto Serif CJK SC";
const char* const kSans = "Liberation Sans";
const char* const kSerif = "Liberation Serif";
const char* const kMono = "Liberation Mono";

const QHash<QString, QString>& Table() {
  // Built on first use; C++ makes this initialisation safe between threads. Keys must be lower
  // case, because lookups are lowered first.
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    for (const char* f : {"宋体", "simsun", "新宋体", "nsimsun", "楷体", "kaiti"})
      t.insert(QString::fromUtf8(f), kSerifCjk);
    for (const char* f : {"微软雅黑", "microsoft yahei", "黑体", "simhei", "幼圆", "youyuan"})
      t.insert(QString::fromUtf8(f), kSansCjk);
    for (const char* f : {"ms shell dlg", "ms shell dlg 2", "microsoft sans serif", "ms sans serif", "tahoma", "arial",
                          "segoe ui", "verdana"})
      t.insert(QString::fromUtf8(f), kSans);
    t.insert("times new roman", kSerif);
    for (const char* f : {"courier new", "consolas"}) t.insert(QString::fromUtf8(f), kMono);
    return t;
  }();
  return table;
}

// Cell height (ascent + descent) per pixel of em size, per family.
qreal CellRatio(const QFont& font) {
  static std::mutex mutex;
  static QHash<QString, qreal> cache;
  std::lock_guard<std::mutex> lock(mutex);
  // The key is the family list alone; the pixel size does not matter, as the probe sets its own.
  const QString key = font.families().join(',');
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QFont probe = font;
  probe.setPixelSize(static_cast<int>(kMeasureSize));
  const QFontMetricsF fm(probe);
  // The fallback keeps the ratio above zero, since MakeFont divides by it.
  const qreal ratio = fm.height() > 0 ? fm.height() / kMeasureSize : 1.0;
  cache.insert(key, ratio);
  return ratio;
}

}  // namespace

namespace win {

QString SubstituteFace(const QString& face) {
  const QString key = face.trimmed().toLower();
  auto it = Table().find(key);
  // An unknown face comes back trimmed but with its own case, for Qt to resolve.
  return it == Table().end() ? face.trimmed() : *it;
}

QFont MakeFont(int height, int weight, const QString& face, bool italic, bool underline) {
  const QString family = SubstituteFace(face.left(kFaceNameMax));
  const bool serif = family == kSerif || family == kSerifCjk;
  QFont font;
  // An empty face name falls back to the sans family.
  font.setFamilies({family.isEmpty() ? QString(kSans) : family, serif ? kSerifCjk : kSansCjk});
  font.setStyleHint(serif ? QFont::Serif : QFont::SansSerif);
  font.setWeight(weight >= kBoldFrom ? QFont::Bold : QFont::Normal);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setKerning(false);
  // In GDI a negative height is the em size and a positive one the cell height. So -12 gives 12
  // px, while 18 with a cell ratio of 1.5 also gives 12 px. The families must be set before this,
  // as the ratio is read from them.
  if (height < 0) {
    font.setPixelSize(-height);
  } else if (height > 0) {
    font.setPixelSize(std::max(1, qRound(height / CellRatio(font))));
  } else {
    font.setPixelSize(kDefaultPixelSize);
  }
  return font;
}

// Negative, so that MakeFont takes it as em size: 8 points are 8 * 96 / 72 = 10.67, rounded to
// -11.
int PointsToHeight(int points) { return -MulDiv(points, kScreenDpi, kPointsPerInch); }

QFont DialogFont() { return MakeFont(PointsToHeight(kDialogFontPoints), FW_NORMAL, "MS Shell Dlg"); }

}  // namespace win

QFont CreateFontIndirect(const LOGFONT& lf) {
  return win::MakeFont(lf.lfHeight, lf.lfWeight, lf.lfFaceName, lf.lfItalic != 0, lf.lfUnderline != 0);
}
