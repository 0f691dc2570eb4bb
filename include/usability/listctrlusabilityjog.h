// CListCtrlUsabilityJog: a list of drive parameters (columns: title, value,
// range, unit) whose value cells are edited in place by one CEditUsability
// per row. A double-click on a value cell opens its editor; an entered value
// is checked against the other rows of the positioning list, written, shown
// in the cell and ticked.
//
//   list->InsertParaRow("Distance", 100000, "JOG_26", 0, 2000000000, "0.0001 r");
//   list->ReadAllRows();     // every row from the drive
//   list->WriteAllRows();    // every row to the drive
//
// Cross-row checks (the positioning list: row 0 the distance in 0.0001 rev,
// row 6 the allowed revolutions in 0.1 rev, row 1 the speed, row 4 the
// maximum speed, rpm): a distance beyond the allowed revolutions and a speed
// above the maximum are refused with a message and the editor stays open;
// an empty other cell is not checked.
#pragma once

#include <QString>
#include <QTreeWidget>
#include <vector>

#include "winui/messages.h"

class CEditUsability;

class CListCtrlUsabilityJog : public QTreeWidget, public CMsgReceiver {
 public:
  static constexpr int kFirstEditorId = 2078;  // the editor of row r has id 2078 + r
  enum Column { kTitle = 0, kValue = 1, kRange = 2, kUnit = 3 };

  explicit CListCtrlUsabilityJog(QWidget* parent = nullptr);
  ~CListCtrlUsabilityJog() override;

  void InsertParaRow(const QString& title, int value, const QString& key, int lower, int upper, const QString& unit);
  bool ReadAllRows();
  bool WriteAllRows();
  // Shows (or hides) the row's editor over the cell.
  void ShowCellEdit(int column, int row, bool show);
  CEditUsability* Editor(int row) const;
  int RowCount() const { return topLevelItemCount(); }
  QString CellText(int row, int column) const;
  bool RowChecked(int row) const;
  // The cell's rectangle in the list's viewport.
  QRect CellRect(int row, int column) const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int m_nRow = -1;  // the cell of the last double-click (-1: none)
  int m_nCol = -1;
  std::vector<CEditUsability*> m_arrEdits;
  QString m_strCellText;
  int m_bEditable = 1;
  // The positioning list's checks of one row against another (off for lists of independent values).
  bool m_bCrossRowChecks = true;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  // The cross-row check of an entered value x in row r; the message of a refusal, or empty.
  QString CrossRowFault(int row, double x) const;
};
