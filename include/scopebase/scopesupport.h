// What every oscilloscope window shares: its messages, the message box, the
// program folder and the tool-button pictures, the icon button, the panel
// button look, the dialog font and the combo drop-down width.
#pragma once

#include <QString>

#include "win/msgids.h"
#include "win/types.h"
#include "zelkcontrols/zelkbutton.h"

class QComboBox;
class QWidget;

// Posted to an oscilloscope window by its threads and dialogs (win/msgids.h):
// WM_OSC_STOP, WM_OSC_PROGRESS, WM_OSC_FINISHED. The family oscilloscopes' upload of a recorded capture: wParam 1 shows
// the progress, 2 closes it, 0 reports lParam words received (WM_OSC_PROGRESS then reports a failed upload with the
// read result in lParam, WM_OSC_FINISHED its end with the announced word count, 0 for nothing recorded, -1 broken off):
// WM_OSC_UPLOAD_PROGRESS.
// lParam of WM_OSC_STOP.
enum : int { OSC_STOP_TIMEOUT = 0, OSC_STOP_ASKED = 1 };

// Message kinds of ShowOscMessage.
enum : int { OSC_MSG_INFO = 0, OSC_MSG_QUESTION = 1, OSC_MSG_WARNING = 2, OSC_MSG_ERROR = 3 };

// A modal box of the text (widened by 18 spaces after a line break) with the
// kind's icon; the question has OK and Cancel. Returns IDOK or IDCANCEL. On
// the user-interface thread only.
int ShowOscMessage(const QString& text, int kind);
// ShowOscMessage of language text `number`, followed by `suffix`.
int ShowOscMessageLan(int number, int kind, const QString& suffix = QString());
// The program folder with a separator at the end.
QString GetAppDirectory();
// The program folder's "icon/" + the picture's name (index 0..33).
QString GetOscIconPath(int index);
constexpr int kOscIconCount = 34;

// The blue panel look of the oscilloscopes' text buttons.
void ApplyOscButtonStyle(CZelkButton* button);
// The dialog font (height 13, or 14 in the second language on; face text 817)
// on the dialog and every child.
void ApplyOscDialogFont(QWidget* dialog);
// The drop-down list as wide as its widest item + 30 pixels.
void AdjustComboDropWidth(QComboBox* combo);

// A tool button with a normal and a selected picture.
class CIconButton : public CZelkButton {
 public:
  explicit CIconButton(QWidget* parent = nullptr, int id = 0) : CZelkButton(parent, id) {}
  // The normal picture for the normal and focus states, the selected one for
  // pressed and disabled. A picture that cannot be loaded leaves its states
  // empty; the button then shows its tool tip's first letters instead.
  void SetIconFiles(const QString& normal, const QString& selected);
  // Gives the button its pressed (selected picture) or released look.
  void SetPressedLook(bool pressed);
  bool PressedLook() const { return pressedLook_; }

 private:
  QString normal_;
  QString selected_;
  bool pressedLook_ = false;
};
