/*
 * Builds the device tree of the open project and turns clicks, double clicks and context-menu
 * commands on its items into calls on the project context, the panes and the link. Items are built
 * from the device store, and each device item and the entries below it carry the device's name as
 * item data, so any click leads back to its device. What depends on the mode goes through proc_,
 * which is made together with industry_ and has to be replaced with it. A switch of device passes
 * through SwitchDevice, which keeps the processor, the project context, the monitor and the bold
 * mark on the same name. Commands that delete something first withdraw monitor codes, close pages
 * and stop polling, and refill the monitor and restart polling afterwards.
 */
#include "devicetree.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controldialog.h"
#include "linkhub/datasrvbase.h"
#include "linksetup.h"
#include "mainframe.h"
#include "modelcatalog/ideldeviceinfo.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "monitorpane.h"
#include "pagemanager.h"
#include "pages.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/msgbox.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/skincolors.h"

namespace {

// Qt::UserRole itself holds the path of a device's picture, so these roles begin one above it.
// kRoleOnline keeps the state last drawn, against which RefreshStates compares.
enum Role { kRoleDevice = Qt::UserRole + 1, kRoleEntry, kRoleOnline };

// Shared by all views of the process; OnDoubleClicked compares it with the age of its own view.
int g_startGuardMs = 1000;

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }
CProjProc* Proc() { return CProjProc::Instance(); }

int TopBox(int text) { return MessageBoxLan(nullptr, text, MB_OK | MB_TOPMOST); }

// No project (787) or no device (788): a command has nothing to work on.
int CheckProjectAndDevices() {
  // The project is checked first, so with no project open only box 787 appears and the device
  // count is not asked for.
  if (!Proc()->CheckProjState(false)) {
    TopBox(787);
    return 0;
  }
  if (Proc()->GetDeviceNum(false) < 1) {
    TopBox(788);
    return 0;
  }
  return 1;
}

void SendToMain(UINT msg) {
  // Without a current main frame the message is dropped, so callers need no check of their own.
  if (CMainFrame* frame = CMainFrame::Current()) SendMessage(frame, msg, 0, 0);
}

// Module names are edited within their limit.
class LabelDelegate : public QStyledItemDelegate {
 public:
  // kind points at the view's editKind_ and is read when an editor is created. One delegate thus
  // serves device and module names, but the kind has to be set before the edit starts.
  explicit LabelDelegate(const int* kind, QObject* parent) : QStyledItemDelegate(parent), kind_(kind) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      // Only kind 2, a module, gets the limit; a device name keeps the editor's default length.
      if (*kind_ == 2) line->setMaxLength(CDeviceView::kModuleEditLimit);
      line->selectAll();
    }
    return editor;
  }

 private:
  const int* kind_;
};

// The device's picture with a dot that tells whether it is online.
QIcon DeviceIcon(const QString& picture, bool online) {
  // 32 pixels at a ratio of 2 make a picture of 16 by 16 logical units, the size the tree shows;
  // all drawing below uses logical units.
  QPixmap pm(32, 32);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPixmap base = QIcon(picture).pixmap(16, 16);
  // A path that yields no picture leaves the ground transparent, and the item shows the dot alone.
  if (!base.isNull()) p.drawPixmap(QRect(0, 0, 16, 16), base);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(online ? QColor(0x2E, 0x8B, 0x57) : QColor(0x9A, 0xA4, 0xAE));
  // The circle ends at 9.5 + 6 = 15.5, and half of the 1 unit wide pen brings it to 16, exactly
  // the edge of the picture.
  p.drawEllipse(QRectF(9.5, 9.5, 6, 6));
  // The painter has to let go of the pixmap before the icon takes it.
  p.end();
  return QIcon(pm);
}

}  // namespace

CDeviceView::CDeviceView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("deviceTree");
  tree_->setHeaderHidden(true);
  tree_->setIndentation(16);
  tree_->setIconSize(QSize(16, 16));
  // With this policy the right button reaches the viewport as an ordinary mouse press, which
  // eventFilter turns into the menu.
  tree_->setContextMenuPolicy(Qt::PreventContextMenu);
  tree_->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; color: %2; border: none; }"
                                      "QTreeWidget::item { padding: 3px 2px; }")
                           .arg(win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::TreeBackground)).name(),
                                win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::TreeText)).name()));
  // No click or key opens an editor by itself; an edit starts only through editItem in
  // StartLabelEdit, which records what is being edited.
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setExpandsOnDoubleClick(false);
  tree_->setItemDelegate(new LabelDelegate(&editKind_, tree_));
  // Mouse events of an item view arrive at its viewport, not at the tree widget itself.
  tree_->viewport()->installEventFilter(this);
  layout->addWidget(tree_);
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { OnClicked(i); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i) { OnDoubleClicked(i); });
  // By the time the editor closes, a committed text is already in the item, so the item's text is
  // what the edit produced. When EndLabelEdit was called directly, editKind_ is back at -1 and
  // this does nothing.
  connect(tree_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    if (editKind_ != -1 && editItem_) EndLabelEdit(editItem_->text(0));
  });
  // OnDoubleClicked measures the guard time from here.
  startMs_ = QDateTime::currentMSecsSinceEpoch();
  MakeModeObjects();
  // Modules renamed elsewhere (a home-page tile) are renamed here too.
  Logic()->RegisterSubscriberForDriveState(this);
}

