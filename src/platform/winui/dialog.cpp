/*
 * Gives a QDialog the life cycle of an MFC dialog: set up once, run or shown, ended with a command
 * id, torn down once. Setup happens on the first of DoModal, Create or a show event, and its
 * outcome is remembered. Button clicks arrive as WM_COMMAND in OnMessage, which leads to the same
 * OnOK and OnCancel that Qt's own accept and reject are sent to.
 */
#include "winui/dialog.h"

#include <QAbstractButton>
#include <QVariant>

#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"

CDialog::CDialog(QWidget* parent) : QDialog(parent) { setFont(win::DialogFont()); }

CDialog::~CDialog() = default;

bool CDialog::EnsureInitialised() {
  if (!initialised_) {
    // Set before the call, so that a show from inside OnInitDialog does not start the setup again.
    initialised_ = true;
    initFailed_ = !OnInitDialog();
  }
  return !initFailed_;
}

INT_PTR CDialog::DoModal() {
  if (!EnsureInitialised()) {
    DestroyWindow();
    return -1;
  }
  const int r = exec();
  DestroyWindow();
  // Qt's Rejected is 0; a result given through EndDialog, IDCANCEL included, passes unchanged.
  return r == QDialog::Rejected ? IDCANCEL : r;
}

BOOL CDialog::Create() { return EnsureInitialised() ? TRUE : FALSE; }

void CDialog::EndDialog(int result) { done(result); }

void CDialog::DestroyWindow() {
  if (destroyed_) return;
  // Set before OnDestroy, so a nested call returns at once and OnDestroy runs a single time.
  destroyed_ = true;
  hide();
  OnDestroy();
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }
void CDialog::OnDestroy() {}

LRESULT CDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
    const int id = LOWORD(static_cast<DWORD>(wParam));
    if (id == IDC_OK) {
      OnOK();
      return 0;
    }
    if (id == IDC_CANCEL) {
      OnCancel();
      return 0;
    }
  }
  if (msg == WM_CLOSE) {
    if (!destroyed_ && isVisible()) OnCancel();  // a dialog that ended takes no more closes
    return 0;
  }
  return DefWindowProc(this, msg, wParam, lParam);
}

void CDialog::SetDialogUnitSize(int w, int h) { resize(win::MapDialogSize(w, h)); }

void CDialog::PlaceInDialogUnits(QWidget* control, int x, int y, int w, int h) {
  if (control) control->setGeometry(win::MapDialogRect(x, y, w, h));
}

void CDialog::showEvent(QShowEvent* e) {
  EnsureInitialised();
  QDialog::showEvent(e);
}

// Enter and Escape come in here. OnOK and OnCancel end through done(), which does not call accept
// or reject, so there is no loop.
void CDialog::accept() { OnOK(); }
void CDialog::reject() { OnCancel(); }

namespace win {

void RouteClicksAsCommands(QAbstractButton* button) {
  if (!button) return;
  // One click is one command however often a button is routed (a skinned
  // button routes itself, and the dialog that makes it may route it again).
  constexpr const char* kRouted = "zelkRoutesClicksAsCommands";
  if (button->property(kRouted).toBool()) return;
  button->setProperty(kRouted, true);
  QObject::connect(button, &QAbstractButton::clicked, button, [button] { NotifyParentCommand(button, BN_CLICKED); });
}

}  // namespace win
