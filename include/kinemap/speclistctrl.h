// CSpecListCtrl: the cam page's grid of key points: a hidden label column,
// then "ID" (read-only), "主轴位置", "从轴位置", "标幺速度" (edited in place)
// and "类型" (a drop-down of Poly and Linear). Its context menu, on a
// selected row, holds "添加点" and "删除点" and sends 0x663 to the page
// (wParam 1 add, 0 delete). An edit that ends tells the page the row, the
// column and the new text; the master the row had when the edit began is
// kept for the page.
#pragma once

#include <QTableWidget>
#include <functional>
#include <vector>

#include "motionkit/ecamalgorithm.h"
#include "win/msgids.h"
#include "win/types.h"

namespace kinemap {

constexpr int kMenuAddPoint = 1525;
constexpr int kMenuDeletePoint = 1526;

class CSpecListCtrl : public QTableWidget {
 public:
  enum Column { kLabel = 0, kId = 1, kMaster = 2, kSlave = 3, kSpeed = 4, kType = 5 };
  static constexpr double kCellMargin = 1.2;

  explicit CSpecListCtrl(QWidget* parent = nullptr, int id = 0);

  // Rows from the key points (all of them).
  void Fill(const std::vector<tagECamKeyPoint>& keys);
  // Rewrites the rows whose texts differ from the key points (and adds or
  // removes rows to match their number).
  void Sync(const std::vector<tagECamKeyPoint>& keys);
  static QStringList RowTexts(int index, const tagECamKeyPoint& k);

  // The page's side: an edit ended in (row, column) with the new text.
  std::function<void(int row, int column, const QString& text)> OnEditEnd;
  // The master (column 2) of the row whose edit began.
  double EditMaster() const { return editMaster_; }
  // Begins editing a cell as a double-click does (tests, keys).
  bool BeginEdit(int row, int column);
  int SelectedRow() const;
  // The context menu's commands on the selected row.
  void ContextCommand(int command);

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  void SetRow(int row, const QStringList& texts);
  bool filling_ = false;
  double editMaster_ = 0.0;
};

}  // namespace kinemap