CDeviceView::~CDeviceView() {
  // At shutdown the singleton may be gone before this view; asking Instance() for it then is
  // avoided.
  if (CSingleton<CLogicManage>::Exists()) Logic()->RemoveSubScriberForDriveState(this);
}

void CDeviceView::DriveRename(QString newName, QString oldName, QString device) {
  // The database already knows the new name: the module's item is found by
  // its old text below the device's item.
  QTreeWidgetItem* deviceItem = tree_ && !industry_ ? DeviceItem(device) : nullptr;
  if (!deviceItem) return;
  // Walks the branch with a stack instead of recursion and stops at the first item with the old
  // text, so at most one item is renamed.
  std::vector<QTreeWidgetItem*> todo;
  for (int c = 0; c < deviceItem->childCount(); ++c) todo.push_back(deviceItem->child(c));
  while (!todo.empty()) {
    QTreeWidgetItem* item = todo.back();
    todo.pop_back();
    if (item->text(0) == oldName) {
      // Holds back the tree's own signals, such as itemChanged. The model still reports the change
      // to the view, so the new text is painted.
      const QSignalBlocker block(tree_);
      item->setText(0, newName);
      return;
    }
    for (int c = 0; c < item->childCount(); ++c) todo.push_back(item->child(c));
  }
}

void CDeviceView::SetStartGuardMs(int ms) { g_startGuardMs = ms; }

void CDeviceView::MakeModeObjects() {
  // With a project open the device store decides the mode; without one the flag of the project
  // context does.
  IDeviceManage* db = Logic()->GetProjState() ? Logic()->GetIDeviceInterface() : nullptr;
  industry_ = db ? db->GetIndustryEffect() != 0 : Proc()->m_bIndustryMode;
  // industry_ and the processor's type change together, which the cast in SelectedDeviceItem
  // relies on. A new device processor has no current device until SetDevice is called.
  if (industry_) proc_ = std::make_unique<CDVIndustryProc>();
  else proc_ = std::make_unique<CDVDeviceProc>();
}

// ---- menus ---------------------------------------------------------------------------------------------

int CDeviceView::MenuTypeOf(int nodeKind, bool industry) {
  // Translates a node kind into a menu type. Kind 2, a module, gives 2 in device mode (rename
  // only) and 22 in industry mode (delete and rename). Types 0, 3 and 23 have no items in
  // MenuItems, so those nodes show no menu.
  switch (nodeKind) {
    case 0:
    case 1: return industry ? 21 : 1;
    case 2: return industry ? 22 : 2;
    case 3: return industry ? 20 : 0;
    case -1: return industry ? 23 : 3;
    default: return -1;
  }
}

std::vector<CDeviceView::MenuItem> CDeviceView::MenuItems(int type) {
  switch (type) {
    case 1:
      return {
          {kCmdDisconnect, 103, false}, {kCmdConnect, 191, false}, {kCmdAddDevice, 192, true}, {kCmdDelete, 193, true}};
    case 2: return {{kCmdRenameModule, 195, false}};
    // MenuTypeOf never returns type 4; ContextMenuType puts it in place of type 1 for a device
    // that is not the current one.
    case 4: return {{kCmdSwitchConnect, 194, false}};
    case 20: return {{kCmdDisconnect, 103, false}, {kCmdConnect, 191, false}, {kCmdAddDevice, 192, true}};
    case 21: return {{kCmdAddDevice, 192, true}, {kCmdDelete, 193, true}, {kCmdRenameDevice, 925, false}};
    case 22: return {{kCmdDeleteModule, 927, true}, {kCmdRenameModule, 195, false}};
    default: return {};
  }
}

// For a module the result is module, device, root: index 0 is the item itself and index 1 its
// parent. A null item gives an empty list.
QStringList CDeviceView::ItemPath(const QTreeWidgetItem* item) {
  QStringList path;
  for (const QTreeWidgetItem* i = item; i; i = i->parent()) path << i->text(0);
  return path;
}

// The root is level 1, a device 2, a module or a device's own top entry 3. A null item gives 0.
int CDeviceView::ItemLevel(const QTreeWidgetItem* item) {
  int level = 0;
  for (const QTreeWidgetItem* i = item; i; i = i->parent()) ++level;
  return level;
}

