// CZelkStatic: the skinned label: text in the skin's text colour over the
// skin's background colour (white), optionally over one of ten background
// bitmaps, or transparent (the parent shows through). A static that was found
// disabled takes the disabled colours (state 3) and keeps them until its
// owner sets another state. Text is drawn left-aligned and word-wrapped
// unless the owner sets another alignment; '&' is shown as it is.
#pragma once

#include <QLabel>
#include <array>

#include "win/types.h"
#include "zelkcontrols/skinstyle.h"

class CZelkStatic : public QLabel {
 public:
  static constexpr int kBackBitmaps = 10;

  explicit CZelkStatic(QWidget* parent = nullptr, int id = 0, const QString& text = QString());

  void SetWindowText(const QString& text);
  // An empty face is GetDefaultFontFace(); weight FW_THIN.
  void SetTextFont(int height, const QString& face);

  CSkinStyle m_skin;
  BOOL m_bUseBackBitmap = FALSE;
  int m_nBackBitmap = 0;
  std::array<QImage, kBackBitmaps> m_pBackBitmap;  // filled by the owner (LoadBitmapFile)

 protected:
  void paintEvent(QPaintEvent* e) override;
};
