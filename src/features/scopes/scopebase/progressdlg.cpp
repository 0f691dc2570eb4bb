/*
 * Fills in the captions and buttons of two progress dialogs and answers their button
 * notifications. The sampling dialog ends itself or posts a stop request to its scope window,
 * while the upload dialog just hides and stays usable for further percentages.
 */
#include "scopebase/progressdlg.h"

#include <QPushButton>

#include "scopebase/scopesupport.h"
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
    // Notifications with other ids are swallowed here as well; the upload dialog passes those on
    // to the base class.
    if (wParam == IDC_FIRST) EndDialog(IDOK);
    else if (wParam == IDC_SECOND) PostMessage(scope_, WM_OSC_STOP, 0, 1);
    return 0;
  }
  return CDialogProgress::OnMessage(msg, wParam, lParam);
}

void CUploadProgress::InitControls() {
  setWindowTitle(LanText(55129));
  m_strTitle = LanText(55129);
  SetInfoText(LanText(25029));
  SetButtonText(LanText(25002));
  if (SecondButton()) SecondButton()->hide();
  if (FirstButton()) {
    FirstButton()->setText(LanText(819));
    FirstButton()->show();
  }
  ResizeControls();
}

LRESULT CUploadProgress::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY && wParam == IDC_FIRST) {
    hide();
    return 0;
  }
  return CDialogProgress::OnMessage(msg, wParam, lParam);
}

void CUploadProgress::SetPercent(int percent) {
  // From 100 upwards the text stays at 100%, so 130 reads 100% and the bar stops at 100.
  SetProgressText(percent >= 100 ? QStringLiteral("100%") : QString::asprintf("%d%%", percent));
  SetPos(std::min(percent, 100));
}