// The kind is found from the texts along the path, so it holds only while the items show the names
// the project knows. EndLabelEdit restores the old text for this reason.
int CDeviceView::NodeKindOf(QTreeWidgetItem* item) const {
  const QStringList path = ItemPath(item);
  return Proc()->GetNodeKind(&path);
}

QTreeWidgetItem* CDeviceView::SelectedDeviceItem() const {
  if (industry_) return nullptr;
  // The cast is valid because outside industry mode MakeModeObjects has put a CDVDeviceProc here.
  const QString current = static_cast<CDVDeviceProc*>(proc_.get())->m_strDevice;
  return current.isEmpty() ? nullptr : DeviceItem(current);
}

int CDeviceView::ContextMenuType(QTreeWidgetItem* item) const {
  if (!item) return -1;
  const int type = MenuTypeOf(NodeKindOf(item), industry_);
  // With no current device SelectedDeviceItem is null, so each device item then offers the switch.
  if (!industry_ && type == 1 && item != SelectedDeviceItem()) return 4;
  return type;
}

bool CDeviceView::SelectedServiceOnline() const {
  // The line's service in industry mode; the current device's own otherwise
  // (outside industry mode the line has none).
  CProjProc* proc = Proc();
  CDataSrvBase* srv = nullptr;
  if (proc->m_bIndustryMode && proc->m_pIndustry) srv = proc->m_pIndustry->GetIndustryDataSrv();
  else srv = proc->m_pDataSrv;
  // A missing data service counts as offline.
  return srv && srv->GetConnectState();
}

bool CDeviceView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == tree_->viewport() && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() == Qt::RightButton) {
      QTreeWidgetItem* item = tree_->itemAt(me->position().toPoint());
      if (item) {
        // OnCommand works on the tree's current item, so the clicked item has to become current
        // before the menu opens.
        tree_->setCurrentItem(item);
        ShowContextMenu(item, me->globalPosition().toPoint());
      } else {
        tree_->setFocus();
      }
      // The press ends here, so the tree does not handle the same right click a second time.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void CDeviceView::FillMenu(QMenu* menu, int type) const {
  const bool online = SelectedServiceOnline();
  for (const MenuItem& m : MenuItems(type)) {
    QAction* a = menu->addAction(LanText(m.text));
    a->setData(m.id);
    // An item is grey only if it is marked and the link is up: with an online service, add and
    // delete are grey while connect and disconnect stay enabled.
    a->setEnabled(!(m.disabledOnline && online));
  }
}

void CDeviceView::ShowContextMenu(QTreeWidgetItem* item, const QPoint& global) {
  QMenu menu(this);
  FillMenu(&menu, ContextMenuType(item));
  if (menu.isEmpty()) return;
  // exec returns null when the menu is dismissed, and then no command runs. The command number
  // travels as the action's data, set in FillMenu.
  if (QAction* chosen = menu.exec(global)) OnCommand(chosen->data().toUInt());
}

// ---- commands --------------------------------------------------------------------------------------------

void CDeviceView::BeforeChange() {
  CMainFrame* frame = CMainFrame::Current();
  if (frame && frame->MonitorPane()) frame->MonitorPane()->UnregisterMonitorCodes();
  CPageProc::Instance()->CloseAllPages();
  SendToMain(WM_ZELK_STOP_POLL);
  if (frame && frame->MonitorPane()) frame->MonitorPane()->ClearAll();
}

void CDeviceView::AfterChange() {
  // The monitor is filled again before polling starts, so polling finds its rows in place.
  CSingleton<CProjWnd>::Instance()->RefreshMonitor();
  SendToMain(WM_ZELK_START_POLL);
}

void CDeviceView::ResetPanes() {
  CProjWnd* wnd = CSingleton<CProjWnd>::Instance();
  wnd->RefreshButtonTable();
  CMainFrame* frame = CMainFrame::Current();
  if (frame && frame->MonitorPane()) {
    // The codes are withdrawn while the rows still exist; ClearAll then removes the rows and
    // RefreshMonitor builds them anew.
    frame->MonitorPane()->UnregisterMonitorCodes();
    frame->MonitorPane()->ClearAll();
  }
  wnd->RefreshMonitor();
}

