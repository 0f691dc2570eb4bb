/*
 * Supplies the shared parts of a scope's side column: a text tool bar, a number field with up-down
 * buttons, grid pages, the time axis row and the layout of the whole column. Edits of the sampling
 * coefficient, by typing or stepping, meet in OnCoefChanged, which checks them and falls back to
 * the minimum. Free functions carry grid items over to the curves and redraw the graph. The column
 * window passes its parts to the layout functions on each resize and whenever the column is
 * folded.
 */
#include "scopebase/scopepanel.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QThread>
#include <QToolButton>
#include <algorithm>

#include "scopebase/propgrid.h"
#include "textbank/lanservices.h"
#include "waveview/curvebase.h"
#include "waveview/waveviewapi.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {
constexpr int kSpinWidth = 16;
constexpr int kRowTop = 12;
constexpr int kRowHeight = 22;
constexpr int kEditLeft = 80;
}  // namespace

constexpr int kToolsPerRow = 2;

// Places the tools row by row, two to a row: the third, with i = 2, goes to row 1, column 0. The
// bar is the context of the connections, so the callbacks end with it.
QWidget* MakeTextToolBar(QWidget* parent, const std::vector<std::pair<int, std::function<void()>>>& tools) {
  auto* bar = new QWidget(parent);
  auto* grid = new QGridLayout(bar);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  int i = 0;
  for (const auto& [text, run] : tools) {
    auto* b = new QToolButton(bar);
    b->setText(LanText(text));
    b->setToolTip(LanText(text));
    b->setAutoRaise(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(b, &QToolButton::clicked, bar, run);
    grid->addWidget(b, i / kToolsPerRow, i % kToolsPerRow);
    ++i;
  }
  return bar;
}

// ---- the up-down control ------------------------------------------------------------------------

CScopeUpDown::CScopeUpDown(QWidget* parent, QLineEdit* buddy, int minimum, int maximum)
    : QWidget(parent), buddy_(buddy), min_(minimum), max_(maximum) {
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
  QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
  // The filter lets the arrow keys step the value while the focus stays in the edit field, as the
  // buttons never take it.
  buddy_->installEventFilter(this);
}

// Uses just the sign of delta. Unreadable text becomes the minimum without a step, and the result
// is clamped: with limits 1 and 10, a step up from 10 stays at 10. onStep is called even if the
// number did not change.
void CScopeUpDown::Step(int delta) {
  if (!buddy_->isEnabled()) return;
  bool ok = false;
  int v = buddy_->text().trimmed().toInt(&ok);
  if (!ok) v = min_;
  else v += delta > 0 ? 1 : -1;
  v = std::clamp(v, min_, max_);
  buddy_->setText(QString::number(v));
  if (onStep) onStep();
}

bool CScopeUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? 1 : -1);
      // The key is consumed, so the edit field does not handle it a second time.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CScopeUpDown::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  // The lower button takes the odd pixel: a height of 25 gives 12 above and 13 below.
  down_->setGeometry(0, half, width(), height() - half);
}

// ---- the pages ---------------------------------------------------------------------------------

CScopeGridPage::CScopeGridPage(QWidget* parent, const std::vector<std::pair<int, std::function<void()>>>& tools)
    : QWidget(parent) {
  tools_ = MakeTextToolBar(this, tools);
  // Rounds up, so five tools need three rows. An empty list still reserves one.
  toolRows_ = std::max<int>(1, (static_cast<int>(tools.size()) + kToolsPerRow - 1) / kToolsPerRow);
  grid_ = new CPropGrid(this);
}

void CScopeGridPage::resizeEvent(QResizeEvent*) {
  const int w = width();
  const int toolsH = kToolBarHeight * toolRows_;
  tools_->setGeometry(2, kTopHeight + 2, std::max(0, w - 4), toolsH);
  // The height leaves two pixels free below the grid, and the clamping avoids negative sizes in a
  // very small page.
  grid_->setGeometry(2, kTopHeight + 4 + toolsH, std::max(0, w - 4), std::max(0, height() - kTopHeight - 6 - toolsH));
}

// Changes the first top-level group with the old name and stops; groups further down are not
// searched. The new name is not checked against the neighbours, as Make would do.
void CScopeGridPage::RenameModuleGroup(const QString& newName, const QString& oldName) {
  for (CPropItem* g : grid_->TopGroups()) {
    if (g->Name() == oldName) {
      g->SetName(newName);
      return;
    }
  }
}

