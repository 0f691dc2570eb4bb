/*
 * Progress box of a scope capture: its texts come from the language table, the first button closes
 * it with IDOK and the second posts a stop request to the scope window.
 */
#include "scopeaxis/progressdlg.h"

#include "scopeaxis/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"

void CSampProgress::InitControls() {
  setWindowTitle(LanText(475));
  SetInfoText(LanText(25029));
  SetButtonText(LanText(25002));
  ResizeControls();
}

LRESULT CSampProgress::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    if (wParam == IDC_FIRST) EndDialog(IDOK);
    else if (wParam == IDC_SECOND) PostMessage(scope_, WM_OSC_STOP, 0, 1);
    return 0;
  }
  return CDialogProgress::OnMessage(msg, wParam, lParam);
}