void CDeviceView::OnCommand(UINT id) {
  QTreeWidgetItem* item = tree_->currentItem();
  const QString node = item ? item->text(0) : QString();
  switch (id) {
    case kCmdDisconnect:
      // In device mode this also refuses, without a box, any node that is not the current device.
      if (!proc_->CheckCommand(node)) return;
      if (Proc()->m_bIndustryMode) Proc()->CloseIndustryConnect();
      else Proc()->CloseDeviceConnect();
      return;
    case kCmdConnect:
      if (proc_->CheckCommand(node)) Connect();
      return;
    case kCmdRenameDevice: StartLabelEdit(1); return;
    case kCmdRenameModule: StartLabelEdit(2); return;
    case kCmdSwitchConnect: SwitchAndConnect(node); return;
    case kCmdAddDevice: AddNewDevice(); return;
    case kCmdDelete: DeleteNode(node); return;
    case kCmdDeleteModule: DeleteModule(); return;
    default: return;
  }
}

// Opens the link and, if CheckVersion asks for it, reloads the device definitions and opens the
// link a second time. A link that is already up gives box 1171.
void CDeviceView::Connect() {
  CProjProc* proc = Proc();
  if (SelectedServiceOnline()) {
    MessageBoxLan(this, 1171, MB_OK);
    return;
  }
  // OpenConnect returns 0 for success; any other value ends the command here.
  if (proc->OpenConnect(false) != 0) return;
  if (!proc->CheckVersion()) return;
  // The definitions do not fit the drive's software: reload the devices.
  CSingleton<CProjWnd>::Instance()->InitWnd();
  // Pages, monitor rows, data service, polling and codes are all taken down before UpdataDevices
  // replaces the definitions they were built from.
  proc_->ClosePages();
  CMainFrame* frame = CMainFrame::Current();
  if (frame && frame->MonitorPane()) frame->MonitorPane()->ClearAll();
  proc_->ResetDataSrv();
  SendToMain(WM_ZELK_STOP_POLL);
  if (frame && frame->MonitorPane()) frame->MonitorPane()->UnregisterMonitorCodes();
  proc->UpdataDevices();
  CSingleton<CProjWnd>::Instance()->RefreshMonitor();
  // Polling and the monitor codes come back only over an open link; after a failed second attempt
  // both stay off.
  if (proc->OpenConnect(false) != 0) return;
  SendToMain(WM_ZELK_START_POLL);
  if (frame && frame->MonitorPane()) frame->MonitorPane()->RegisterMonitorCodes();
}

void CDeviceView::SwitchAndConnect(const QString& node) {
  CProjProc* proc = Proc();
  // The four checks come before anything is closed, so a refused switch leaves pages and panes as
  // they were.
  if (proc_->IsCurrentDevice(node)) return;
  if (!proc->CheckProjState(true)) return;
  if (proc->CheckOscRunning()) return;
  if (proc->CheckDeviceOnline(true)) return;
  // The processor still holds the old device's name, so this closes that device's pages. After
  // SwitchDevice it would close those of the new one.
  proc_->ClosePages();
  ResetPanes();
  QString name = node;
  if (name.isEmpty()) {
    QStringList names;
    Logic()->GetIDeviceInterface()->GetAllDeviceName(&names);
    // value(0) gives an empty string for an empty list; SwitchDevice then finds no device either
    // and returns false.
    name = names.value(0);
  }
  if (!SwitchDevice(name)) return;
  proc->OpenConnect(true);
}

void CDeviceView::AddNewDevice() {
  CProjProc* proc = Proc();
  // Checked before the dialog opens: with 10 devices present box 129 appears and nothing is asked.
  if (proc->GetDeviceNum(false) >= kMaxDevices) {
    MessageBoxLan(this, 129, MB_OK);
    return;
  }
  CMainFrame* frame = CMainFrame::Current();
  if (!GetLinkSetup()->ShowConfigPrjIFace(4, frame, QString())) return;
  proc->m_nIndustryResetPending = 1;
  // The count already includes the new device. At 1 it is the project's first, and the root's text
  // and the mode have to be worked out again by a full rebuild; otherwise appending the last name
  // is enough.
  if (proc->GetDeviceNum(false) == 1) RefreshTree(0);
  else FillTree(true);
  AfterChange();
}

