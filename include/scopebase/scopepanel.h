// The parts the side panels of the module-bus oscilloscopes share: the strip
// of text tool buttons above a grid, the grid pages of the right-hand column
// (the selection page with its coefficient and up-down control), the rules
// of a channel group's items, the time-axis row of the channel page, and the
// window around its right-hand column.
//
//   class CMyChnDlg : public CScopeGridPage { ... };   // tool strip + grid
//   class CMySelDlg : public CScopeSelPage { ... };    // + coefficient row
//   QWidget* bar = MakeTextToolBar(this, {{kTextExpandAll, [this] { ... }}});
//   CScopeTimeAxis axis(this, kTextTimeAxis);  // label, "-", span, "+"
//   axis.Step(wnd->SampNumbId(), -1, wnd->SampNumbers(), wnd->Graph());
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class CCurveBase;
class CPropGrid;
class CPropItem;
class CWaveViewAPI;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// A small strip of text tool buttons (the grids' tool bars): one button a
// text id, run when clicked; the buttons stand left, the rest stretches.
QWidget* MakeTextToolBar(QWidget* parent, const std::vector<std::pair<int, std::function<void()>>>& tools);

// An up-down control beside an edit that holds a whole number (its buddy):
// its arrows, and the Up and Down keys in the edit, move the number one step
// within [minimum, maximum]; a text that is no number steps from the
// minimum. Every step writes the edit and calls onStep.
class CScopeUpDown : public QWidget {
 public:
  CScopeUpDown(QWidget* parent, QLineEdit* buddy, int minimum, int maximum);
  // Moves the buddy's number one step up (delta > 0) or down.
  void Step(int delta);
  std::function<void()> onStep;
  QToolButton* UpArrow() const { return up_; }
  QToolButton* DownArrow() const { return down_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLineEdit* buddy_;
  int min_;
  int max_;
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
};

// A page of a bus oscilloscope's right-hand column: a row of controls at the
// top, the text tool buttons below it (two to a row, so that each shows its
// text whole) and the property grid filling the rest.
class CScopeGridPage : public QWidget {
 public:
  static constexpr int kTopHeight = 44;
  static constexpr int kToolBarHeight = 26;
  CScopeGridPage(QWidget* parent, const std::vector<std::pair<int, std::function<void()>>>& tools);
  CPropGrid* Grid() const { return grid_; }
  // The first top-level group named `oldName` takes `newName` (a module renamed).
  void RenameModuleGroup(const QString& newName, const QString& oldName);

 protected:
  void resizeEvent(QResizeEvent* e) override;

  CPropGrid* grid_ = nullptr;
  QWidget* tools_ = nullptr;
  int toolRows_ = 1;
};

// The selection page of a bus oscilloscope: the sampling coefficient (label,
// edit with its up-down control 1..100, unit label) above the tool strip and
// the grid. A typed coefficient that is not a whole number 1..100 is
// answered with a box and the coefficient 1.
class CScopeSelPage : public CScopeGridPage {
 public:
  enum : int { IDC_COEF = 17035, IDC_COEF_SPIN = 17047 };
  static constexpr int kMinCoef = 1;
  static constexpr int kMaxCoef = 100;
  static constexpr int kTextCoefFormat = 1032;
  static constexpr int kTextCoefRange = 1033;
  static constexpr int kTextCoefLabel = 1210;

  CScopeSelPage(QWidget* parent, const std::vector<std::pair<int, std::function<void()>>>& tools, int editWidth);
  // 1 when the edit holds a whole number 1..100; else a box (1032: not a
  // whole number or 0; 1033: out of range) and 0.
  int CheckSampCoef();
  // Writes n into the edit (a build may keep it elsewhere too).
  virtual void SetSampCoef(int n);
  // Locks the coefficient, the tool buttons and the grid while sampling.
  void Lock(bool running);

  QLineEdit* CoefEdit() const { return coef_; }
  CScopeUpDown* CoefSpin() const { return spin_; }
  QLabel* UnitLabel() const { return unit_; }

 private:
  void OnCoefChanged();

  QLineEdit* coef_ = nullptr;
  CScopeUpDown* spin_ = nullptr;
  QLabel* unit_ = nullptr;
  bool checking_ = false;
};

// What a channel group's two check boxes (`shown`, `ownScale`) make of its
// slot's curve: a bound slot shows as they say, an unbound one is hidden
// with its scale.
void ApplySlotSwitches(CCurveBase* curve, bool bound, const CPropItem* shown, const CPropItem* ownScale);

// The items of a channel group of the bus oscilloscopes' channel pages.
namespace chnitem {
enum : int { kShown = 1085, kOwnScale = 1086, kColour = 1087, kYStep = 1088, kShift = 1089 };
}
// A changed item of a channel group applied to its slot's curve (shown, own
// scale, colour, Y step); the graph repaints.
void ApplyChannelItem(CWaveViewAPI& graph, CCurveBase* curve, const CPropItem& item);
// Moves the curve's range one Y step (the group's `step` item) down (left)
// or up; nothing without the item. The graph repaints.
void ShiftCurve(CWaveViewAPI& graph, CCurveBase* curve, const CPropItem* step, int left);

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
  QWidget* status = nullptr;  // a line under the pages (none: the pages reach down)
};

// Lays the parts out in a window of `width` x `height`: the tool strip of
// `toolHeight` and the graph at the left, the column of `columnWidth` at the
// right unless it is hidden.
void LayoutScopeColumn(const SCOPE_COLUMN_PARTS& parts, int width, int height, bool columnHidden, int columnWidth,
                       int toolHeight);

// Shows or hides the right-hand column's buttons and pages.
void ShowScopeColumn(const SCOPE_COLUMN_PARTS& parts, bool shown);

// A module-bus oscilloscope window with the right-hand column: once its
// children exist (created_) it lays them out on every resize; it hides and
// shows the column and paints its background white.
class CScopeColumnWnd : public QWidget {
 public:
  static constexpr int kRightColumn = 260;  // room for two text tool buttons side by side
  static constexpr int kToolHeight = 30;
  explicit CScopeColumnWnd(QWidget* parent) : QWidget(parent) {}
  bool RightColumnHidden() const { return columnHidden_; }

 protected:
  // Called off the window's thread: posts `call` to it (dropped when the
  // window goes first) and returns true; on its thread: false.
  bool PostedToOwnThread(std::function<void()> call);
  virtual SCOPE_COLUMN_PARTS ColumnParts() = 0;
  void LayoutControls();
  void ToggleColumn();
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

  bool created_ = false;
  bool columnHidden_ = false;
};
