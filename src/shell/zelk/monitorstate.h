// CRealMonitorState: the second tab of the real-time monitor and the one
// shown first: every monitored node with its online, run, fault and version
// state on the left, and on the right, in a group box captioned with the
// selected node's name, that node's command buttons. A pressed button goes
// to the owner (the pane) as WM_ZELK_NOTIFY with the button's id and the
// selected row.
//
// CRealMonitorButton is the owner-drawn gradient button of the commands;
// CGdiCache keeps the pens and brushes of every such button for the life of
// the process, so that hover repaints make none.
#pragma once

#include <QBrush>
#include <QGroupBox>
#include <QPen>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "monitormodel.h"
#include "winui/messages.h"
#include "zelkcontrols/zelkbutton.h"

class CZelkListCtrl;

class CGdiCache {
 public:
  struct PenSpec {
    int width = 1;
    COLORREF colour = 0;
    const QPen* pen = nullptr;
  };
  static CGdiCache* Instance();
  static void Destroy();
  const QBrush* GetBrush(COLORREF colour);
  // The cached pen of that width and colour, made on first request (the
  // spec's pen field is filled in either way).
  const QPen* GetPen(PenSpec& spec);

 private:
  std::map<COLORREF, std::unique_ptr<QBrush>> brushes_;
  std::vector<std::pair<std::pair<int, COLORREF>, std::unique_ptr<QPen>>> pens_;
};

class CRealMonitorButton : public CZelkButton {
 public:
  enum Pen { kFrame, kALeft, kARight, kATop, kABottom, kBLeft, kBRight, kBTop, kBBottom, kPenCount };
  static constexpr COLORREF kHoverFill = RGB(223, 222, 236);
  static constexpr COLORREF kNormalFill = RGB(222, 223, 236);

  CRealMonitorButton(QWidget* parent, int id, const QString& text, int width, int height);

  // The brush index of pixel row y of a face h pixels high, and the colour of
  // brush i (hover and emphasis as drawn).
  static int GradientIndex(int y, int h);
  static COLORREF GradientColour(int i, bool hover, bool emphasis);
  // Which edge pens the last paint used: 'A', 'B' or 0 (none).
  char LastEdges() const { return lastEdges_; }
  bool LastFocusRect() const { return lastFocusRect_; }
  bool Hover() const { return hover_; }

  const int m_nHeight;
  const int m_nWidth;
  CGdiCache::PenSpec m_pens[kPenCount];

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  bool hover_ = false;
  char lastEdges_ = 0;
  bool lastFocusRect_ = false;
};

class CRealMonitorState : public QWidget, public CMsgReceiver {
 public:
  static constexpr int kListId = 2;
  static constexpr int kColumns = 6;
  // The state columns drawn in their state's colour.
  static constexpr int kOnlineColumn = 2;
  static constexpr int kRunColumn = 3;
  static constexpr int kFaultColumn = 4;

  explicit CRealMonitorState(QWidget* parent = nullptr);
  ~CRealMonitorState() override;

  void SetOwner(QWidget* owner) { owner_ = owner; }
  void SetModel(monitor::MonitorModel* model) { model_ = model; }
  void SetupList();
  void FillRows();
  void RefreshRows();
  // The state cells' colours: their states' on an unselected row, the
  // selection's text colour on the selected one.
  void ShowStateColours();
  // The command buttons of every node, numbered on through the nodes.
  void CreateButtons();
  void DeleteButtons();
  void LayoutList();
  void LayoutButtons();
  void Clear();

  CZelkListCtrl* List() const { return list_; }
  QGroupBox* GroupBox() const { return group_; }
  const std::vector<std::vector<CRealMonitorButton*>>& Groups() const { return groups_; }
  int SelectedRow() const;
  void SelectRow(int row);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  int RowHeight() const;
  // Shows the node's picture in the row's icon column (loaded once per path).
  void ShowIcon(int row, const QString& path);

  CZelkListCtrl* list_ = nullptr;
  QGroupBox* group_ = nullptr;
  std::vector<std::optional<QString>> iconPaths_;  // the picture each row shows
  QFont font_;
  bool initialised_ = false;
  monitor::MonitorModel* model_ = nullptr;
  std::vector<std::vector<CRealMonitorButton*>> groups_;
  HWND owner_;
  int laidOutRow_ = -2;  // the row whose buttons are shown
};
