/*
 * Loads pictures from program-relative paths and paints them clipped, stretched or with one color
 * left out. The transparent variant first turns the key color into transparent pixels and then
 * takes the stretching path. Drawing a null image or into an empty rectangle does nothing.
 */
#include "winui/bitmap.h"

#include <QDir>
#include <QPainter>
#include <QWidget>

#include "win/paths.h"
#include "winui/colors.h"

bool LoadBitmapFile(const QString& path, QImage* image) {
  if (!image || path.isEmpty()) return false;
  QString native = win::ResolvePath(path);
  // A path still relative after resolving is taken from the program folder, not from the current
  // working directory.
  if (QDir::isRelativePath(native)) native = win::JoinPath(win::ProgramFolder(), native);
  QImage loaded;
  // The caller's image is assigned only after a successful load, so a failure leaves it as it was.
  if (!loaded.load(native)) return false;
  *image = loaded;
  return true;
}

QSize GetBitmapSize(const QImage& image) { return image.isNull() ? QSize(0, 0) : image.size(); }

// Clips and does not scale: a 100x20 image in a 60x50 rectangle shows its left 60 columns and all
// 20 rows.
void DrawBitmap(QPainter& p, const QImage& image, const QRect& rc) {
  if (image.isNull() || rc.width() <= 0 || rc.height() <= 0) return;
  const int w = std::min(image.width(), rc.width());
  const int h = std::min(image.height(), rc.height());
  p.drawImage(QPoint(rc.x(), rc.y()), image, QRect(0, 0, w, h));
}

void DrawStretchedBitmap(QPainter& p, const QImage& image, const QRect& rc) {
  if (image.isNull() || rc.width() <= 0 || rc.height() <= 0) return;
  p.save();
  // Smoothing would mix neighboring pixels and blur the edges of keyed-out areas.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(rc, image);
  p.restore();
}

void DrawTransparentBitmap(QPainter& p, const QImage& image, const QRect& rc, COLORREF key) {
  if (image.isNull() || rc.width() <= 0 || rc.height() <= 0) return;
  DrawStretchedBitmap(p, win::KeyOut(image, key), rc);
}

namespace win {

QImage KeyOut(const QImage& image, COLORREF key) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  // qRgb sets alpha to 255, and the comparison below forces the same on each pixel, so the image's
  // own alpha is ignored: key RGB(255, 0, 255) also matches 0x80FF00FF.
  const QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] | 0xFF000000u) == k) line[x] = 0;
  }
  return out;
}

QImage CaptureParentBackground(QWidget* widget) {
  QWidget* parent = widget ? widget->parentWidget() : nullptr;
  if (!parent || widget->width() <= 0 || widget->height() <= 0) return QImage();
  QImage img(widget->size(), QImage::Format_RGB32);
  img.fill(parent->palette().color(parent->backgroundRole()));
  // The region is in the parent's coordinates and its top left lands at the image's origin.
  // DrawChildren is left out, so the widget itself and its siblings are not painted into the
  // picture.
  parent->render(&img, QPoint(), QRegion(widget->geometry()), QWidget::DrawWindowBackground);
  return img;
}

}  // namespace win
