/*
 * Shows the monitored nodes in a list on the left and the selected node's command buttons on the
 * right. One flat row number, counted module by module through the model's devices, indexes the
 * list's rows, the icon paths and the button groups alike, so code that walks the model has to
 * keep that order. FillRows makes blank rows, RefreshRows writes the model's values into them, and
 * CreateButtons makes hidden buttons that LayoutButtons then places for the selected row. The
 * buttons paint themselves with pens and brushes from one cache shared by the whole process.
 */
#include "monitorstate.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>

#include "monitorlist.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/fonts.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

constexpr int kBrushCount = 64;
constexpr int kEdge = 2;          // the system's edge width and height
constexpr int kCorner = 5;        // corner of the frame's round rectangle
constexpr int kButtonFontPt = 9;  // command buttons and group box
constexpr int kListLeft = 10;     // the list's gap at the left
constexpr int kButtonsFromList = 60;
constexpr int kButtonGap = 10;
constexpr int kGroupFromList = 30;
constexpr int kGroupTop = 10;
constexpr int kGroupRightGap = 10;
constexpr int kGroupBottomGap = 10;
constexpr int kButtonDrop = 30;  // buttons sit this far below the list's middle, less their height
constexpr int kButtonLift = 10;
// Column titles, formats and widths (parts of 445) of the state list.
constexpr int kTitles[] = {1153, 333, 1154, 1155, 1156, 1157};
constexpr int kFormats[] = {LVCFMT_CENTER, LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_CENTER, LVCFMT_CENTER};
// The parts add up to kPartWhole. The three arrays run in column order and need an entry for each
// of the kColumns columns.
constexpr int kParts[] = {25, 180, 50, 80, 50, 60};
constexpr int kPartWhole = 445;
constexpr int kNameColumnTrim = 15;
constexpr int kIconMargin = 6;  // px beside a row's picture in the icon column

std::unique_ptr<CGdiCache>& CacheSlot() {
  static std::unique_ptr<CGdiCache> cache;
  return cache;
}

}  // namespace

// ---- CGdiCache --------------------------------------------------------------------------

CGdiCache* CGdiCache::Instance() {
  if (!CacheSlot()) CacheSlot() = std::make_unique<CGdiCache>();
  return CacheSlot().get();
}

// Frees the pens that buttons point to through m_pens as well, so no button may paint afterwards.
// The next Instance call starts an empty cache.
void CGdiCache::Destroy() { CacheSlot().reset(); }

const QBrush* CGdiCache::GetBrush(COLORREF colour) {
  std::unique_ptr<QBrush>& b = brushes_[colour];
  if (!b) b = std::make_unique<QBrush>(win::ToQColor(colour));
  return b.get();
}

// Searches by width and colour. Each pen sits behind a unique_ptr, so a pointer handed out stays
// valid when pens_ grows and moves its entries.
const QPen* CGdiCache::GetPen(PenSpec& spec) {
  for (const auto& [key, pen] : pens_) {
    if (key.first == spec.width && key.second == spec.colour) {
      spec.pen = pen.get();
      return spec.pen;
    }
  }
  auto pen = std::make_unique<QPen>(win::ToQColor(spec.colour), spec.width);
  pen->setJoinStyle(Qt::MiterJoin);
  spec.pen = pen.get();
  pens_.emplace_back(std::make_pair(spec.width, spec.colour), std::move(pen));
  return spec.pen;
}

// ---- CRealMonitorButton -----------------------------------------------------------------

CRealMonitorButton::CRealMonitorButton(QWidget* parent, int id, const QString& text, int width, int height)
    : CZelkButton(parent, id, text),
      m_nHeight(height),
      m_nWidth(width),
      m_pens{{1, RGB(115, 115, 115)}, {3, RGB(250, 196, 88)},  {3, RGB(251, 202, 106)},
             {2, RGB(252, 210, 121)}, {2, RGB(229, 151, 0)},   {3, RGB(153, 198, 252)},
             {3, RGB(162, 189, 252)}, {2, RGB(162, 201, 255)}, {2, RGB(162, 201, 255)}} {
  // The table above follows the order of enum Pen. The pointers must be filled in here because
  // paintEvent dereferences them without a check.
  for (CGdiCache::PenSpec& p : m_pens) CGdiCache::Instance()->GetPen(p);
  setToolTip(text);
  setFocusPolicy(Qt::StrongFocus);
}

