/*
 * Builds and arranges the controls around a scope graph: a text tool bar, a time axis with minus
 * and plus buttons, and a side column with tabs and two buttons. The time axis keeps its span
 * text, the graph's sample count and the enabled buttons in step with one index that the caller
 * owns.
 */
#include "scopebase/scopepanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QToolButton>
#include <algorithm>

#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "winui/ctrlid.h"

QWidget* MakeTextToolBar(QWidget* parent, const std::vector<std::pair<int, std::function<void()>>>& tools) {
  auto* bar = new QWidget(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (const auto& [text, run] : tools) {
    auto* b = new QToolButton(bar);
    b->setText(LanText(text));
    b->setToolTip(LanText(text));
    b->setAutoRaise(true);
    // With bar as the context object, the connection ends when the bar is destroyed.
    QObject::connect(b, &QToolButton::clicked, bar, run);
    row->addWidget(b);
  }
  row->addStretch(1);
  return bar;
}

// Only builds the controls, which belong to parent; the span text and button states come from
// ShowSpan and EnableButtons.
CScopeTimeAxis::CScopeTimeAxis(QWidget* parent, int labelText, std::function<void()> onDown,
                               std::function<void()> onUp) {
  auto* label = new QLabel(LanText(labelText) + QStringLiteral(":"), parent);
  label->setGeometry(10, 12, 60, 20);
  down = new QPushButton(QStringLiteral("-"), parent);
  span = new QLineEdit(parent);
  up = new QPushButton(QStringLiteral("+"), parent);
  SetDlgCtrlID(down, IDC_DOWN);
  SetDlgCtrlID(up, IDC_UP);
  SetDlgCtrlID(span, IDC_SPAN);
  span->setReadOnly(true);
  down->setGeometry(72, 12, 26, 22);
  span->setGeometry(100, 12, 64, 22);
  up->setGeometry(166, 12, 26, 22);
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

// Moves index by one place whatever the size of delta; a delta of 0 counts as up. At either end it
// returns with nothing changed. The numbers array needs kSpans entries, as it is read with the new
// index.
void CScopeTimeAxis::Step(int& index, int delta, const int* numbers, CWaveViewAPI* graph) {
  const int next = index + (delta < 0 ? -1 : 1);
  if (next < 0 || next > kSpans - 1) return;
  index = next;
  ShowSpan(index);
  graph->SetXSampNumb(numbers[index]);
  EnableButtons(index);
}

void LayoutScopeColumn(const SCOPE_COLUMN_PARTS& parts, int width, int height, bool columnHidden, int columnWidth,
                       int toolHeight) {
  // r is the right edge of the graph area. Width 1000 with a 210 column gives r = 790: the tabs
  // start at 792 and are 206 wide, the buttons start at 800 and 895. With the column hidden, r =
  // 1000 and the tabs' width is held at 0.
  const int r = columnHidden ? width : width - columnWidth;
  parts.tools->setGeometry(0, 0, std::max(0, r), toolHeight);
  parts.graphHost->setGeometry(0, toolHeight, std::max(0, r), std::max(0, height - toolHeight));
  // Starts at 0, 0 because the host already carries the offset below the tools.
  parts.graph->UpdateWndSize(QRect(0, 0, std::max(0, r), std::max(0, height - toolHeight)));
  parts.tabs->setGeometry(r + 2, 38, std::max(0, width - r - 4), std::max(0, height - 40));
  parts.first->setGeometry(r + 10, 2, 90, 28);
  parts.second->setGeometry(r + 105, 2, 90, 28);
}

void ShowScopeColumn(const SCOPE_COLUMN_PARTS& parts, bool shown) {
  parts.first->setVisible(shown);
  parts.second->setVisible(shown);
  parts.tabs->setVisible(shown);
}
