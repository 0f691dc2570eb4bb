/*
 * Builds the project's device tree and turns clicks in it into a device selection or an open page
 * group. RefreshTree makes the root item and lets FillTree add the devices through AddDevice,
 * which keeps device and entry names in item data roles. The click handlers and RefreshStates work
 * from those roles, not from the item texts. The selection itself lives in CProjProc as
 * m_strSelectDevice, and the tree mirrors it. root_ stays null until RefreshTree finds an open
 * project, and the methods that walk the devices return early on that.
 */
#include "devicetree.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controldialog.h"
#include "linkhub/datasrvbase.h"
#include "mainframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "monitorpane.h"
#include "pages.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "winui/colors.h"
#include "zelkcontrols/skincolors.h"

namespace {

// The roles start one above Qt::UserRole because Qt::UserRole itself holds the path of the
// device's picture. Device items and entry items both carry kRoleDevice; only entries carry
// kRoleEntry, which is how a double click tells them apart.
enum Role { kRoleDevice = Qt::UserRole + 1, kRoleEntry, kRoleOnline };

// The device's picture with a dot that tells whether it is online.
QIcon DeviceIcon(const QString& picture, bool online) {
  QPixmap pm(32, 32);
  // With a ratio of 2 the 32 pixels are painted in 16 by 16 logical units. The dot below spans 9.5
  // to 15.5, and half of its 1 unit pen takes it to 16, just inside the edge.
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPixmap base = QIcon(picture).pixmap(16, 16);
  if (!base.isNull()) p.drawPixmap(QRect(0, 0, 16, 16), base);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(online ? QColor(0x2E, 0x8B, 0x57) : QColor(0x9A, 0xA4, 0xAE));
  p.drawEllipse(QRectF(9.5, 9.5, 6, 6));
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
  tree_->setContextMenuPolicy(Qt::PreventContextMenu);
  tree_->setStyleSheet(QStringLiteral("QTreeWidget { background: %1; color: %2; border: none; }"
                                      "QTreeWidget::item { padding: 3px 2px; }")
                           .arg(win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::TreeBackground)).name(),
                                win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::TreeText)).name()));
  layout->addWidget(tree_);
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { OnClicked(i); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i) { OnDoubleClicked(i); });
}

// clear() deletes the items, root_ among them, so the pointer must be reset here or the other
// methods would walk a deleted item.
void CDeviceView::DeleteAllItems() {
  tree_->clear();
  root_ = nullptr;
}

void CDeviceView::RefreshTree(int keep) {
  CProjProc* proc = CProjProc::Instance();
  // Copied before the project is set up again, so that restoring it below does not depend on what
  // InitProj leaves selected. With keep at 0 it stays empty and nothing is restored.
  const QString selected = keep ? proc->m_strSelectDevice : QString();
  DeleteAllItems();
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  if (!logic->GetProjState()) return;
  proc->InitProj();
  root_ = new QTreeWidgetItem(tree_);
  const QString industry = proc->m_pIndustry ? proc->m_pIndustry->GetIndustryName() : QString();
  root_->setText(0, proc->m_bIndustryMode && !industry.isEmpty() ? industry : logic->GetProjName());
  QFont bold = tree_->font();
  bold.setBold(true);
  root_->setFont(0, bold);
  if (proc->m_bIndustryMode && proc->m_pIndustry) {
    _FunctionInfo_ rootEntry;
    if (proc->m_pIndustry->GetIndustryRootFunctionInfo(rootEntry)) root_->setIcon(0, QIcon(rootEntry.strToolImage));
  }
  FillTree(false);
  root_->setExpanded(true);
  // The device may have left the project, so it is selected again only if it got an item. This
  // goes to the context directly and skips the menu and monitor rebuild that SwitchDevice does.
  if (!selected.isEmpty() && DeviceItem(selected)) proc->SelectDevice(selected);
  MarkSelected();
}

void CDeviceView::FillTree(bool lastOnly) {
  if (!root_) return;
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  QStringList names;
  db->GetAllDeviceName(&names);
  // The last name is taken to be the device just added; no check is made for an item that already
  // bears it.
  if (lastOnly && !names.isEmpty()) names = QStringList{names.last()};
  for (const QString& name : names) AddDevice(name);
}