CScopeSelPage::CScopeSelPage(QWidget* parent, const std::vector<std::pair<int, std::function<void()>>>& tools,
                             int editWidth)
    : CScopeGridPage(parent, tools) {
  auto* label = new QLabel(LanText(kTextCoefLabel), this);
  label->setGeometry(8, kRowTop, kEditLeft - 10, 20);
  coef_ = new QLineEdit(this);
  SetDlgCtrlID(coef_, IDC_COEF);
  coef_->setGeometry(kEditLeft, kRowTop, editWidth, kRowHeight);
  spin_ = new CScopeUpDown(this, coef_, kMinCoef, kMaxCoef);
  SetDlgCtrlID(spin_, IDC_COEF_SPIN);
  spin_->setGeometry(kEditLeft + editWidth, kRowTop, kSpinWidth, kRowHeight);
  // Step writes with setText, which does not raise textEdited, so steps need this separate way to
  // the check. For the same reason the correction in SetSampCoef does not start another one.
  spin_->onStep = [this] { OnCoefChanged(); };
  unit_ = new QLabel(this);
  unit_->setGeometry(kEditLeft + editWidth + kSpinWidth + 4, kRowTop, 70, 20);
  QObject::connect(coef_, &QLineEdit::textEdited, this, [this] { OnCoefChanged(); });
}

// Returns 1 for a usable number; otherwise it shows one message and returns 0. Signs, decimal
// points, empty text and zero get the format message, whole numbers beyond the limits get the
// range message.
int CScopeSelPage::CheckSampCoef() {
  const QString text = coef_->text();
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  // U+3002 is the ideographic full stop, which a Chinese input method can produce in place of a
  // point.
  if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('-')) || text.contains(QChar(0x3002)) || !ok ||
      v == 0) {
    MessageBoxLan(this, kTextCoefFormat, MB_OK);
    return 0;
  }
  if (v < kMinCoef || v > kMaxCoef) {
    MessageBoxLan(this, kTextCoefRange, MB_OK);
    return 0;
  }
  return 1;
}

void CScopeSelPage::SetSampCoef(int n) { coef_->setText(QString::number(n)); }

// Runs on each keystroke, so emptying the field already brings the message and the minimum. The
// flag turns away changes reported while a check is under way, which could otherwise open a second
// message.
void CScopeSelPage::OnCoefChanged() {
  if (checking_) return;
  checking_ = true;
  if (!CheckSampCoef()) SetSampCoef(kMinCoef);
  checking_ = false;
}

void CScopeSelPage::Lock(bool running) {
  coef_->setEnabled(!running);
  spin_->setEnabled(!running);
  tools_->setEnabled(!running);
  grid_->setEnabled(!running);
}

// Sets both switches in every case, so a slot that has lost its binding keeps nothing from before.
// A missing item counts as off.
void ApplySlotSwitches(CCurveBase* curve, bool bound, const CPropItem* shown, const CPropItem* ownScale) {
  if (bound) {
    curve->Show(shown && (shown->Int() & 0xFFFF) ? TRUE : FALSE);
    curve->SetShowYScale(ownScale && (ownScale->Int() & 0xFFFF) ? TRUE : FALSE);
  } else {
    curve->Show(FALSE);
    curve->SetShowYScale(FALSE);
  }
}

// Finds the setting by the item's displayed name, so the grid rows must have been created with the
// same language texts. A step text that is not a number reaches SetYRange as 0.
void ApplyChannelItem(CWaveViewAPI& graph, CCurveBase* curve, const CPropItem& item) {
  const QString name = item.Name();
  if (name == LanText(chnitem::kShown)) {
    curve->Show((item.Int() & 0xFFFF) ? TRUE : FALSE);
  } else if (name == LanText(chnitem::kOwnScale)) {
    curve->SetShowYScale((item.Int() & 0xFFFF) ? TRUE : FALSE);
  } else if (name == LanText(chnitem::kColour)) {
    curve->SetColor(item.Colour());
  } else if (name == LanText(chnitem::kYStep)) {
    graph.SetYRange(graph.GetIndex(curve), item.Text().toFloat());
  }
  graph.UpdateWnd();
}

// Moves the visible range by one step without changing its height. With a view from -10 to 10 and
// a step of 2, left gives -12 to 8 and right gives -8 to 12. Both ranges are set from the current
// view range.
void ShiftCurve(CWaveViewAPI& graph, CCurveBase* curve, const CPropItem* step, int left) {
  if (!step) return;
  const float d = step->Text().toFloat() * (left ? -1.0f : 1.0f);
  const CURVE_RANGE r = curve->GetViewRange();
  curve->SetViewRange(r.max + d, r.min + d);
  curve->SetRange(r.max + d, r.min + d);
  graph.UpdateWnd();
}

// ---- the time axis -----------------------------------------------------------------------------

