// Fonts: stands in for CreateFont / CreateFontIndirect (LOGFONT) and for the
// Windows faces the workbench names, which are not installed here.
//
// Face substitution (names compare case-insensitively):
//   宋体 / SimSun / 新宋体 / NSimSun, 楷体 / KaiTi   -> Noto Serif CJK SC
//   微软雅黑 / Microsoft YaHei, 黑体 / SimHei,
//   幼圆 / YouYuan (no rounded face is installed)    -> Noto Sans CJK SC
//   MS Shell Dlg (2), Microsoft Sans Serif, MS Sans Serif,
//   Tahoma, Arial, Segoe UI, Verdana                 -> Liberation Sans
//   Times New Roman                                   -> Liberation Serif
//   Courier New, Consolas                             -> Liberation Mono
// Any other face is asked for as it is. Every font falls back to Noto Sans
// CJK SC (Noto Serif CJK SC behind serif faces), so Chinese text always has
// glyphs (Debian packages fonts-noto-cjk and fonts-liberation2).
//
// Height as in GDI: negative = character (em) height in pixels, positive =
// cell height (ascent + descent) in pixels, 0 = 12 px characters.
// Weight: the installed faces have a regular and a bold cut only; as GDI
// does with such faces, FW_DONTCARE to 549 draw regular and 550 and above
// (FW_SEMIBOLD, FW_BOLD, FW_HEAVY) bold. Width, escapement, orientation,
// character set, precisions and quality are not used.
#pragma once

#include <QFont>
#include <QString>

#include "win/types.h"

constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE FF_SWISS = 0x20;

struct LOGFONT {
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  QString lfFaceName;  // at most 31 characters are used, as LF_FACESIZE allows
};

QFont CreateFontIndirect(const LOGFONT& lf);

namespace win {

constexpr int kFaceNameMax = 31;  // LF_FACESIZE - 1

// The installed face that stands in for `face` (the face itself when the
// table has none).
QString SubstituteFace(const QString& face);

// A font of that GDI height, weight and face (see above).
QFont MakeFont(int height, int weight, const QString& face, bool italic = false, bool underline = false);

// The GDI height of a point size at 96 DPI (-MulDiv(points, 96, 72)).
int PointsToHeight(int points);

// The dialog font of "MS Shell Dlg" 8 pt dialog templates.
QFont DialogFont();

}  // namespace win
