// CZelkComboBox: the skinned drop-down list: a field in the skin's colours
// framed in its border colour, the selected item's text and a stretched arrow
// bitmap per skin state ("skin\combo_button_1.bmp" .. "_4.bmp" of the
// program folder; a missing file leaves that arrow out). m_nArrowStyle 2
// draws no arrow and gives the text the full width.
//
// Notifications to the parent (notify.h): WM_ZELK_COMBO_CLICK on every left
// button down (after the list opened), WM_ZELK_COMBO_SELCHANGE once for each
// item the user picks (a programmatic selection posts nothing).
// States: pressed (2) on the button down, normal (0) when the mouse moves or
// leaves, disabled (3) while disabled.
#pragma once

#include <QComboBox>
#include <array>

#include "win/types.h"
#include "zelkcontrols/skinstyle.h"

struct LOGFONT;
struct LOGBRUSH;

class CZelkComboBox : public QComboBox {
 public:
  explicit CZelkComboBox(QWidget* parent = nullptr, int id = 0);

  // An empty face is "Microsoft Sans Serif"; height 14, weight FW_THIN.
  void SetTextFont(const QString& face);
  // The same with the height given.
  void SetTextFont(int height, const QString& face);
  // Height and face of the LOGFONT, weight FW_THIN.
  void SetLogFont(const LOGFONT* lf);
  // A solid brush becomes the normal background; null or hollow changes nothing.
  void SetBackBrush(const LOGBRUSH* lb);
  void LoadArrowBitmaps();

  CSkinStyle m_skin;
  std::array<QImage, SKIN_STATES> m_pArrowBitmap;
  int m_nArrowStyle = 1;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void ApplyFont();
};
