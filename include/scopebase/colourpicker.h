// CColourPicker: a small button that shows a colour and lets the user choose
// another. A confirmed choice is sent to the parent as WM_COLOUR_PICKED
// (wParam = the picker's control id, lParam = the colour) while the picker
// already shows it; a cancelled choice changes and sends nothing.
#pragma once

#include <QAbstractButton>
#include <functional>

#include "win/msgids.h"
#include "win/types.h"
#include "winui/messages.h"

class CColourPicker : public QAbstractButton {
 public:
  // Asks the user for a colour starting from `colour`; true and the new
  // colour in `colour` when confirmed.
  using Chooser = std::function<bool(QWidget* parent, COLORREF& colour)>;

  explicit CColourPicker(QWidget* parent = nullptr, int id = 0);

  void SetColour(COLORREF colour);
  COLORREF Colour() const { return colour_; }
  // Runs the chooser and, when confirmed, takes and sends the colour.
  void Choose();

  // The chooser of every picker (a colour dialog unless set; tests script it).
  static void SetChooser(Chooser chooser);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  COLORREF colour_ = 0;
};
