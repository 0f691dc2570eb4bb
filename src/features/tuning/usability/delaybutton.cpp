/*
 * Locks the button for delayMs_ after a click, then stops the timer so it cannot repeat, unlocks,
 * and sends WM_DELAY_READ to the parent.
 */
#include "usability/delaybutton.h"

#include "usability/usabilitymsgs.h"
#include "winui/messages.h"

CDelayButton::CDelayButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

void CDelayButton::OnClicked() {
  setEnabled(false);
  timers_.SetTimer(kTimerId, delayMs_);
}

void CDelayButton::OnTimer(UINT_PTR id) {
  if (id != kTimerId) return;
  timers_.KillTimer(kTimerId);
  setEnabled(true);
  SendMessage(HWND(parentWidget()), WM_DELAY_READ, 0, 0);
}