// Deletes a device after a confirmation. A refused or cancelled deletion still runs on to
// AfterChange, which undoes the stopped polling and the emptied monitor of BeforeChange.
void CDeviceView::DeleteNode(const QString& node) {
  CProjProc* proc = Proc();
  if (!proc->CheckProjState(false) || proc->GetDeviceNum(false) < 1 || node.isEmpty()) return;
  const auto confirmed = [this, &node] {
    // The second button, Cancel, is the default, so a hasty Enter deletes nothing.
    return MessageBox(this, node + LanText(197), QString(), MB_OKCANCEL | MB_DEFBUTTON2 | MB_TOPMOST) == IDOK;
  };
  BeforeChange();
  // The industry processor keeps the base answer 0, so in industry mode each deletion takes the
  // shorter branch below.
  if (proc_->IsCurrentDevice(node)) {
    // The question comes last: it is not asked when a running oscilloscope or an online device
    // already forbids the deletion.
    if (!proc->CheckOscRunning() && !proc->CheckDeviceOnline(true) && confirmed()) {
      proc_->ClosePages();
      SendToMain(WM_ZELK_STOP_POLL);
      ResetPanes();
      // The refilled monitor counts the device's codes again: it withdraws
      // them (and lets go of its rows) before the deletion frees them.
      CMainFrame* frame = CMainFrame::Current();
      if (frame && frame->MonitorPane()) frame->MonitorPane()->ClearAll();
      proc->DeleteDevice(node);
      // Deleting a tree item also takes it out of its parent, so no separate removal is needed.
      if (QTreeWidgetItem* item = DeviceItem(node)) delete item;
      if (proc->GetDeviceNum(false) >= 1) {
        // The deleted name is cleared first; the empty name then makes SwitchDevice choose the
        // first remaining device.
        proc_->SetDevice(QString());
        SwitchDevice(QString());
        SendToMain(WM_ZELK_START_POLL);
      } else {
        CSingleton<CProjWnd>::Instance()->RefreshButtonTable();
        if (frame) frame->ControlDialog()->RebuildMenus(false);
        proc_->SetDevice(QString());
        // The last device is gone: all three contexts drop their pointers, counts and selected
        // name, so none of them refers to the deleted device. Code elsewhere tests these pointers
        // for null.
        for (CProjBase* context :
             {static_cast<CProjBase*>(proc), static_cast<CProjBase*>(CSingleton<CProjWnd>::Instance()),
              static_cast<CProjBase*>(CPageProc::Instance())}) {
          context->m_bIndustryMode = false;
          context->m_nDeviceNum = 0;
          context->m_nModuleNum = 0;
          context->m_pDelDevice = nullptr;
          context->m_pDeviceManage = nullptr;
          context->m_pDataSrv = nullptr;
          context->m_strSelectDevice.clear();
        }
      }
    }
  } else if (confirmed()) {
    proc->DeleteDevice(node);
    if (QTreeWidgetItem* item = DeviceItem(node)) delete item;
  }
  proc->m_nIndustryResetPending = 1;
  AfterChange();
}

void CDeviceView::DeleteModule() {
  QTreeWidgetItem* item = tree_->currentItem();
  const QStringList path = ItemPath(item);
  // A null item gives an empty path and the root a path of one text; neither has a parent to name
  // the device.
  if (path.size() < 2) return;
  BeforeChange();
  // path[1] is the device and path[0] the module, as ItemPath puts the item's own text first.
  Logic()->DeleteSelectModuleInDevice(path[1], path[0]);
  if (QTreeWidgetItem* device = DeviceItem(path[1])) {
    for (int i = 0; i < device->childCount(); ++i) {
      if (device->child(i)->text(0) == path[0]) {
        delete device->child(i);
        // The loop has to end here, as the deletion has shifted the remaining children.
        break;
      }
    }
  }
  AfterChange();
  Proc()->m_nIndustryResetPending = 1;
}

// ---- label edit ----------------------------------------------------------------------------------------

void CDeviceView::StartLabelEdit(int kind) {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item) return;
  // Kind, item and old text are stored before editItem, because the delegate reads the kind while
  // it creates the editor and the closing handler needs the item.
  editKind_ = kind;
  editItem_ = item;
  editBefore_ = item->text(0);
  // Items are editable only for the length of one edit; EndLabelEdit takes the flag away again.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  tree_->editItem(item, 0);
}

