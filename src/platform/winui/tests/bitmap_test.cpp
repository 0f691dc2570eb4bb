/*
 * Paints a small source picture onto a white 8 x 8 canvas and reads single pixels back as COLORREF
 * to see what was drawn and what was left alone. The painter is ended before the canvas is read.
 * The loading test reuses one image throughout, so a failed load can be seen to leave the earlier
 * picture in place.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "winui/bitmap.h"
#include "winui/colors.h"

namespace {

COLORREF Pixel(const QImage& img, int x, int y) { return win::ToColorRef(img.pixel(x, y)); }

QImage Canvas() {
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// 2 x 2: red, key / green, blue.
QImage Source(COLORREF key) {
  QImage src(2, 2, QImage::Format_RGB32);
  src.setPixel(0, 0, qRgb(255, 0, 0));
  src.setPixel(1, 0, qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
  src.setPixel(0, 1, qRgb(0, 255, 0));
  src.setPixel(1, 1, qRgb(0, 0, 255));
  return src;
}

TEST(Bitmaps, TransparentBlitStretchesAndLeavesTheKeyOut) {
  constexpr COLORREF kKey = 0x1E2BCC;
  QImage canvas = Canvas();
  QPainter p(&canvas);
  // Doubling makes a source pixel cover a 2 x 2 block, so the key at source (1, 0) stands for
  // canvas columns 2 to 3 in rows 0 to 1.
  DrawTransparentBitmap(p, Source(kKey), QRect(0, 0, 4, 4), kKey);
  p.end();
  EXPECT_EQ(Pixel(canvas, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(canvas, 1, 1), RGB(255, 0, 0));      // stretched 2x
  EXPECT_EQ(Pixel(canvas, 3, 0), RGB(255, 255, 255));  // the key's quarter shows what was there
  EXPECT_EQ(Pixel(canvas, 2, 1), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(canvas, 1, 3), RGB(0, 255, 0));
  EXPECT_EQ(Pixel(canvas, 3, 3), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(canvas, 4, 4), RGB(255, 255, 255));
}

TEST(Bitmaps, CopiesClipAndEmptyImagesDrawNothing) {
  QImage canvas = Canvas();
  QPainter p(&canvas);
  // The key pixel is black here, so a second column that was not clipped would turn (4, 3) black
  // instead of leaving it white.
  DrawBitmap(p, Source(0), QRect(3, 3, 1, 5));  // clipped to the rectangle's width
  DrawStretchedBitmap(p, QImage(), QRect(0, 0, 8, 8));
  DrawTransparentBitmap(p, QImage(), QRect(0, 0, 8, 8), 0);
  p.end();
  EXPECT_EQ(Pixel(canvas, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(canvas, 3, 4), RGB(0, 255, 0));
  EXPECT_EQ(Pixel(canvas, 4, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetBitmapSize(QImage()), QSize(0, 0));
}

TEST(Bitmaps, FilesLoadFromTheProgramFolderAndMissingOnesChangeNothing) {
  QImage img;
  ASSERT_TRUE(LoadBitmapFile("skin\\combo_button_1.bmp", &img));  // relative: the program folder
  EXPECT_EQ(GetBitmapSize(img), QSize(18, 18));
  EXPECT_FALSE(LoadBitmapFile("skin\\no_such_file.bmp", &img));
  EXPECT_EQ(GetBitmapSize(img), QSize(18, 18));
  EXPECT_FALSE(LoadBitmapFile("", &img));
  EXPECT_FALSE(LoadBitmapFile("skin\\combo_button_1.bmp", nullptr));
}

}  // namespace
