// CEditUsability: the in-place editor of a value cell of the tuning
// parameter list (CListCtrlUsabilityJog), bound to one key.
//
// Enter sends the list WM_JOG_EDIT_ENTER with the text once the edit's own
// check accepts it (the list then checks the rows against each other and
// commits with UpdateRegisterValue(1)); a refused text gives way to the
// current value. Escape does nothing; leaving the editor hides it.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

class CEditUsability : public QLineEdit {
 public:
  CEditUsability(const QString& title, const QString& key, int lower, int upper, QWidget* parent = nullptr);

  // The list that gets the editor's messages.
  void SetList(QWidget* list) { list_ = list; }
  // Reads the key, shows "%d" and keeps it as the current value.
  bool ReadRegisterValue();
  // 0: shows the current value again. 1: the text becomes the current value,
  // the editor hides and writes it; written, the list gets WM_JOG_EDIT_WRITTEN;
  // refused by the drive, the editor goes back to the value it had (the one
  // the drive holds and the cell shows), so that nothing unwritten looks written.
  void UpdateRegisterValue(int commit);
  // Writes the current value (its integer) to the drive.
  bool WriteDataToRegister();
  // The integer edits' check (as CEditAdjust's) without touching the text.
  bool CheckValue(const QString& text);

  int m_nLower = 0;
  int m_nUpper = 0;
  QString m_strTitle;
  QString m_strFunCodeID;  // the key
  QString m_currentValue;  // the text of the last value read or accepted

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QPointer<QWidget> list_;
};
