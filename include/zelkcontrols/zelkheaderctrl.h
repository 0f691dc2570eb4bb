// CZelkHeaderCtrl: the gradient header of CZelkListCtrl. Every column head is
// filled row by row, each pixel row m_nGradientStep darker in each channel
// than the one above it (from m_nStartR/G/B, no channel below 0), with the
// title in m_clrText, aligned by the column's character of m_strAlign ('0'
// left, 3 px in; '2' right, 3 px in; anything else centred). The part right
// of the last column gets the same rows. The height is the usual header
// height times m_fHeightScale.
#pragma once

#include <QFont>
#include <QHeaderView>
#include <QStringList>

#include "win/types.h"

class CZelkHeaderCtrl : public QHeaderView {
 public:
  explicit CZelkHeaderCtrl(QWidget* parent = nullptr);

  // The colour of pixel row k (from the top) of a column head.
  COLORREF RowColor(int k) const;
  // The font the titles are painted in.
  QFont TitleFont() const;
  // The width a column needs to show `title` whole.
  int TitleWidth(const QString& title) const;

  QStringList m_arTitles;
  QString m_strAlign;
  int m_nStartR = 222;
  int m_nStartG = 220;
  int m_nStartB = 220;
  int m_nGradientStep = 2;
  float m_fHeightScale = 1.0f;
  int m_nFontHeight = 15;
  int m_nFontWidth = 0;
  COLORREF m_clrText = 0;
  QString m_strFontFace;  // "宋体"

 protected:
  void paintEvent(QPaintEvent* e) override;
  QSize sizeHint() const override;

 private:
  void PaintRows(QPainter& p, const QRect& rc) const;
};
