// Bitmaps: stands in for CBitmap / HBITMAP (here a QImage; a null image is an
// empty bitmap object), LoadImage from a file, BitBlt / StretchBlt copies,
// TransparentBlt (colour-keyed copies) and the copy of what lies under a
// window that a control takes at its first erase.
//
// Files may be BMP or PNG. A relative path (backslashes allowed) is taken
// from the program folder, which is the working folder of the original
// program. A missing or unreadable file leaves the image as it was; drawing
// an empty image draws nothing, and its size is (0, 0).
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "win/types.h"

class QPainter;
class QWidget;

// Loads a bitmap file into *image (LoadImage, LR_LOADFROMFILE). True when
// loaded; on failure *image is unchanged.
bool LoadBitmapFile(const QString& path, QImage* image);

// Width and height; (0, 0) for an empty image.
QSize GetBitmapSize(const QImage& image);

// Copies the image unscaled to rc's top-left corner, clipped to rc's size.
void DrawBitmap(QPainter& p, const QImage& image, const QRect& rc);
// Stretches the whole image into rc (nearest pixel, as StretchBlt).
void DrawStretchedBitmap(QPainter& p, const QImage& image, const QRect& rc);
// Stretches the whole image into rc leaving out every pixel of colour `key`.
void DrawTransparentBitmap(QPainter& p, const QImage& image, const QRect& rc, COLORREF key);

namespace win {

// The image with every pixel of colour `key` made fully transparent.
QImage KeyOut(const QImage& image, COLORREF key);

// What the parent paints under `widget` (its background and its own
// painting, without other children), as big as the widget. Empty without a
// parent. A control that shows its parent through itself keeps this copy.
QImage CaptureParentBackground(QWidget* widget);

}  // namespace win