// Maps row 0 to the first index and row h to the last: with h = 22, row 11 gives 63 * 11 / 22 = 31
// and row 22 gives 63. The test for h <= 0 avoids a division by zero.
int CRealMonitorButton::GradientIndex(int y, int h) { return h <= 0 ? 0 : std::min(kBrushCount - 1, 63 * y / h); }

// Darkens from white as i grows. At i = 63 a plain face ends at (234, 234, 243), emphasis lowers
// its blue to 240, and hover with emphasis gives (240, 240, 234).
COLORREF CRealMonitorButton::GradientColour(int i, bool hover, bool emphasis) {
  const int rg = hover ? 255 - i / 4 : 255 - i / 3;
  int b = 255 - i / 5;
  if (emphasis) b = hover ? 255 - i / 3 : 255 - i / 4;
  return RGB(static_cast<BYTE>(rg), static_cast<BYTE>(rg), static_cast<BYTE>(b));
}

void CRealMonitorButton::enterEvent(QEnterEvent* e) {
  CZelkButton::enterEvent(e);
  hover_ = true;
  update();
}

void CRealMonitorButton::leaveEvent(QEvent* e) {
  CZelkButton::leaveEvent(e);
  hover_ = false;
  update();
}

void CRealMonitorButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(*m_pens[kFrame].pen);
  p.setBrush(*CGdiCache::Instance()->GetBrush(hover_ ? kHoverFill : kNormalFill));
  p.drawRoundedRect(r.adjusted(0, 0, -1, -1), kCorner, kCorner);

  const bool focus = hasFocus();
  const bool emphasis = focus || isDown() || isDefault();
  r.adjust(kEdge, kEdge, -kEdge, -kEdge);
  const int h = r.height();
  for (int y = 0; y <= h; ++y) {
    p.fillRect(QRect(r.left(), r.top() + y, r.width(), 1),
               win::ToQColor(GradientColour(GradientIndex(y, h), hover_, emphasis)));
  }
  lastEdges_ = 0;
  lastFocusRect_ = false;
  if (hover_ || focus) {
    // Hover wins over focus: set B is used only for a focused button without the pointer on it.
    // The pens are taken as first, first + 1 and so on, which relies on enum Pen listing left,
    // right, top and bottom in that order for both sets.
    const bool setA = !focus || hover_;
    const int first = setA ? kALeft : kBLeft;
    const int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
    p.setPen(*m_pens[first].pen);
    p.drawLine(left, bottom - 1, left, top + 1);
    p.setPen(*m_pens[first + 1].pen);
    p.drawLine(right - 1, bottom - 1, right - 1, top);
    p.setPen(*m_pens[first + 2].pen);
    p.drawLine(left - 1, top, right - 1, top);
    p.setPen(*m_pens[first + 3].pen);
    p.drawLine(left, bottom, right - 1, bottom);
    lastEdges_ = setA ? 'A' : 'B';
    if (focus && !hover_) {
      QPen dots(Qt::black, 1, Qt::DotLine);
      p.setPen(dots);
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
      lastFocusRect_ = true;
    }
  }
  p.setFont(font());
  p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::Text));
  const QRect textRect = isDown() ? r.translated(1, 1) : r;
  p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

// ---- CRealMonitorState ----------------------------------------------------------------------

CRealMonitorState::CRealMonitorState(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  list_ = new CZelkListCtrl(this, kListId);
  // The face through the font table: a face the system lacks never falls back to a serif one.
  font_ = win::MakeFont(win::PointsToHeight(kButtonFontPt), FW_NORMAL, GetDefaultFontFace());
  group_ = new QGroupBox(this);
  group_->setFont(font_);
  group_->hide();
  QObject::connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   [this](const QModelIndex&, const QModelIndex&) { LayoutButtons(); });
}

// The buttons are also children of this widget. Deleting them here takes them off its child list
// before QWidget's destructor deletes the rest.
CRealMonitorState::~CRealMonitorState() { DeleteButtons(); }

void CRealMonitorState::SetupList() {
  monitor::SetupListLook(list_);
  // A repeated call keeps the existing columns. The widths given here are provisional, as
  // LayoutList works out its own.
  if (list_->GetColumnCount() == 0) {
    const int w = list_->viewport()->width();
    for (int c = 0; c < kColumns; ++c)
      list_->AddColumn(c, LanText(kTitles[c]), kFormats[c], w * kParts[c] / kPartWhole);
  }
  // Must be set before LayoutList, which leaves the list's geometry alone until then.
  initialised_ = true;
  LayoutList();
}

