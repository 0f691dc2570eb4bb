// CReadOnlyEdit: an edit that can neither be typed into nor clicked into;
// its owner sets its text.
#pragma once

#include <QLineEdit>

class CReadOnlyEdit : public QLineEdit {
 public:
  explicit CReadOnlyEdit(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};
