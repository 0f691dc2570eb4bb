// CComBoxAdjust: a drop-down list whose selection index is the value of one
// key; it shows the whole text of an item in its list.
#pragma once

#include <QComboBox>
#include <QString>

class CComBoxAdjust : public QComboBox {
 public:
  explicit CComBoxAdjust(QWidget* parent = nullptr);

  // The owner passes a control id and limits too; the list does not use them.
  void SetKeyInfo(const QString& key, int id = 0, int lower = 0, int upper = 0);
  // Selects the item whose index is the drive's value (none when there is no such item).
  bool ReadValue();
  // Writes the selection index.
  bool WriteValue();

  QString m_strKey;

 protected:
  void showPopup() override;
};
