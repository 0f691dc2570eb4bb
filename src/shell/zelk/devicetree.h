// CDeviceView: the device-tree pane: the project (or the line), its devices
// (with a dot that follows their link), their modules and function entries.
// A click on a device selects it; a double click on an entry of the current
// device opens its page; a right click offers the commands that fit the node
// (connect, disconnect, add, delete, rename, switch). What a command may do
// depends on the mode: in device mode only the current device is operated, in
// industry mode the line's one link serves every device (CDVProcBase).
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "projectcore/driverobserver.h"
#include "win/types.h"

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The mode-dependent decisions of the tree's commands.
class CDVProcBase {
 public:
  virtual ~CDVProcBase() = default;
  virtual void SetDevice(const QString& device) { (void)device; }
  // Opens the entry at a tree path (own text first, up to the root); 1 opened.
  virtual int OpenFunction(const QString& device, QStringList* path) {
    (void)device;
    (void)path;
    return 1;
  }
  // 1 when a command may run on the node (boxes 787, 788 say why not).
  virtual int CheckCommand(const QString& node) {
    (void)node;
    return 1;
  }
  virtual int ClosePages() { return 1; }
  virtual void ResetDataSrv() {}
  virtual int IsCurrentDevice(const QString& device) {
    (void)device;
    return 0;
  }
};

// Device mode: every device has its own link; only the current one is operated.
class CDVDeviceProc : public CDVProcBase {
 public:
  void SetDevice(const QString& device) override { m_strDevice = device; }
  int OpenFunction(const QString& device, QStringList* path) override;
  int CheckCommand(const QString& node) override;
  int ClosePages() override;
  void ResetDataSrv() override;
  int IsCurrentDevice(const QString& device) override { return device == m_strDevice ? 1 : 0; }
  QString m_strDevice;
};

// Industry mode: the line's link serves every device.
class CDVIndustryProc : public CDVProcBase {
 public:
  int OpenFunction(const QString& device, QStringList* path) override;
  int CheckCommand(const QString& node) override;
  void ResetDataSrv() override;
};

class CDeviceView : public QWidget, public IDriverObserver {
 public:
  // A module renamed elsewhere (a home-page tile): its item shows the new name.
  void DriveRename(QString newName, QString oldName, QString device) override;
  void DriveAdd(QString, QString) override {}
  void DriveDel(QString, QString) override {}
  // Commands of the context menus.
  enum : UINT {
    kCmdDisconnect = 32,
    kCmdConnect = 33,
    kCmdRenameDevice = 34,
    kCmdSwitchConnect = 35,
    kCmdRenameModule = 48,
    kCmdAddDevice = 101,
    kCmdDelete = 102,
    kCmdDeleteModule = 112
  };
  // One item of a context menu: command, text number, disabled while online.
  struct MenuItem {
    UINT id;
    int text;
    bool disabledOnline;
  };
  // The longest module name the label edit takes.
  static constexpr int kModuleEditLimit = 64;
  // The more devices a project may not have.
  static constexpr int kMaxDevices = 10;

  explicit CDeviceView(QWidget* parent = nullptr);
  ~CDeviceView() override;

  // The menu type of a node kind (CProjProc::GetNodeKind) in a mode; -1 none.
  static int MenuTypeOf(int nodeKind, bool industry);
  // The items of a menu type (empty: the type shows no menu).
  static std::vector<MenuItem> MenuItems(int type);
  // Adds the items of a menu type to the menu, those that change the device
  // set disabled while the selected data service is online.
  void FillMenu(QMenu* menu, int type) const;
  // The menu type a right click on the item shows (a device other than the
  // current one offers only the switch in device mode).
  int ContextMenuType(QTreeWidgetItem* item) const;
  // The item's text, then its parent's, up to the root.
  static QStringList ItemPath(const QTreeWidgetItem* item);
  // 1 for the root, one more per ancestor.
  static int ItemLevel(const QTreeWidgetItem* item);
  int NodeKindOf(QTreeWidgetItem* item) const;
  // Runs a command of the context menus on the tree's current item.
  void OnCommand(UINT id);
  // Starts editing the current item's name (kind 1 device, 2 module).
  void StartLabelEdit(int kind);
  // Ends the edit with this text, as the edit field would.
  void EndLabelEdit(const QString& text);
  int LabelEditKind() const { return editKind_; }
  // A double click on an item, as the tree reports it.
  void OnDoubleClicked(QTreeWidgetItem* item);
  // Double clicks this soon after the pane was made are ignored (ms).
  static void SetStartGuardMs(int ms);
  // The device item shown as the current device (null when none).
  QTreeWidgetItem* SelectedDeviceItem() const;
  CDVProcBase* Processor() const { return proc_.get(); }
  QTreeWidgetItem* Root() const { return root_; }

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
  // Makes the module of the item's branch the selected module (by its id),
  // none (-1) for the device's own entries.
  void SelectModuleOf(QTreeWidgetItem* item, const QString& device);
  void MarkSelected();
  void MakeModeObjects();
  bool eventFilter(QObject* watched, QEvent* e) override;
  void ShowContextMenu(QTreeWidgetItem* item, const QPoint& global);
  bool SelectedServiceOnline() const;
  // The shell steps around a change of the device set or selection.
  void BeforeChange();
  void AfterChange();
  void ResetPanes();
  void Connect();
  void SwitchAndConnect(const QString& node);
  void AddNewDevice();
  void DeleteNode(const QString& node);
  void DeleteModule();

  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  std::unique_ptr<CDVProcBase> proc_;
  bool industry_ = false;
  int editKind_ = -1;
  QTreeWidgetItem* editItem_ = nullptr;
  QString editBefore_;  // the edited item's text when the edit began
  qint64 startMs_ = 0;
};
