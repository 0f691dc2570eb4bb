// CRealMonitorList: the first tab of the real-time monitor: every monitored
// code of every node, two codes of one node to a row (node, number, name,
// value), the values refreshed on the main frame's poll. Its context menu
// takes a code off the monitor.
#pragma once

#include <QWidget>
#include <functional>

#include "monitormodel.h"

class CFunCode;
class CZelkListCtrl;

namespace monitor {
// The look both monitor lists share: colours, header, row height, fonts.
void SetupListLook(CZelkListCtrl* list);
}  // namespace monitor

class CRealMonitorList : public QWidget {
 public:
  static constexpr int kListId = 2;
  static constexpr int kCmdRemove = 129;
  static constexpr int kColumns = 8;

  explicit CRealMonitorList(QWidget* parent = nullptr);

  void SetModel(monitor::MonitorModel* model) { model_ = model; }
  void SetupList();
  void FillRows();
  // Writes the value cells (only those whose text changed).
  void RefreshValues();
  void Clear();
  CZelkListCtrl* List() const { return list_; }

  // The context menu at a point of the list's viewport: false (no menu) off
  // the rows. Otherwise the menu's choice is carried out.
  bool ContextMenuAt(const QPoint& pos);
  // Takes the code of the group under `column` of `row` off the monitor;
  // false when nothing matched.
  bool RemoveFromMonitor(int row, int column);
  // Called with the code taken off (the pane lowers its monitor count and
  // records the change).
  std::function<void(CFunCode*)> onCodeRemoved;
  // Tests answer the menu: returns the command chosen (0: none).
  static std::function<int(const QPoint&)> s_menuHook;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void SetColumnWidths();

  CZelkListCtrl* list_ = nullptr;
  monitor::MonitorModel* model_ = nullptr;
  std::vector<monitor::tagValueCell> values_;
  std::vector<QString> shown_;  // the text each value cell shows
};
