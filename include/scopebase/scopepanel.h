// The parts the side panels of the module-bus oscilloscopes share: the strip
// of text tool buttons above a grid, the time-axis row of the channel page,
// and the layout of the window around its right-hand column.
//
//   QWidget* bar = MakeTextToolBar(this, {{kTextExpandAll, [this] { ... }}});
//   CScopeTimeAxis axis(this, kTextTimeAxis);  // label, "-", span, "+"
//   axis.Step(wnd->SampNumbId(), -1, wnd->SampNumbers(), wnd->Graph());
#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class CWaveViewAPI;
class QLineEdit;
class QPushButton;
class QWidget;

// A small strip of text tool buttons (the grids' tool bars): one button a
// text id, run when clicked; the buttons stand left, the rest stretches.
QWidget* MakeTextToolBar(QWidget* parent, const std::vector<std::pair<int, std::function<void()>>>& tools);

// The time-axis row: steps the window's sample count down and up through the
// eleven counts and shows the span of the count in use.
class CScopeTimeAxis {
 public:
  static constexpr int kSpans = 11;
  enum : int { IDC_DOWN = 17008, IDC_UP = 17009, IDC_SPAN = 17050 };

  // Builds the label (text id `labelText`) and the controls on `parent`; the
  // buttons call `onDown` and `onUp`.
  CScopeTimeAxis(QWidget* parent, int labelText, std::function<void()> onDown, std::function<void()> onUp);

  void ShowSpan(int index);
  void EnableButtons(int index);
  // Moves `index` one count down (delta < 0) or up, shows it and sets the
  // graph's sample count; nothing at either end.
  void Step(int& index, int delta, const int* numbers, CWaveViewAPI* graph);

  float spans[kSpans] = {1000.f, 1000.f, 1000.f, 1000.f, 1000.f, 1000.f, 1000.f, 1000.f, 1000.f, 1000.f, 1000.f};
  QLineEdit* span = nullptr;
  QPushButton* down = nullptr;
  QPushButton* up = nullptr;
};

// The controls of a bus oscilloscope window beside its graph.
struct SCOPE_COLUMN_PARTS {
  QWidget* tools = nullptr;      // the tool strip above the graph
  QWidget* graphHost = nullptr;  // the graph's frame
  CWaveViewAPI* graph = nullptr;
  QWidget* tabs = nullptr;   // the pages of the right-hand column
  QWidget* first = nullptr;  // the two buttons above the pages
  QWidget* second = nullptr;
};

// Lays the parts out in a window of `width` x `height`: the tool strip of
// `toolHeight` and the graph at the left, the column of `columnWidth` at the
// right unless it is hidden.
void LayoutScopeColumn(const SCOPE_COLUMN_PARTS& parts, int width, int height, bool columnHidden, int columnWidth,
                       int toolHeight);

// Shows or hides the right-hand column's buttons and pages.
void ShowScopeColumn(const SCOPE_COLUMN_PARTS& parts, bool shown);