void CDeviceView::EndLabelEdit(const QString& text) {
  QTreeWidgetItem* item = editItem_;
  const int kind = editKind_;
  // The state is cleared before any work, so a closeEditor signal that arrives during the rename
  // does not start a second one.
  editKind_ = -1;
  editItem_ = nullptr;
  if (!item || kind == -1) return;
  QString name = text;
  CProjProc* proc = Proc();
  // The editor has already put its text into the item: the item names the
  // node by its name before the edit until the rename is done.
  {
    const QSignalBlocker block(tree_);
    item->setText(0, editBefore_);
  }
  // Climbs from a module at level 3 to its device at level 2; a device item stays where it is.
  QTreeWidgetItem* deviceItem = item;
  while (deviceItem && ItemLevel(deviceItem) > 2) deviceItem = deviceItem->parent();
  const QString device = deviceItem ? deviceItem->data(0, kRoleDevice).toString() : QString();
  if (kind == 1) {
    proc->DeviceRename(device, name);
    // Every item of the device names it: a click on one of its entries
    // selects the device by its new name.
    if (deviceItem) {
      // Starts with the device item itself and reaches all its descendants, so DeviceItem and
      // OnClicked find the new name at every depth.
      std::vector<QTreeWidgetItem*> todo{deviceItem};
      while (!todo.empty()) {
        QTreeWidgetItem* i = todo.back();
        todo.pop_back();
        i->setData(0, kRoleDevice, name);
        for (int c = 0; c < i->childCount(); ++c) todo.push_back(i->child(c));
      }
    }
  } else {
    // The module's position among the device's modules names it.
    int number = -1;
    if (NodeKindOf(item) == 2 && item->parent()) {
      // Counts only modules among the earlier siblings. With children entry, entry, module A,
      // module B, the number of B is 1 although its child index is 3.
      number = 0;
      for (int i = 0; i < item->parent()->indexOfChild(item); ++i)
        if (NodeKindOf(item->parent()->child(i)) == 2) ++number;
    }
    IGetDeviceInfo* get = proc->m_pDeviceManage ? proc->m_pDeviceManage->CreateIGetDeviceInfo(device) : nullptr;
    if (number < 0 || !get) {
      // The item shows its old text again by now, so this takes the rename back. The same fallback
      // serves when the name is empty after ModuleRename.
      name = ItemPath(item).value(0);
    } else {
      proc->ModuleRename(device, get->GetModuleIdByIndex(device, number), name);
      if (name.isEmpty()) name = ItemPath(item).value(0);
    }
  }
  {
    const QSignalBlocker block(tree_);
    item->setText(0, name);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  }
  CSingleton<CProjWnd>::Instance()->RefreshMonitor();
}

void CDeviceView::DeleteAllItems() {
  tree_->clear();
  // clear() deletes the root item too; the null pointer makes DeviceItem, FillTree, MarkSelected
  // and RefreshStates return early until the tree is built again.
  root_ = nullptr;
}

void CDeviceView::RefreshTree(int keep) {
  CProjProc* proc = CProjProc::Instance();
  // The name is taken before the project is initialised again further down; with keep at 0 no
  // selection is restored.
  const QString selected = keep ? proc->m_strSelectDevice : QString();
  DeleteAllItems();
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  if (!logic->GetProjState()) {
    // Without an open project the tree is a single root with text 190, and no device is asked for.
    root_ = new QTreeWidgetItem(tree_);
    root_->setText(0, LanText(190));
    return;
  }
  proc->InitProj();
  CSingleton<CProjWnd>::Instance()->InitProj();
  const bool industryNow = proc->m_pDeviceManage && proc->m_pDeviceManage->GetIndustryEffect();
  // A project of the other mode needs the other processor, and it has to be in place before the
  // selection is restored below.
  if (!proc_ || industryNow != industry_) MakeModeObjects();
  root_ = new QTreeWidgetItem(tree_);
  const QString industry = proc->m_pIndustry ? proc->m_pIndustry->GetIndustryName() : QString();
  if (proc->m_nDeviceNum < 1) root_->setText(0, LanText(190));
  else root_->setText(0, proc->m_bIndustryMode && !industry.isEmpty() ? industry : LanText(1169));
  QFont bold = tree_->font();
  bold.setBold(true);
  root_->setFont(0, bold);
  if (proc->m_bIndustryMode && proc->m_pIndustry) {
    _FunctionInfo_ rootEntry;
    if (proc->m_pIndustry->GetIndustryRootFunctionInfo(rootEntry)) root_->setIcon(0, QIcon(rootEntry.strToolImage));
  }
  FillTree(false);
  root_->setExpanded(true);
  // The device selected before the rebuild stays the marked one.
  if (!selected.isEmpty() && DeviceItem(selected)) {
    proc->SelectDevice(selected);
    // The processor may be new and without a device, so it is told the name along with the project
    // context.
    proc_->SetDevice(selected);
  }
  MarkSelected();
}

void CDeviceView::FillTree(bool lastOnly) {
  if (!root_) return;
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  QStringList names;
  db->GetAllDeviceName(&names);
  // Relies on the store listing the newest device last. An empty list stays empty, so nothing is
  // added.
  if (lastOnly && !names.isEmpty()) names = QStringList{names.last()};
  for (const QString& name : names) AddDevice(name);
}

