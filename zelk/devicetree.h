// CDeviceView: the device-tree pane: the project, its devices (with a dot
// that follows their link) and their function entries. A click on a device
// selects it; a double click on an entry opens its page. The full tree with
// its context menus and edits comes with the device-tree commands; this is
// the part the shell needs.
#pragma once

#include <QString>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

class CDeviceView : public QWidget {
 public:
  explicit CDeviceView(QWidget* parent = nullptr);

  // Rebuilds the tree from the open project; keep != 0 keeps the selected device.
  void RefreshTree(int keep);
  // Appends the last device of the project (lastOnly) or every device.
  void FillTree(bool lastOnly);
  void DeleteAllItems();
  // Selects a device (empty: the project's first) through the context and
  // rebuilds what follows the selection (menus, monitor).
  bool SwitchDevice(const QString& device);
  // Updates the link dots.
  void RefreshStates();
  QTreeWidget* Tree() const { return tree_; }
  // The device item of a name (null when none).
  QTreeWidgetItem* DeviceItem(const QString& device) const;

 private:
  void AddDevice(const QString& device);
  void OnClicked(QTreeWidgetItem* item);
  void OnDoubleClicked(QTreeWidgetItem* item);
  void MarkSelected();

  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
};
