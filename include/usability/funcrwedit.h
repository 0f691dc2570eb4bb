// CFuncRWEdit: a real-valued edit bound to one key, with a scale (raw drive
// value = shown value x scale) and a spin button that mirrors the raw value;
// Enter writes it.
//
//   edit->SetKeyInfo("JOG_59", 0.1, 100.0, 10.0);
//   edit->m_pSpin = spin;
//   edit->ReadValue();   // raw / scale shown with "%.1f"
//
// Enter: a text the check accepts becomes the last good text ("%.1f"), the
// spin follows and the value is written; a refused text gives way to the last
// good text. Escape does nothing; leaving the edit drops a value typed but
// not entered.
#pragma once

#include <QLineEdit>
#include <QString>

class QSpinBox;

class CFuncRWEdit : public QLineEdit {
 public:
  explicit CFuncRWEdit(QWidget* parent = nullptr);

  void SetKeyInfo(const QString& key, double lower, double upper, double scale);
  // Reads the raw value (unsigned) and shows raw / scale; false on failure.
  bool ReadValue();
  // Writes the window text's value x scale, truncated to 32 bits; true when written.
  bool WriteValue();
  // Refuses, with its message box: an empty text (10143); a text other than
  // "0" whose value is 0 (10146); a value outside the limits (10147).
  bool CheckValue(const QString& text);
  // The spin's position := last good text x scale, as a 16-bit value.
  void UpdateSpinPos();

  double m_dLower = 0;
  double m_dUpper = 0;
  QString m_strKey;
  QString m_strLastText;  // the last good text
  double m_dScale = 1.0;
  QSpinBox* m_pSpin = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};
