/*
 * Turns an image into the bytes of an uncompressed 32-bit bitmap file and saves them. The encoder
 * writes two headers and then the pixel rows, reporting failure as an empty array. The saver
 * translates that into a message and passes the finished bytes to the atomic save.
 */
#include "winui/bmpwriter.h"
#include "win/atomicsave.h"

#include <QtEndian>

#include "win/paths.h"

namespace {

constexpr quint16 kBmpMagic = 0x4D42;  // "BM"
constexpr int kBytesPerPixel = 4;
constexpr quint16 kBitCount = 32;
constexpr quint32 kBiRgb = 0;  // no compression
// The file size field counts headers and pixels together in 32 bits, so the pixels must leave room
// for the headers.
constexpr quint64 kMaxPixelBytes = 0xFFFFFFFFull - win::kBmpHeaderSize;

// Bitmap fields are little-endian, so the bytes are placed explicitly and do not depend on the
// host's order.
void Put16(QByteArray& out, quint16 v) {
  char b[2];
  qToLittleEndian(v, b);
  out.append(b, 2);
}
void Put32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

}  // namespace

namespace win {

QByteArray EncodeBmp32(const QImage& image) {
  if (image.isNull()) return QByteArray();
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  // Widened before multiplying so that the limit check sees the true size. Four-byte pixels keep
  // rows on the required four-byte boundary without padding: 101x50 gives 404 bytes a row and
  // 20200 in all.
  const quint64 bytes64 = static_cast<quint64>(img.width()) * kBytesPerPixel * static_cast<quint64>(img.height());
  if (bytes64 > kMaxPixelBytes) return QByteArray();  // the header's 32-bit sizes cannot say it
  const quint32 w = static_cast<quint32>(img.width());
  const quint32 h = static_cast<quint32>(img.height());
  const quint32 sizeImage = static_cast<quint32>(bytes64);
  QByteArray out;
  out.reserve(static_cast<qsizetype>(kBmpHeaderSize + sizeImage));
  // BITMAPFILEHEADER
  Put16(out, kBmpMagic);
  Put32(out, kBmpHeaderSize + sizeImage);
  Put16(out, 0);
  Put16(out, 0);
  Put32(out, kBmpHeaderSize);
  // BITMAPINFOHEADER
  Put32(out, kBmpInfoHeaderSize);
  Put32(out, w);
  // A positive height declares the rows bottom-up, which is why the pixel loop starts at the last
  // one. Change both or neither.
  Put32(out, h);
  Put16(out, 1);
  Put16(out, kBitCount);
  Put32(out, kBiRgb);
  Put32(out, sizeImage);
  Put32(out, 0);  // biXPelsPerMeter
  Put32(out, 0);  // biYPelsPerMeter
  Put32(out, 0);  // biClrUsed
  Put32(out, 0);  // biClrImportant
  for (int y = img.height() - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // A pixel is stored blue, green, red, then an unused byte. Source alpha is not kept.
      const char px[kBytesPerPixel] = {static_cast<char>(qBlue(line[x])), static_cast<char>(qGreen(line[x])),
                                       static_cast<char>(qRed(line[x])), 0};
      out.append(px, kBytesPerPixel);
    }
  }
  return out;
}

bool SaveBmp32(const QImage& image, const QString& path, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (image.isNull()) return fail(QStringLiteral("the picture is empty"));
  const QByteArray bytes = EncodeBmp32(image);
  // Null images were turned away above, so an empty result here can only mean the size limit.
  if (bytes.isEmpty()) return fail(QStringLiteral("the picture is too large for a bitmap file"));
  QString why;
  if (!SaveBytesAtomically(ResolvePath(path), bytes, &why)) return fail(why);
  return true;
}

}  // namespace win
