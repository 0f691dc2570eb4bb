// The two skinned dialog bases.
//
// Both replace the usual creation of template controls by four operations a
// derived dialog overrides: CreateControls (make the skinned controls, from
// OnInitDialog), InitControls (fill them, right after), ResizeControls (move
// them, after every size change) and FreeControls (delete them, when the
// dialog's window is destroyed: CDialog::DestroyWindow, or the end of DoModal).
//
// CZelkDialog: a borderless dialog with its own painted caption (blue gradient
// band, icon, heavy title), a rounded window region over the whole window at
// every size and a caption that drags the window. Return and double clicks
// are dropped for the dialog and every control in it. Escape, Alt+F4 and the
// window manager's close end it as its close button does (OnCancel); in a
// dialog shown inside a page they close nothing. Control 0x2000
// (ID_ZELK_CLOSE_BUTTON) closes it at once (its WM_COMMAND); 0x2001..0x2003
// do nothing.
//
// CZelkDialogFlat: a plain dialog with a white background (pages inside
// property sheets); Escape and Return keep their dialog meaning.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>

#include "winui/dialog.h"

// The shared construction protocol.
class CSkinDialogBase : public CDialog {
 public:
  explicit CSkinDialogBase(QWidget* parent = nullptr);
  BOOL OnInitDialog() override;  // CreateControls, then InitControls
  void OnDestroy() override;     // FreeControls

  virtual void CreateControls() {}
  virtual void InitControls() {}
  virtual void ResizeControls();  // default: repaint the dialog
  virtual void FreeControls() {}

 protected:
  void resizeEvent(QResizeEvent* e) override;
};

class CZelkDialog : public CSkinDialogBase {
 public:
  static constexpr int kOwnedWindows = 8;

  explicit CZelkDialog(QWidget* parent = nullptr);
  ~CZelkDialog() override;

  BOOL OnInitDialog() override;
  void OnDestroy() override;
  void ResizeControls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Child windows the dialog deletes when its window is destroyed (after
  // FreeControls) and in its destructor; the class never fills them.
  QWidget* m_pOwnedWnd[kOwnedWindows] = {};
  int m_nCaptionHeight = 40;
  int m_nCaptionRightMargin = 80;  // right part of the caption, one colour
  QString m_strTitle;              // empty: the window title is shown
  QPixmap m_hIcon;

  // Paints the caption, frame and title over the whole client area.
  void DrawDialogCaption(QPainter& p);
  // True while the caption drags the window.
  bool IsDragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ShapeToSize();
  void DeleteOwnedWindows();
  bool dragging_ = false;
  QPoint dragOffset_;  // pointer position relative to the window's corner
};

class CZelkDialogFlat : public CSkinDialogBase {
 public:
  explicit CZelkDialogFlat(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};