// For example, a width of 1000 gives half = 500. With short texts the columns other than the name
// get 28, 56, 89, 56 and 67 px, together 296, and the name column takes 500 - 15 - 296 = 189.
void CRealMonitorState::LayoutList() {
  const int half = width() / 2;
  if (initialised_) list_->setGeometry(kListLeft, 0, half, height());
  const int columns = std::min(list_->GetColumnCount(), kColumns);
  if (columns <= 0) return;
  // Each column takes its share of the list, and never less than its title
  // and its widest text need (a state text cut off reads as another one:
  // "No Error (paused)" as "Error (pause"); the name column takes what is
  // left, and the list scrolls when even that is not enough.
  int widths[kColumns] = {};
  int others = 0;
  for (int c = 0; c < columns; ++c) {
    widths[c] = std::max(half * kParts[c] / kPartWhole, list_->ColumnTextWidth(c));
    // The icon column's cells hold no text to measure, so the row height plus a margin sets its
    // least width.
    if (c == 0) widths[c] = std::max(widths[c], RowHeight() + kIconMargin);
    if (c != 1) others += widths[c];
  }
  if (columns > 1) widths[1] = std::max(list_->ColumnTextWidth(1), half - kNameColumnTrim - others);
  for (int c = 0; c < columns; ++c) {
    if (list_->columnWidth(c) != widths[c]) list_->SetColumnWidth(c, widths[c]);
  }
}

// Measures the first row as laid out; an empty list has none, so the row font's height is used
// instead.
int CRealMonitorState::RowHeight() const {
  const int rows = list_->GetItemCount();
  return rows > 0 ? list_->visualRect(list_->model()->index(0, 0)).height() : QFontMetrics(list_->RowFont()).height();
}

void CRealMonitorState::ShowIcon(int row, const QString& path) {
  if (row < 0) return;
  if (row >= static_cast<int>(iconPaths_.size())) iconPaths_.resize(static_cast<std::size_t>(row) + 1);
  // An unset entry differs from an empty path: the first empty path still passes a null image to
  // the row.
  std::optional<QString>& shown = iconPaths_[static_cast<std::size_t>(row)];
  if (shown == path) return;
  // Recorded before loading, so a file that fails to load is not tried again at each refresh while
  // the path stays the same.
  shown = path;
  QImage image;
  if (!path.isEmpty()) image.load(path);
  list_->SetItemImage(row, image);
}

// Makes one blank row per module. The icon paths go with the old rows, or ShowIcon would skip
// pictures that the new rows do not have yet.
void CRealMonitorState::FillRows() {
  list_->DeleteAllItems();
  iconPaths_.clear();
  laidOutRow_ = -2;
  std::vector<tagListCtrlLine> lines;
  if (model_) {
    for (const monitor::tagMonitorDevice& d : *model_)
      lines.resize(lines.size() + d.modules.size(), tagListCtrlLine{QStringList(kColumns, QString())});
  }
  list_->SetLines(lines);
  if (!lines.empty()) SelectRow(0);
  // SelectRow is not reached for an empty list, and the previous row's buttons must be hidden then
  // too.
  LayoutButtons();
}

void CRealMonitorState::SelectRow(int row) {
  if (row < 0 || row >= list_->GetItemCount()) return;
  list_->setCurrentIndex(list_->model()->index(row, 0));
}

int CRealMonitorState::SelectedRow() const { return list_->GetSelectionMark(); }

void CRealMonitorState::RefreshRows() {
  if (!model_) return;
  bool textsChanged = false;
  int j = 0;
  for (const monitor::tagMonitorDevice& d : *model_) {
    for (const monitor::tagMonitorModule& m : d.modules) {
      // Only FillRows makes rows, so modules beyond the existing ones are not shown.
      if (j >= list_->GetItemCount()) return;
      // The icon column shows the node's picture, not its file's name.
      ShowIcon(j, m.iconPath);
      const QString cells[kColumns] = {
          QString(),    monitor::NodeKey(d, m) == d.name ? d.name : monitor::NodeLabel(d, m),
          m.onlineText, m.runText,
          m.faultText,  m.versionText};
      for (int c = 0; c < kColumns; ++c) {
        if (list_->GetItemText(j, c) != cells[c]) {
          list_->SetItemText(j, c, cells[c]);
          textsChanged = true;
        }
      }
      ++j;
    }
  }
  // Column widths depend on the widest text, so a refresh that changes no text skips the layout.
  if (textsChanged) LayoutList();
  ShowStateColours();
  const int s = SelectedRow();
  if (s >= 0 && group_->title() != list_->GetItemText(s, 1)) group_->setTitle(list_->GetItemText(s, 1));
}

