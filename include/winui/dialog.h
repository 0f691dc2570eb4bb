// CDialog: stands in for the MFC dialog life cycle on a QDialog.
//
//   construction -> OnInitDialog (once, before the dialog is first shown) ->
//   the dialog runs -> EndDialog(result) -> OnDestroy (once) -> destruction.
//
// DoModal() runs all of it modally and returns the EndDialog value (IDOK,
// IDCANCEL, ...; -1 when OnInitDialog returned FALSE). Create() initialises a
// modeless dialog; DestroyWindow() ends it. A dialog shown with show() is
// initialised on its first show.
//
// Commands: buttons made with win::RouteClicksAsCommands tell the dialog with
// WM_COMMAND; IDOK (1) and IDCANCEL (2) call OnOK / OnCancel, whose defaults
// end the dialog. Escape and closing the window call OnCancel, as on Windows.
// Derived dialogs handle their own messages in OnMessage and pass the rest to
// CDialog::OnMessage.
//
// Placement: templates are laid out in dialog units of "MS Shell Dlg" 8
// (dialogunits.h); the dialog font is that font.
#pragma once

#include <QDialog>

#include "winui/messages.h"

class QAbstractButton;

constexpr int IDC_OK = 1;      // IDOK as a control id
constexpr int IDC_CANCEL = 2;  // IDCANCEL as a control id

class CDialog : public QDialog, public CMsgReceiver {
 public:
  explicit CDialog(QWidget* parent = nullptr);
  ~CDialog() override;

  INT_PTR DoModal();
  BOOL Create();
  void EndDialog(int result);
  void DestroyWindow();
  bool IsInitialised() const { return initialised_; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnDestroy();
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Sizes the dialog (client area) and places a control, in dialog units.
  void SetDialogUnitSize(int w, int h);
  static void PlaceInDialogUnits(QWidget* control, int x, int y, int w, int h);

 protected:
  void showEvent(QShowEvent* e) override;
  void accept() override;
  void reject() override;

 private:
  bool EnsureInitialised();
  bool initialised_ = false;
  bool initFailed_ = false;
  bool destroyed_ = false;
};

namespace win {

// Clicks of `button` reach its parent as WM_COMMAND (id, BN_CLICKED), as a
// Windows button tells its parent.
void RouteClicksAsCommands(QAbstractButton* button);

}  // namespace win
