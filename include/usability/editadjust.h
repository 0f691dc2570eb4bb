// CEditAdjust: an integer edit bound to one key of the key map; its dialog
// reads it from the drive and writes it on request.
//
//   edit->SetKeyInfo("JOG_34", 1590, 0, 31);
//   edit->ReadValue();           // the drive's value, shown with "%d"
//   if (!edit->WriteValue()) ... // the text checked, then written
//
// The device is the one of the tuning window the edit lies in.
#pragma once

#include <QLineEdit>
#include <QString>

class CEditAdjust : public QLineEdit {
 public:
  explicit CEditAdjust(QWidget* parent = nullptr);

  void SetKeyInfo(const QString& key, int id, int lower, int upper);
  // Reads the key; false (and nothing changed) on failure. Shows the value
  // and keeps it as the last good value; the rigidity edit (1590) then posts
  // WM_SET_PROGRESS_POS to its parent.
  bool ReadValue();
  // Checks the text (CheckValue) and writes its integer value (the leading
  // digits); false when refused or when the write failed (nothing shown then).
  bool WriteValue();
  // Refuses, with its message box: an empty text (10143); a decimal point
  // (10145; the edit then shows the integer value); a value outside the
  // limits (10147; the edit then shows the last good value); no number
  // (10146).
  bool CheckValue(const QString& text);

  QString m_strKey;
  int m_nID = 0;
  int m_nUpper = 0;
  int m_nLower = 0;
  int m_nLastValue = 0;  // the value last read from or written to the drive
};
