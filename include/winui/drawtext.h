// DrawText: stands in for the Win32 DrawText call and its DT_* flags.
#pragma once

#include <QRect>
#include <QString>

#include "win/types.h"

class QPainter;
class QFont;

constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

namespace win {

// The Qt alignment of DT_ flags: DT_CENTER / DT_RIGHT horizontally; DT_VCENTER
// and DT_BOTTOM only count with DT_SINGLELINE (as on Windows), otherwise text
// starts at the top.
Qt::Alignment DrawTextAlignment(UINT format);

}  // namespace win

// Draws `text` into `rc` with the painter's font and pen colour, as DrawText
// does: several lines only with DT_WORDBREAK (or at '\n' without
// DT_SINGLELINE); '&' underlines the next character unless DT_NOPREFIX;
// DT_END_ELLIPSIS shortens a line that does not fit with "..."; clipped to rc
// unless DT_NOCLIP. With DT_CALCRECT nothing is drawn: rc's width (single
// line) or height becomes what the text needs. Returns the text's height.
int DrawText(QPainter& p, const QString& text, QRect& rc, UINT format);
// The same measured without a painter (DT_CALCRECT with `font`).
int MeasureText(const QFont& font, const QString& text, QRect& rc, UINT format);
