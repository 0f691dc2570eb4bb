/*
 * Shows the active codes of a borrowed model as two groups of four cells per row. FillRows
 * rebuilds the rows and keeps two parallel vectors: where each code's value goes and the text last
 * written there. RefreshValues walks them on every poll and touches only cells whose colour or
 * text changed. Taking a code off clears its active flag in the model, tells the owner and refills
 * the rows, which renews both vectors.
 */
#include "monitorlist.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QResizeEvent>

#include "linkhub/datasrvbase.h"
#include "paramcatalog/funcode.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "win/singleton.h"
#include "winui/contextmenu.h"
#include "winui/msgbox.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/zelkheaderctrl.h"
#include "zelkcontrols/zelklistctrl.h"

std::function<int(const QPoint&)> CRealMonitorList::s_menuHook;

namespace {
constexpr int kCellsPerCode = 4;
constexpr int kRowHeight = 22;
constexpr int kHeaderFontHeight = 17;
constexpr COLORREF kListText = monitor::kColourText;  // RGB(45,65,93)
constexpr COLORREF kHeaderText = RGB(100, 100, 100);
constexpr int kHeaderWhite = 255;
constexpr int kTextRemove = 816;
constexpr int kTextNoProject = 337;
// Column titles and formats of one code's group.
constexpr int kTitles[kCellsPerCode] = {333, 334, 335, 336};
constexpr int kFormats[kCellsPerCode] = {LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_LEFT, LVCFMT_CENTER};
// Widths of one group in parts of half the width: 3/8, 5/48, 5/16, 5/24.
int GroupWidth(int column, int half) {
  // The four shares add up to the whole half: 480 gives 180, 50, 150 and 100. Integer division
  // rounds each down, so other widths may leave a few pixels over.
  switch (column) {
    case 0: return half * 3 / 8;
    case 1: return half * 5 / 48;
    case 2: return half * 5 / 16;
    default: return half * 5 / 24;
  }
}
}  // namespace

namespace monitor {
void SetupListLook(CZelkListCtrl* list) {
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  list->m_clrText = kListText;
  list->setStyleSheet("QTreeView { background: white; border: none; }");
  CZelkHeaderCtrl* header = list->GetHeaderCtrl();
  header->m_nStartR = header->m_nStartG = header->m_nStartB = kHeaderWhite;
  header->m_nGradientStep = 1;
  header->m_fHeightScale = 1.0f;
  header->m_nFontHeight = kHeaderFontHeight;
  header->m_clrText = kHeaderText;
  header->m_strFontFace = GetDefaultFontFace();
  list->SetItemHeight(kRowHeight);
  list->SetListFont(GetDefaultFontFace(), GetSmallFontHeight());
}
}  // namespace monitor

CRealMonitorList::CRealMonitorList(QWidget* parent) : QWidget(parent) {
  list_ = new CZelkListCtrl(this, kListId);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  win::OfferContextMenu(list_);  // its menu takes a code off the monitor
  QObject::connect(list_, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& pos) { ContextMenuAt(list_->viewport()->mapFrom(list_, pos)); });
}

void CRealMonitorList::SetupList() {
  monitor::SetupListLook(list_);
  // Columns already present are kept, titles included, so a repeated call renews only the look.
  if (list_->GetColumnCount() == 0) {
    const int half = width() / 2;
    for (int c = 0; c < kColumns; ++c)
      list_->AddColumn(c, LanText(kTitles[c % kCellsPerCode]), kFormats[c % kCellsPerCode],
                       GroupWidth(c % kCellsPerCode, half));
  }
}

void CRealMonitorList::SetColumnWidths() {
  const int half = width() / 2;
  // Goes by the columns the list has, not kColumns: a resize before SetupList finds none and does
  // nothing.
  for (int c = 0; c < list_->GetColumnCount(); ++c) list_->SetColumnWidth(c, GroupWidth(c % kCellsPerCode, half));
}

void CRealMonitorList::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  list_->setGeometry(rect());
  SetColumnWidths();
}

void CRealMonitorList::FillRows() {
  list_->DeleteAllItems();
  values_.clear();
  shown_.clear();
  // Checked after the clearing, so that without a model the list ends up empty rather than stale.
  if (!model_) return;
  monitor::tagCodeRows rows = monitor::BuildCodeRows(*model_);
  std::vector<tagListCtrlLine> lines;
  lines.reserve(rows.rows.size());
  for (QStringList& r : rows.rows) lines.push_back({std::move(r)});
  list_->SetLines(lines);
  values_ = std::move(rows.values);
  // Empty texts match the blank value cells BuildCodeRows makes, so the first refresh writes only
  // codes that have a value.
  shown_.assign(values_.size(), QString());
}

