// CZelkListCtrl: the report list of pages and monitor (stands in for a
// report-view, owner-drawn CListCtrl with its gradient header
// CZelkHeaderCtrl). Every cell is drawn by the list itself:
//  - background: the highlight colour for a selected row; otherwise white,
//    then the column's background record, then the cell's one;
//  - text: m_clrSelText for a selected row, else m_clrText; a column text
//    record and then a cell text record override both; on a selected row a
//    cell's selected-text record (SetCellSelTextColor) overrides them all;
//  - alignment per column by the header's alignment string ('0' left,
//    '1' centre, '2' right), in the row font (m_nFontHeight, m_strFontFace);
//  - with LVS_EX_CHECKBOXES a white box framed in 0xD39257 at x 2..18 of each
//    row, with the tick bitmap ("skin\checkbox_tick.bmp") when checked; a
//    click on the box toggles only that row's check.
// Columns are added only by AddColumn / SetHeads and removed only by ClearAll,
// so the header's titles and alignment string always match the columns.
// A row keeps texts for sub-items beyond the columns (SetLines with a longer
// line) without showing them.
// Notifications to the parent: WM_NOTIFY NM_CLICK, NM_DBLCLK and NM_RCLICK
// with an NMITEMACTIVATE (row, column, point).
#pragma once

#include <QStringList>
#include <QTreeView>
#include <vector>

#include "win/types.h"
#include "winui/messages.h"

class CZelkHeaderCtrl;
class CListCtrlModel;

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;

constexpr DWORD LVS_EX_GRIDLINES = 0x1;
constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;

struct tagListCtrlColor {
  int row = 0;  // 0 in column records
  int column = 0;
  COLORREF colour = 0;
};

struct tagListCtrlHead {
  QString text;
  int format = LVCFMT_LEFT;
  int width = 0;  // px
};

struct tagListCtrlLine {
  QStringList texts;  // cell texts, column by column
};

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = -1;
  QPoint ptAction;
};

class CZelkListCtrl : public QTreeView {
 public:
  static constexpr int kMaxCellText = 512;  // characters of a cell that are drawn
  static constexpr COLORREF kCheckFrame = 0xD39257;

  explicit CZelkListCtrl(QWidget* parent = nullptr, int id = 0);
  ~CZelkListCtrl() override;

  // The Part's operations.
  void SetColumnBkColor(int column, COLORREF colour);
  void SetCellBkColor(int row, int column, COLORREF colour);
  void SetColumnTextColor(int column, COLORREF colour);
  void SetCellTextColor(int row, int column, COLORREF colour);
  // The cell's text colour while its row is selected (a colour that reads on
  // the selection's background where the cell's own does not).
  void SetCellSelTextColor(int row, int column, COLORREF colour);
  void SetItemHeight(int height);
  void SetListFont(const QString& face, int height);
  int AddColumn(int index, const QString& text, int format, int width);
  void ClearAll();
  int SetHeads(const std::vector<tagListCtrlHead>& heads);
  int SetLines(const std::vector<tagListCtrlLine>& lines);

  // The list control's own operations.
  int InsertItem(int index, const QString& text);
  BOOL SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  int GetItemCount() const;
  int GetColumnCount() const;
  BOOL DeleteItem(int row);
  BOOL DeleteAllItems();
  BOOL SetColumnWidth(int column, int width);
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const { return m_dwExStyle; }
  BOOL SetCheck(int row, BOOL checked);
  BOOL GetCheck(int row) const;
  BOOL SetItemData(int row, LPARAM data);
  LPARAM GetItemData(int row) const;
  // A picture drawn in the row's first column, scaled to the row's height
  // (a null image draws none).
  BOOL SetItemImage(int row, const QImage& image);
  QImage GetItemImage(int row) const;
  // The room a column needs to show its title and every cell's text whole.
  int ColumnTextWidth(int column) const;
  // The focused row, -1 when none.
  int GetSelectionMark() const;
  BOOL SetItemSelected(int row, bool selected);
  bool IsItemSelected(int row) const;
  std::vector<int> GetSelectedItems() const;
  CZelkHeaderCtrl* GetHeaderCtrl() const { return m_header; }

  // What the drawing takes for a cell, and where a row's check box is.
  COLORREF CellBackColor(int row, int column, bool selected) const;
  COLORREF CellTextColor(int row, int column, bool selected) const;
  QRect GetCheckBoxRect(int row) const;
  // The row font.
  QFont RowFont() const;

  CZelkHeaderCtrl* m_header;
  QImage m_pTickBitmap;
  std::vector<tagListCtrlColor> m_listColBack;
  std::vector<tagListCtrlColor> m_listCellBack;
  std::vector<tagListCtrlColor> m_listColText;
  std::vector<tagListCtrlColor> m_listCellText;
  std::vector<tagListCtrlColor> m_listCellSelText;
  int m_nFontHeight = 12;
  int m_nFontWidth = 0;
  COLORREF m_clrText = 0;
  COLORREF m_clrSelText = 0xFFFFFF;
  int m_nRowHeight = 0;   // 0 keeps the list's own height
  QString m_strFontFace;  // "宋体"

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  friend class CListCtrlDelegate;
  void NotifyItem(int code, QPoint pt);
  CListCtrlModel* m_model;
  DWORD m_dwExStyle = 0;
};
