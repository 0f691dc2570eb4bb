// CZelkLinkCtrl: the link label (stands in for the SysLink control) on a
// white background. Its text uses the link markup: "<a>text</a>" or
// "<a href=\"...\">text</a>". A click on a link posts WM_ZELK_LINK_CLICK
// (wParam = the control id, lParam 0) to the parent.
#pragma once

#include <QLabel>

class CZelkLinkCtrl : public QLabel {
 public:
  explicit CZelkLinkCtrl(QWidget* parent = nullptr, int id = 0, const QString& markup = QString());
  void SetWindowText(const QString& markup);

  // Fires the control's click as a click on a link does.
  void Click();
};
