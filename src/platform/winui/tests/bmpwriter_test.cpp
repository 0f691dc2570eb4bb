/*
 * Checks the 32-bit BMP writer in two ways. The first test encodes a 3 x 2 picture in memory and
 * compares header fields and pixel bytes with fixed values. The second saves to a temporary
 * folder, reads the file back through QImage, and then tries saves that must fail.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include "winui/bmpwriter.h"

namespace {

// The header fields are little-endian whatever the host is, so they are assembled from the bytes
// at the offset; the caller must keep the offset inside the array.
quint32 U32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 U16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

TEST(BmpWriter, HeaderAndBottomUpPixelsByteForByte) {
  QImage img(3, 2, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(0x11, 0x22, 0x33));  // top-left
  img.setPixel(1, 0, qRgb(0x44, 0x55, 0x66));
  img.setPixel(2, 0, qRgb(0x77, 0x88, 0x99));
  img.setPixel(0, 1, qRgb(0xAA, 0xBB, 0xCC));  // bottom-left
  img.setPixel(1, 1, qRgb(0xDD, 0xEE, 0xFF));
  img.setPixel(2, 1, qRgb(0x01, 0x02, 0x03));
  const QByteArray b = win::EncodeBmp32(img);
  // 54 is the 14-byte file header plus the 40-byte info header, and 24 is 3 * 2 pixels of 4 bytes.
  // The check is fatal because the reads below rely on that length.
  ASSERT_EQ(b.size(), 54 + 24);
  EXPECT_EQ(b.left(2), QByteArray("BM"));
  EXPECT_EQ(U32(b, 2), 78u);                                        // file size
  EXPECT_EQ(U32(b, 6), 0u);                                         // reserved
  EXPECT_EQ(U32(b, 10), 54u);                                       // pixel offset
  EXPECT_EQ(U32(b, 14), 40u);                                       // biSize
  EXPECT_EQ(U32(b, 18), 3u);                                        // biWidth
  EXPECT_EQ(U32(b, 22), 2u);                                        // biHeight, bottom-up
  EXPECT_EQ(U16(b, 26), 1u);                                        // planes
  EXPECT_EQ(U16(b, 28), 32u);                                       // bit count
  EXPECT_EQ(U32(b, 30), 0u);                                        // BI_RGB
  EXPECT_EQ(U32(b, 34), 24u);                                       // biSizeImage
  for (int at : {38, 42, 46, 50}) EXPECT_EQ(U32(b, at), 0u) << at;  // resolutions, colours used / important
  const QByteArray pixels = b.mid(54);
  // The bottom row comes first, and a pixel is stored as blue, green, red, zero: 0xAA, 0xBB, 0xCC
  // becomes cc bb aa 00.
  const QByteArray want = QByteArray::fromHex(
      "ccbbaa00ffeedd0003020100"
      "3322110066554400998877"
      "00");
  EXPECT_EQ(pixels.toHex(), want.toHex());
}

TEST(BmpWriter, SavedFileReadsBackAndEmptyPictureIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage img(17, 5, QImage::Format_ARGB32);
  // The alpha of 128 must not darken the stored colours: red 10 and green 200 are expected back
  // unscaled.
  img.fill(qRgba(10, 200, 30, 128));
  const QString path = dir.filePath("graph.bmp");
  ASSERT_TRUE(win::SaveBmp32(img, path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.size(), 54 + 17 * 5 * 4);
  QImage back(path);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), img.size());
  EXPECT_EQ(qRed(back.pixel(16, 4)), 10);
  EXPECT_EQ(qGreen(back.pixel(0, 0)), 200);

  QString error;
  EXPECT_FALSE(win::SaveBmp32(QImage(), dir.filePath("none.bmp"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("none.bmp")));
  EXPECT_FALSE(win::SaveBmp32(img, dir.filePath("no/such/folder/x.bmp"), &error));
}

}  // namespace
