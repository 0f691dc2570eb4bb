/*
 * Lists the selected device's monitored codes and keeps their value cells current. RebuildMonitor
 * collects the codes, RefillMonitor makes one row for each and registers them with the data
 * service, and RefreshValues then copies the values into the cells. Row i belongs to codes_[i], so
 * a rebuild has to be followed by a refill. registeredWith_ remembers the service that holds the
 * codes and is null when none does.
 */
#include "monitorpane.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "linkhub/datasrvbase.h"
#include "modelcatalog/devicerecords.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "projproc.h"
#include "textbank/lanservices.h"

namespace {
// The order here is the column order on screen and must match the header labels; kColumnCount has
// to stay last, as it gives the number of columns.
enum Column { kColDevice, kColNumber, kColName, kColValue, kColUnit, kColumnCount };
}

CRealMonitorWnd::CRealMonitorWnd(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new QTableWidget(0, kColumnCount, this);
  list_->setObjectName("monitorList");
  list_->setHorizontalHeaderLabels({LanText(2216), LanText(2211), LanText(2212), LanText(2213), LanText(2214)});
  list_->verticalHeader()->hide();
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAlternatingRowColors(true);
  list_->setShowGrid(false);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->verticalHeader()->setDefaultSectionSize(22);
  list_->setColumnWidth(kColDevice, 120);
  list_->setColumnWidth(kColNumber, 90);
  list_->setColumnWidth(kColName, 260);
  list_->setColumnWidth(kColValue, 120);
  list_->setContextMenuPolicy(Qt::PreventContextMenu);
  list_->setStyleSheet(
      "QTableWidget { border: none; background: white; alternate-background-color: #f5f7fa; }"
      "QHeaderView::section { background: #eef1f5; border: none; border-bottom: 1px solid #d5dbe3;"
      " padding: 4px 6px; color: #2b3a4a; }");
  layout->addWidget(list_);
}

CDataSrvBase* CRealMonitorWnd::Service() const {
  CProjProc* proc = CProjProc::Instance();
  return proc->m_pDataSrv;
}

void CRealMonitorWnd::RebuildMonitor(bool) {
  // Must come before the list is cleared: it walks codes_ to take the monitor marks off, and codes
  // dropped earlier would keep theirs.
  UnregisterMonitorCodes();
  codes_.clear();
  CProjProc* proc = CProjProc::Instance();
  IGetDeviceInfo* get = proc->m_pGetDevice;
  if (!get || proc->m_strSelectDevice.isEmpty()) return;
  std::vector<_GlobalsVariable_>* vars = get->GetGlobalsVariable(proc->m_strSelectDevice, -1);
  if (!vars) return;
  for (const _GlobalsVariable_& v : *vars) {
    // Inactive variables and those without a code are left out, so codes_ holds no null pointer.
    if (v.byActive && v.pFunCode) codes_.push_back(v.pFunCode);
  }
}

void CRealMonitorWnd::RefillMonitor(bool) {
  list_->setRowCount(0);
  const QString device = CProjProc::Instance()->m_strSelectDevice;
  for (CFunCode* code : codes_) {
    const int row = list_->rowCount();
    list_->insertRow(row);
    list_->setItem(row, kColDevice, new QTableWidgetItem(device));
    list_->setItem(row, kColNumber, new QTableWidgetItem(code->number));
    list_->setItem(row, kColName, new QTableWidgetItem(code->name));
    list_->setItem(row, kColValue, new QTableWidgetItem("-"));
    list_->setItem(row, kColUnit, new QTableWidgetItem(code->unit));
  }
  RegisterMonitorCodes();
  RefreshValues();
}

void CRealMonitorWnd::RegisterMonitorCodes() {
  CDataSrvBase* srv = Service();
  if (!srv || codes_.empty()) return;
  for (CFunCode* code : codes_) {
    // When the service has changed, the codes still carry the mark from the first registration, so
    // only the adding is repeated.
    if (!registeredWith_) code->SetMonitorVarState(1);  // the monitor thread reads marked codes only
    srv->AddFunMonitor(code);
  }
  registeredWith_ = srv;
}

void CRealMonitorWnd::UnregisterMonitorCodes() {
  // Only a service that is still the selection's: another one may be gone.
  if (!registeredWith_) return;
  if (registeredWith_ == Service()) registeredWith_->ClearAllFunMonitor();
  // The marks are taken off even when the service is no longer the selection's and its own list is
  // left alone.
  for (CFunCode* code : codes_) code->SetMonitorVarState(0);
  registeredWith_ = nullptr;
}

void CRealMonitorWnd::RefreshValues() {
  CDataSrvBase* srv = Service();
  const bool online = srv && srv->GetConnectState();
  // Catches a link that came up, or a service that changed, after the rows were filled.
  if (online && registeredWith_ != srv) RegisterMonitorCodes();
  for (int row = 0; row < list_->rowCount() && row < static_cast<int>(codes_.size()); ++row) {
    CFunCode* code = codes_[static_cast<std::size_t>(row)];
    // A dash stands for a value that cannot be trusted to be current: no link, or no good read of
    // the code. Cells whose text is unchanged are not set again, which spares the repaint.
    const QString text = online && code->IsReadOk() ? code->GetFCodeShowValue(1) : QStringLiteral("-");
    if (QTableWidgetItem* item = list_->item(row, kColValue); item && item->text() != text) item->setText(text);
  }
}

void CRealMonitorWnd::ClearAll() {
  UnregisterMonitorCodes();
  codes_.clear();
  list_->setRowCount(0);
}

int CRealMonitorWnd::RowCount() const { return list_->rowCount(); }