CScopeTimeAxis::CScopeTimeAxis(QWidget* parent, int labelText, std::function<void()> onDown,
                               std::function<void()> onUp) {
  auto* label = new QLabel(LanText(labelText) + QStringLiteral(":"), parent);
  // The label as wide as its text ("Time window:"), the buttons and the
  // span after it.
  constexpr int kLeft = 10, kMinLabel = 60, kGap = 2;
  // A text 75 pixels wide puts the minus button at x = 87, the span at 115 and the plus button at
  // 181; shorter texts keep the minimum of 60.
  const int labelWidth = std::max(kMinLabel, label->sizeHint().width());
  label->setGeometry(kLeft, 12, labelWidth, 20);
  const int x = kLeft + labelWidth + kGap;
  down = new QPushButton(QStringLiteral("-"), parent);
  span = new QLineEdit(parent);
  up = new QPushButton(QStringLiteral("+"), parent);
  SetDlgCtrlID(down, IDC_DOWN);
  SetDlgCtrlID(up, IDC_UP);
  SetDlgCtrlID(span, IDC_SPAN);
  span->setReadOnly(true);
  down->setGeometry(x, 12, 26, 22);
  span->setGeometry(x + 28, 12, 64, 22);
  up->setGeometry(x + 94, 12, 26, 22);
  QObject::connect(down, &QPushButton::clicked, parent, std::move(onDown));
  QObject::connect(up, &QPushButton::clicked, parent, std::move(onUp));
}

void CScopeTimeAxis::ShowSpan(int index) {
  if (index < 0 || index >= kSpans) return;
  span->setText(QString::asprintf("%0.0f", static_cast<double>(spans[index])));
}

void CScopeTimeAxis::EnableButtons(int index) {
  down->setEnabled(index > 0);
  up->setEnabled(index < kSpans - 1);
}

// Moves the caller's index by one entry, whatever the size of delta; zero counts as upwards. At
// either end nothing changes. The numbers array must run parallel to spans, with kSpans entries,
// because the same index reads both.
void CScopeTimeAxis::Step(int& index, int delta, const int* numbers, CWaveViewAPI* graph) {
  const int next = index + (delta < 0 ? -1 : 1);
  if (next < 0 || next > kSpans - 1) return;
  index = next;
  ShowSpan(index);
  graph->SetXSampNumb(numbers[index]);
  EnableButtons(index);
}

// Splits the window at r into graph and column. For a width of 1000 and a column of 200, r is 800,
// the tabs start at 802, and the two buttons, 94 wide each, start at 804 and 902. A hidden column
// makes r the full width, and the column's parts shrink to zero width.
void LayoutScopeColumn(const SCOPE_COLUMN_PARTS& parts, int width, int height, bool columnHidden, int columnWidth,
                       int toolHeight) {
  const int r = columnHidden ? width : width - columnWidth;
  parts.tools->setGeometry(0, 0, std::max(0, r), toolHeight);
  parts.graphHost->setGeometry(0, toolHeight, std::max(0, r), std::max(0, height - toolHeight));
  // The rectangle is relative to the graph's host, which has already been moved below the tools,
  // so it starts at 0,0.
  parts.graph->UpdateWndSize(QRect(0, 0, std::max(0, r), std::max(0, height - toolHeight)));
  constexpr int kStatusHeight = 20;
  const int statusHeight = parts.status ? kStatusHeight : 0;
  parts.tabs->setGeometry(r + 2, 38, std::max(0, width - r - 4), std::max(0, height - 40 - statusHeight));
  if (parts.status)
    parts.status->setGeometry(r + 4, height - statusHeight - 1, std::max(0, width - r - 8), statusHeight);
  // The two buttons share the column's width.
  const int buttonW = std::max(0, (width - r - 12) / 2);
  parts.first->setGeometry(r + 4, 2, buttonW, 28);
  parts.second->setGeometry(r + 8 + buttonW, 2, buttonW, 28);
}

void ShowScopeColumn(const SCOPE_COLUMN_PARTS& parts, bool shown) {
  parts.first->setVisible(shown);
  parts.second->setVisible(shown);
  parts.tabs->setVisible(shown);
  if (parts.status) parts.status->setVisible(shown);
}

void CScopeColumnWnd::LayoutControls() {
  // Resize events can arrive before the controls exist, and the layout uses the parts without
  // testing them, the status line excepted.
  if (!created_) return;
  LayoutScopeColumn(ColumnParts(), width(), height(), columnHidden_, kRightColumn, kToolHeight);
}

void CScopeColumnWnd::ToggleColumn() {
  columnHidden_ = !columnHidden_;
  ShowScopeColumn(ColumnParts(), !columnHidden_);
  LayoutControls();
}

void CScopeColumnWnd::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CScopeColumnWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

// Returns false on the window's own thread without running the call, so the caller goes on with
// the work itself. True means the call is queued and the caller should return. It runs later, so
// it must not capture references to the caller's locals.
bool CScopeColumnWnd::PostedToOwnThread(std::function<void()> call) {
  if (QThread::currentThread() == thread()) return false;
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
  return true;
}
