// CZelkListBox: the owner-drawn list box. Rows in the skin's normal text and
// background colours, every even row shaded by m_nShadeOffset (AdjustColor
// on all three channels); a selected row in the highlight colour with the
// skin's pressed text colour; the focused row framed in 0x800000. Text starts
// 5 px in, one line, centred vertically.
//
// The list keeps its own copy of every string it lists (the owner need not
// keep them alive).
#pragma once

#include <QListWidget>

#include "win/types.h"
#include "zelkcontrols/skinstyle.h"

class CZelkListBox : public QListWidget {
 public:
  static constexpr COLORREF kFocusFrame = 0x800000;

  explicit CZelkListBox(QWidget* parent = nullptr, int id = 0);

  int AddString(const QString& text);  // the new row's index
  int GetCount() const { return count(); }
  QString GetText(int row) const;
  int GetCurSel() const;  // -1 when none
  void SetCurSel(int row);
  void ResetContent() { clear(); }
  // An empty face is "Microsoft Sans Serif"; height 20, weight FW_THIN.
  void SetTextFont(const QString& face);

  // The colours a row is drawn in.
  COLORREF RowBackColor(int row, bool selected) const;
  COLORREF RowTextColor(bool selected) const;

  CSkinStyle m_skin;
  int m_nShadeOffset = 10;
};