// Sets both the normal and the selected colour on every row, so a change of selection needs no
// recolouring.
void CRealMonitorState::ShowStateColours() {
  if (!model_) return;
  int j = 0;
  for (const monitor::tagMonitorDevice& d : *model_) {
    for (const monitor::tagMonitorModule& m : d.modules) {
      if (j >= list_->GetItemCount()) return;
      const std::pair<int, COLORREF> cells[] = {
          {kOnlineColumn, m.onlineColour}, {kRunColumn, m.runColour}, {kFaultColumn, m.faultColour}};
      for (const auto& [column, own] : cells) {
        if (list_->CellTextColor(j, column, false) != own) list_->SetCellTextColor(j, column, own);
        // The selected row lies on the selection's blue: a red fault, a green
        // state or a grey one does not read there, the selection's text does.
        if (list_->CellTextColor(j, column, true) != list_->m_clrSelText)
          list_->SetCellSelTextColor(j, column, list_->m_clrSelText);
      }
      ++j;
    }
  }
}

void CRealMonitorState::DeleteButtons() {
  for (auto& g : groups_) {
    for (CRealMonitorButton* b : g) delete b;
  }
  groups_.clear();
  laidOutRow_ = -2;
}

// Ids run on across nodes: if the first node has three commands, the second starts at
// kFirstCommandId + 3. The buttons stay hidden until LayoutButtons runs.
void CRealMonitorState::CreateButtons() {
  DeleteButtons();
  if (!model_) return;
  int id = monitor::kFirstCommandId;
  for (const monitor::tagMonitorDevice& d : *model_) {
    for (const monitor::tagMonitorModule& m : d.modules) {
      std::vector<CRealMonitorButton*> group;
      if (m.commands) {
        for (const tagMonitorCommand& c : *m.commands) {
          if (id > monitor::kLastCommandId) break;
          auto* b = new CRealMonitorButton(this, id++, c.name, c.width, c.height);
          b->setFont(font_);
          b->hide();
          group.push_back(b);
        }
      }
      // Pushed even when the node has no commands or the ids have run out, because groups_ is
      // indexed by row.
      groups_.push_back(std::move(group));
    }
  }
  const int s = SelectedRow();
  group_->setTitle(s >= 0 ? list_->GetItemText(s, 1) : QString());
  group_->hide();
  LayoutList();
}

void CRealMonitorState::LayoutButtons() {
  for (auto& g : groups_) {
    for (CRealMonitorButton* b : g) b->hide();
  }
  const int s = SelectedRow();
  laidOutRow_ = s;
  if (s < 0 || s >= static_cast<int>(groups_.size())) return;
  const QRect lr = list_->geometry();
  // QRect's right and bottom are the last pixels inside, hence the + 1 to get the edges.
  const int t = lr.top(), b = lr.bottom() + 1, r = lr.right() + 1;
  int x = r + kButtonsFromList;
  group_->setGeometry(r + kGroupFromList, t + kGroupTop, (width() - kGroupRightGap) - (r + kGroupFromList),
                      b - (t + kGroupTop) - kGroupBottomGap);
  group_->setTitle(list_->GetItemText(s, 1));
  group_->show();
  for (CRealMonitorButton* button : groups_[static_cast<std::size_t>(s)]) {
    button->setFont(font_);
    // The height cancels out, so buttons of different heights share a bottom edge 20 px below the
    // list's middle: with t = 0, b = 400 and a height of 30, the top is 190 and the bottom 220.
    button->setGeometry(x, (b - t) / 2 + t + kButtonDrop - button->m_nHeight - kButtonLift, button->m_nWidth,
                        button->m_nHeight);
    button->show();
    // The group box is a sibling covering the same area, so the button has to lie above it to be
    // seen and clicked.
    button->raise();
    x += button->m_nWidth + kButtonGap;
  }
}

// Keeps the columns and the model pointer, so FillRows and CreateButtons can build everything
// again.
void CRealMonitorState::Clear() {
  list_->DeleteAllItems();
  iconPaths_.clear();
  DeleteButtons();
  group_->hide();
}

void CRealMonitorState::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The list goes first because LayoutButtons takes its positions from the list's geometry.
  LayoutList();
  LayoutButtons();
}

LRESULT CRealMonitorState::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    // The sender's lParam is dropped; the row selected at this moment takes its place.
    SendMessage(owner_, WM_ZELK_NOTIFY, wParam, static_cast<LPARAM>(SelectedRow()));
    return 0;
  }
  return DefWindowProc(this, msg, wParam, lParam);
}