// Adds a device item and turns the store's flat list of entries into a branch below it.
void CDeviceView::AddDevice(const QString& device) {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* get = db->CreateIGetDeviceInfo(device);
  if (!get) return;
  auto* item = new QTreeWidgetItem(root_);
  item->setText(0, device);
  item->setData(0, kRoleDevice, device);
  _FunctionInfo_ rootEntry;
  const QString picture = get->GetRootFunctionInfo(rootEntry, device, -1) ? rootEntry.strSmallIcon : QString();
  // The path is kept so that RefreshStates can draw the icon again with the other dot.
  item->setData(0, Qt::UserRole, picture);
  // A device starts as offline; the next RefreshStates corrects the dot if its link is up.
  item->setData(0, kRoleOnline, false);
  item->setIcon(0, DeviceIcon(picture, false));
  // Three parallel lists: index i gives the depth, text and picture of one entry.
  std::vector<std::int32_t> depths;
  QStringList entries, images;
  get->GetFunctionNames(depths, entries, images, device);
  // A cascade device's modules follow its own entries: each module's name one
  // level below the device, its entries below it.
  deviceType kind = Integration;
  db->GetDeviceType(kind, device);
  if (kind == Cascade) {
    const int modules = get->GetModuleNum(device);
    for (int i = 0; i < modules; ++i)
      get->GetModuleFunctionNames(depths, entries, images, device, get->GetModuleIdByIndex(device, i));
  }
  // The stack holds the path to the last item added, and a new entry hangs below its top. For
  // depths 1, 2, 2, 1 the first entry goes below the device, the next two below the first entry,
  // and the last below the device again.
  std::vector<QTreeWidgetItem*> parents{item};
  for (std::size_t i = 0; i < depths.size() && i < static_cast<std::size_t>(entries.size()); ++i) {
    const int depth = depths[i];
    // A depth of 0 would empty the stack and leave no parent to take.
    if (depth < 1) continue;  // the device's own entry
    while (static_cast<int>(parents.size()) > depth) parents.pop_back();
    auto* e = new QTreeWidgetItem(parents.back());
    e->setText(0, entries[static_cast<int>(i)]);
    // value() gives an empty path when the list of pictures is shorter than that of the entries.
    e->setIcon(0, QIcon(images.value(static_cast<int>(i))));
    e->setData(0, kRoleDevice, device);
    e->setData(0, kRoleEntry, entries[static_cast<int>(i)]);
    parents.push_back(e);
  }
  item->setExpanded(true);
}

QTreeWidgetItem* CDeviceView::DeviceItem(const QString& device) const {
  if (!root_) return nullptr;
  for (int i = 0; i < root_->childCount(); ++i) {
    // Compares the stored device name, not the shown text, so the item is also found while its
    // label is being edited.
    if (root_->child(i)->data(0, kRoleDevice).toString() == device) return root_->child(i);
  }
  return nullptr;
}

void CDeviceView::MarkSelected() {
  if (!root_) return;
  const QString selected = CProjProc::Instance()->m_strSelectDevice;
  for (int i = 0; i < root_->childCount(); ++i) {
    QTreeWidgetItem* item = root_->child(i);
    QFont f = tree_->font();
    f.setBold(item->data(0, kRoleDevice).toString() == selected);
    item->setFont(0, f);
    // The selected device also becomes the current item, the one OnCommand works on.
    if (f.bold()) tree_->setCurrentItem(item);
  }
}

// Moves the whole shell to one device: processor and context first, then CProjWnd, the tree's
// mark, the menus and the monitor. A false result tells the caller not to go on with the device.
bool CDeviceView::SwitchDevice(const QString& device) {
  CProjProc* proc = CProjProc::Instance();
  QString name = device;
  if (name.isEmpty()) {
    QStringList names;
    CSingleton<CLogicManage>::Instance()->GetIDeviceInterface()->GetAllDeviceName(&names);
    if (names.isEmpty()) return false;
    name = names.first();
  }
  // A refused selection stops the switch in device mode only; in industry mode it goes on.
  if (proc->SetSelectDevice(name) == 0 && !proc->m_bIndustryMode) return false;
  proc_->SetDevice(name);
  proc->SelectDevice(name);
  // Checks that the context really took the name before menus and monitor are rebuilt for it.
  if (proc->m_strSelectDevice != name) return false;
  CSingleton<CProjWnd>::Instance()->SelectDevice(name);
  MarkSelected();
  if (CMainFrame* frame = CMainFrame::Current()) {
    frame->ControlDialog()->RebuildMenus(false);
    if (frame->MonitorPane()) {
      // The monitor's structure is rebuilt before it is refilled for the new device.
      frame->MonitorPane()->RebuildMonitor(false);
      frame->MonitorPane()->RefillMonitor(false);
    }
    frame->UpdateConnectBar(proc->CheckDeviceOnline(false) != 0);
  }
  return true;
}

void CDeviceView::RefreshStates() {
  if (!root_) return;
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  for (int i = 0; i < root_->childCount(); ++i) {
    QTreeWidgetItem* item = root_->child(i);
    const QString device = item->data(0, kRoleDevice).toString();
    IGetDeviceInfo* get = db->CreateIGetDeviceInfo(device);
    CDataSrvBase* srv = get ? get->GetDataSrv(device) : nullptr;
    const bool online = srv && srv->GetConnectState();
    // Icons are drawn again only when the state has changed, so repeated calls cost little.
    if (item->data(0, kRoleOnline).toBool() == online) continue;
    item->setData(0, kRoleOnline, online);
    item->setIcon(0, DeviceIcon(item->data(0, Qt::UserRole).toString(), online));
  }
}

