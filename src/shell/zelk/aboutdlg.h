// The about box: the product name and the version text on white.
#pragma once

#include "winui/dialog.h"

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  BOOL OnInitDialog() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
};