void CRealMonitorList::RefreshValues() {
  for (std::size_t i = 0; i < values_.size(); ++i) {
    const monitor::tagValueCell& cell = values_[i];
    // The last value stays, grey, when it is not current: its node went
    // offline, its last read failed (a pulled cable fails reads before the
    // node is seen offline), an oscilloscope holds the link, or a page has
    // the monitor paused (the jog page while its servo is on), so that the
    // monitor does not read it. A code never read shows nothing.
    QString text = monitor::ValueText(*cell.code);
    const bool offline = cell.node && !cell.node->online;
    const bool keepLast = text.isEmpty() && !shown_[i].isEmpty();
    const bool held = monitor::HoldOf(cell.srv) != monitor::EHold::None;
    const COLORREF colour = offline || keepLast || held ? monitor::kColourStale : kListText;
    // Done before the skip below, because a value can go stale or become current again while its
    // text stays the same.
    if (list_->CellTextColor(cell.row, cell.column, false) != colour)
      list_->SetCellTextColor(cell.row, cell.column, colour);
    // With "50Hz" shown and a failed read, text is empty: the cell and shown_ both keep "50Hz".
    // When a later read gives "50Hz" again, only the colour changes back.
    if (keepLast || text == shown_[i]) continue;
    list_->SetItemText(cell.row, cell.column, text);
    shown_[i] = std::move(text);
  }
}

void CRealMonitorList::Clear() {
  list_->DeleteAllItems();
  // These cells hold pointers into the model; with them gone, RefreshValues follows none until the
  // next FillRows.
  values_.clear();
  shown_.clear();
}

bool CRealMonitorList::ContextMenuAt(const QPoint& pos) {
  const QModelIndex index = list_->indexAt(pos);
  if (!index.isValid()) return false;
  const int row = index.row();
  const int column = index.column();
  int chosen = 0;
  if (s_menuHook) {
    chosen = s_menuHook(pos);
  } else {
    QMenu menu(this);
    QAction* remove = menu.addAction(LanText(kTextRemove));
    list_->setFocus();
    window()->activateWindow();
    // A dismissed menu returns a null action, which differs from remove, so nothing is chosen.
    chosen = menu.exec(list_->viewport()->mapToGlobal(pos)) == remove ? kCmdRemove : 0;
  }
  if (chosen == kCmdRemove) RemoveFromMonitor(row, column);
  return true;
}

bool CRealMonitorList::RemoveFromMonitor(int row, int column) {
  if (!CSingleton<CLogicManage>::Instance()->GetProjState()) {
    MessageBoxLan(this, kTextNoProject, MB_OK);
    return false;
  }
  if (!model_ || row < 0 || row >= list_->GetItemCount()) return false;
  // First column of the group clicked: column 6 gives 6 / 4 * 4 = 4, so the node is read from
  // column 4 and the number from column 5.
  const int group = (column / kCellsPerCode) * kCellsPerCode;
  // Drops the blank that NodeLabel puts before the key, so the text can be compared with NodeKey
  // below.
  const QString key = list_->GetItemText(row, group).mid(1);
  const QString number = list_->GetItemText(row, group + 1);
  // The right half of a node's last row is blank when its number of shown codes is odd.
  if (key.isEmpty() || number.isEmpty()) return false;
  for (monitor::tagMonitorDevice& d : *model_) {
    for (monitor::tagMonitorModule& m : d.modules) {
      if (monitor::NodeKey(d, m) != key) continue;
      if (!m.monitorList) return false;
      for (_GlobalsVariable_& e : *m.monitorList) {
        if (!e.byActive || !e.pFunCode || e.pFunCode->number != number) continue;
        // Cleared before the callback and the refill, so that both find the code inactive. The
        // entry itself stays in monitorList; BuildCodeRows skips it, and the node's later codes
        // each move up one group.
        e.byActive = 0;
        if (onCodeRemoved) onCodeRemoved(e.pFunCode);
        FillRows();
        return true;
      }
      return false;  // the first node of that key decides
    }
  }
  return false;
}
