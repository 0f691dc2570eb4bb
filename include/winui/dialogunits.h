// Dialog units: stands in for MapDialogRect on dialogs whose template font is
// "MS Shell Dlg" 8 pt. Such a dialog's base units at 96 DPI are 6 px across
// and 13 px down: x px = x du * 6 / 4 and y px = y du * 13 / 8, rounded
// (MulDiv). Every edge is converted on its own, as Windows does, so adjacent
// controls stay adjacent.
#pragma once

#include <QRect>
#include <QSize>

namespace win {

constexpr int kDialogBaseUnitX = 6;   // px per 4 horizontal dialog units
constexpr int kDialogBaseUnitY = 13;  // px per 8 vertical dialog units

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

int DialogUnitsToPixelsX(int du);
int DialogUnitsToPixelsY(int du);
// The pixel rectangle of a control placed at x, y with size w, h in dialog units.
QRect MapDialogRect(int x, int y, int w, int h);
QSize MapDialogSize(int w, int h);

}  // namespace win
