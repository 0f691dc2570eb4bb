// What a modal dialog leaves usable behind it.
//
// Qt's application modality blocks every other window of the program, and
// with it a control that must act whenever it is pressed (the stop of every
// drive in the main window). A program with such a window installs a modal
// hold for it: every modal window shown from then on (a dialog's DoModal,
// QDialog::exec, a message box, a file dialog, a dialog shown with a
// modality) is made modal to its own chain of windows only, the modal
// windows open before it included, and never to the held window; the held
// window is told to hold its commands instead (hold(true) when the first
// modal window shows, hold(false) when the last one goes), so that it keeps
// the one control usable and takes nothing else, as under the modality.
// Without a hold, or while the held window is not shown, modality is Qt's.
#pragma once

#include <functional>

class QWidget;

namespace win {

using ModalHoldFn = std::function<void(bool hold)>;
// `window` null or `hold` empty: no hold (plain modality again).
void SetModalHold(QWidget* window, ModalHoldFn hold);
// The number of modal windows open under the hold.
int HeldModalCount();

}  // namespace win