void CDeviceView::OnClicked(QTreeWidgetItem* item) {
  const QString device = item ? item->data(0, kRoleDevice).toString() : QString();
  // The root carries no device name, so a click on it selects nothing.
  if (device.isEmpty()) return;
  // A click within the selected device skips the switch and its rebuild of menus and monitor; only
  // the module selection is brought up to date.
  if (device != CProjProc::Instance()->m_strSelectDevice && !SwitchDevice(device)) return;
  SelectModuleOf(item, device);
}

void CDeviceView::SelectModuleOf(QTreeWidgetItem* item, const QString& device) {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  if (!db) return;
  // The module whose branch holds the item (the module's own item one level
  // below the device); none for the device's own entries.
  int moduleId = -1;
  QTreeWidgetItem* module = item;
  while (module && ItemLevel(module) > 3) module = module->parent();
  // A device's own entries also sit at level 3, so the node kind has to confirm that this is a
  // module. An entry at level 5, for example, has climbed two steps to get here.
  if (module && ItemLevel(module) == 3 && NodeKindOf(module) == 2) {
    if (IGetDeviceInfo* get = db->CreateIGetDeviceInfo(device)) {
      for (int i = 0; i < get->GetModuleNum(device); ++i) {
        const int id = get->GetModuleIdByIndex(device, i);
        // The module is matched by its shown name; if two share it, the later one wins.
        if (get->GetModuleName(id, device) == module->text(0)) moduleId = id;
      }
    }
  }
  // An id the store does not take leaves no module selected, never the one before.
  if (db->SetSelectDevice(device, moduleId) != 1) db->SetSelectDevice(device, -1);
}

void CDeviceView::OnDoubleClicked(QTreeWidgetItem* item) {
  // With the default of 1000 ms, a double click 400 ms after the view was made is ignored and one
  // at 1000 ms is taken.
  if (QDateTime::currentMSecsSinceEpoch() - startMs_ < g_startGuardMs) return;
  if (!item) return;
  // Levels 1 and 2, the root and the devices, have no page to open.
  if (ItemLevel(item) <= 2) return;
  item->setExpanded(false);
  // The limit is tested before opening, so with the maximum already open box 196 appears instead
  // of another page.
  if (CPageManager::Instance()->CountOpenPages() >= CPageManager::kMaxOpenPages) {
    TopBox(196);
    return;
  }
  QTreeWidgetItem* deviceItem = item;
  while (deviceItem && ItemLevel(deviceItem) > 2) deviceItem = deviceItem->parent();
  QStringList path = ItemPath(item);
  proc_->OpenFunction(deviceItem ? deviceItem->text(0) : QString(), &path);
}

// ---- processors ------------------------------------------------------------------------------------------

int CDVDeviceProc::OpenFunction(const QString& device, QStringList* path) {
  if (!path || path->isEmpty()) return 0;
  // An entry of a device other than the current one is refused without a box. While no current
  // device is set, any device is let through.
  if (!m_strDevice.isEmpty() && device != m_strDevice) return 0;
  return CPageProc::Instance()->OpenFunctionByPath(path);
}

int CDVDeviceProc::CheckCommand(const QString& node) {
  if (!CheckProjectAndDevices()) return 0;
  // Boxes 787 and 788 cover only a missing project or device; a node that is not the current
  // device gives a silent 0.
  return !m_strDevice.isEmpty() && node == m_strDevice ? 1 : 0;
}

int CDVDeviceProc::ClosePages() {
  // Without a current device there is nothing to close, and the result is still 1.
  if (!m_strDevice.isEmpty()) CPageProc::Instance()->ClosePages(m_strDevice);
  return 1;
}

void CDVDeviceProc::ResetDataSrv() { Proc()->ResetDataSrv(m_strDevice); }

int CDVIndustryProc::OpenFunction(const QString& device, QStringList* path) {
  if (!path || path->isEmpty()) return 0;
  CProjProc* proc = Proc();
  // Entries of all devices may be opened in industry mode, so the entry's device is selected first
  // and the page then opens for it. If the selection is refused, opening is still tried.
  if (proc->SetSelectDevice(device)) {
    proc->SelectDevice(device);
    CSingleton<CProjWnd>::Instance()->SelectDevice(device);
  }
  return CPageProc::Instance()->OpenFunctionByPath(path);
}

// The node does not matter, since the line's link serves all devices.
int CDVIndustryProc::CheckCommand(const QString&) { return CheckProjectAndDevices(); }

// Passes no device name, where device mode names its current device.
void CDVIndustryProc::ResetDataSrv() { Proc()->ResetDataSrv(QString()); }
