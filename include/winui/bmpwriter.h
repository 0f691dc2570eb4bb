// The BMP writer: stands in for GetDIBits + the BITMAPFILEHEADER /
// BITMAPINFOHEADER writes with which pictures are saved as Windows bitmaps.
//
// The file is byte for byte what Windows writes for a 32-bit picture:
//   file header (14 bytes): "BM", file size, two reserved zero words,
//     pixel offset 54;
//   info header (40 bytes): biSize 40, biWidth, biHeight (positive: rows
//     bottom-up), biPlanes 1, biBitCount 32, biCompression 0 (BI_RGB),
//     biSizeImage = width * 4 * height, resolutions 0, biClrUsed 0,
//     biClrImportant 0; no colour table;
//   pixels: rows from the bottom up, each pixel blue, green, red and a zero
//     byte, all little-endian.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace win {

constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 40;
constexpr int kBmpHeaderSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;  // 54, the pixel offset

// The file's bytes; empty for an empty image or one whose pixels exceed the
// 32-bit sizes of the header.
QByteArray EncodeBmp32(const QImage& image);

// Writes the file atomically (a failure leaves any old file as it was).
// False with `error` set when the image is empty or the file cannot be written.
bool SaveBmp32(const QImage& image, const QString& path, QString* error = nullptr);

}  // namespace win
