// CZelkEdit: the skinned edit box (value entry, read-only display, notes).
// A frame of one pixel in the skin's border colour around a field in the
// skin's background colour, with text in the skin's text colour; the skin
// state follows focus (1), the left button (2), losing focus (0) and being
// disabled (3, back to 0 when enabled again).
//
// The editor inside is a QLineEdit, or a QPlainTextEdit for a multi-line
// edit (chosen at construction, as the window style is at creation on
// Windows); lineEdit() / textEdit() give it to owners that need more.
// m_bEditable 0 makes the edit read-only the Windows way: the text can be
// selected with the mouse, but keys, right clicks and pastes are dropped.
// Transparent mode (m_skin.m_bTransparent) shows what the parent painted
// behind the edit when it was first drawn, and keeps that picture.
#pragma once

#include <QWidget>

#include "win/types.h"
#include "zelkcontrols/skinstyle.h"

class QLineEdit;
class QPlainTextEdit;

class CZelkEdit : public QWidget {
 public:
  explicit CZelkEdit(QWidget* parent = nullptr, int id = 0, bool multiLine = false);

  void SetWindowText(const QString& text);
  QString GetWindowText() const;
  void SetEditable(BOOL editable);
  BOOL EnsureToolTip();
  BOOL SetToolTipText(const QString& text);
  void SetTextFont(int height, const QString& face);
  // Applies m_skin's colours and font to the editor (after an owner changed them).
  void ApplySkin();

  QLineEdit* lineEdit() const { return line_; }
  QPlainTextEdit* textEdit() const { return text_; }
  QWidget* editor() const;

  CSkinStyle m_skin;
  BOOL m_bEditable = TRUE;
  const BOOL m_bMultiLine;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SetState(int state);
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  bool toolTipReady_ = false;
};
