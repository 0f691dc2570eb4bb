/*
 * A button shows a colour and lets the user change it. A click runs Choose, which hands a copy of
 * the colour to the current chooser, stores the result through SetColour and tells the parent with
 * WM_COLOUR_PICKED. The chooser is one static shared by the pickers: QColorDialog, unless
 * SetChooser has replaced it.
 */
#include "scopebase/colourpicker.h"

#include <QColorDialog>
#include <QPainter>

#include "winui/colors.h"
#include "winui/ctrlid.h"

namespace {

bool DialogChooser(QWidget* parent, COLORREF& colour) {
  const QColor picked = QColorDialog::getColor(win::ToQColor(colour), parent);
  if (!picked.isValid()) return false;
  colour = win::ToColorRef(picked);
  return true;
}

CColourPicker::Chooser& CurrentChooser() {
  static CColourPicker::Chooser chooser = DialogChooser;
  return chooser;
}

}  // namespace

CColourPicker::CColourPicker(QWidget* parent, int id) : QAbstractButton(parent) {
  SetDlgCtrlID(this, id);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { Choose(); });
}

void CColourPicker::SetChooser(Chooser chooser) { CurrentChooser() = chooser ? std::move(chooser) : DialogChooser; }

void CColourPicker::SetColour(COLORREF colour) {
  colour_ = colour;
  update();
}

void CColourPicker::Choose() {
  COLORREF colour = colour_;
  if (!CurrentChooser()(this, colour)) return;
  SetColour(colour);
  if (QWidget* parent = parentWidget()) {
    SendMessage(HWND(parent), WM_COLOUR_PICKED, static_cast<WPARAM>(GetDlgCtrlID(this)), static_cast<LPARAM>(colour));
  }
}

void CColourPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.fillRect(r, isEnabled() ? QColor(Qt::white) : QColor(240, 240, 240));
  p.setPen(isEnabled() ? QColor(110, 110, 110) : QColor(180, 180, 180));
  p.drawRect(r);
  // On a 20 by 20 button the border is drawn at 0 and 19 and the swatch fills 3 to 16, which
  // leaves two pixels on each side for the focus frame.
  const QRect swatch = r.adjusted(3, 3, -2, -2);
  p.fillRect(swatch, isEnabled() ? win::ToQColor(colour_) : QColor(200, 200, 200));
  if (hasFocus()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(r.adjusted(1, 1, -1, -1));
  }
}