void CDeviceView::AddDevice(const QString& device) {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* get = db->CreateIGetDeviceInfo(device);
  // A device without an info object gets no item, so the tree can hold fewer devices than the
  // project.
  if (!get) return;
  auto* item = new QTreeWidgetItem(root_);
  item->setText(0, device);
  item->setData(0, kRoleDevice, device);
  _FunctionInfo_ rootEntry;
  const QString picture = get->GetRootFunctionInfo(rootEntry, device, -1) ? rootEntry.strSmallIcon : QString();
  item->setData(0, Qt::UserRole, picture);
  // Starts as offline, in step with the icon below; RefreshStates corrects both once it finds the
  // link up.
  item->setData(0, kRoleOnline, false);
  item->setIcon(0, DeviceIcon(picture, false));
  std::vector<std::int32_t> depths;
  QStringList entries, images;
  get->GetFunctionNames(depths, entries, images, device);
  // The open branch: parents[d - 1] is the parent for an entry of depth d. For depths 1, 2, 1 the
  // first entry goes under the device, the second under the first, and the third pops the list
  // back to the device. A jump from 1 to 3 pops nothing and hangs the entry under the one before
  // it.
  std::vector<QTreeWidgetItem*> parents{item};
  for (std::size_t i = 0; i < depths.size() && i < static_cast<std::size_t>(entries.size()); ++i) {
    const int depth = depths[i];
    if (depth < 1) continue;  // the device's own entry
    while (static_cast<int>(parents.size()) > depth) parents.pop_back();
    auto* e = new QTreeWidgetItem(parents.back());
    e->setText(0, entries[static_cast<int>(i)]);
    // value() gives an empty string past the end, so a short image list leaves entries without a
    // picture.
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
    if (root_->child(i)->data(0, kRoleDevice).toString() == device) return root_->child(i);
  }
  return nullptr;
}

// Bold is set or taken away on each device item, so the old mark goes as the new one comes.
// setCurrentItem does not emit itemClicked and so does not lead back into SwitchDevice.
void CDeviceView::MarkSelected() {
  if (!root_) return;
  const QString selected = CProjProc::Instance()->m_strSelectDevice;
  for (int i = 0; i < root_->childCount(); ++i) {
    QTreeWidgetItem* item = root_->child(i);
    QFont f = tree_->font();
    f.setBold(item->data(0, kRoleDevice).toString() == selected);
    item->setFont(0, f);
    if (f.bold()) tree_->setCurrentItem(item);
  }
}

bool CDeviceView::SwitchDevice(const QString& device) {
  CProjProc* proc = CProjProc::Instance();
  QString name = device;
  if (name.isEmpty()) {
    QStringList names;
    CSingleton<CLogicManage>::Instance()->GetIDeviceInterface()->GetAllDeviceName(&names);
    if (names.isEmpty()) return false;
    name = names.first();
  }
  proc->SelectDevice(name);
  // The context is read back to learn whether it took the device; if not, the marks, menus and
  // monitor stay as they were.
  if (proc->m_strSelectDevice != name) return false;
  MarkSelected();
  if (CMainFrame* frame = CMainFrame::Current()) {
    frame->ControlDialog()->RebuildMenus(false);
    if (frame->MonitorPane()) {
      // RebuildMonitor collects the codes of the device now selected and RefillMonitor makes rows
      // from them, so both must follow SelectDevice, in this order.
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
    // The stored state spares painting a new icon on each refresh; it must change together with
    // the icon, or later changes would be missed.
    if (item->data(0, kRoleOnline).toBool() == online) continue;
    item->setData(0, kRoleOnline, online);
    item->setIcon(0, DeviceIcon(item->data(0, Qt::UserRole).toString(), online));
  }
}

// A click on an entry selects the entry's device too, since it carries the same role. The root has
// no device name and does nothing.
void CDeviceView::OnClicked(QTreeWidgetItem* item) {
  const QString device = item ? item->data(0, kRoleDevice).toString() : QString();
  if (device.isEmpty() || device == CProjProc::Instance()->m_strSelectDevice) return;
  SwitchDevice(device);
}

void CDeviceView::OnDoubleClicked(QTreeWidgetItem* item) {
  const QString entry = item ? item->data(0, kRoleEntry).toString() : QString();
  if (entry.isEmpty()) return;
  CProjProc* proc = CProjProc::Instance();
  const QString device = item->data(0, kRoleDevice).toString();
  // The lookup below gets only the entry's name, so the entry's device has to be the selected one
  // first.
  if (device != proc->m_strSelectDevice) SwitchDevice(device);
  FunctionList* group = nullptr;
  proc->GetDeviceFunctionsAtName(entry, group);
  if (group && !group->empty()) CPageProc::Instance()->OpenPageGroup(group);
}
