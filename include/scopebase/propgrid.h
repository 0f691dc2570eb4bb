// CPropGrid: the small property grid of the oscilloscopes of devices of
// modules (Qt has none): a two-column tree (name, value) of groups and
// items, the name column a third of the width at every layout. Items are
// keyed by name: a group never holds two items of one name, and the panels
// find a changed item's slot by the names of its parent groups.
//
// Item kinds and how they answer the mouse and the keys:
//   check box   a box centred in the value cell (deflated by 1 pixel, as
//               wide as high); a click inside it toggles; a double click
//               toggles once in all (inside: the click did it; outside: the
//               double click does); the space key toggles.
//   list        one click on the value opens the list at once; list only.
//   colour      the value cell filled with the colour; a click asks for a colour.
//   two buttons the right quarter of the row holds a left and a right
//               button; a click left of the area's centre is the left one
//               (the exact centre counts as the right one).
// Every change reaches `onChanged`; a two-button click reaches `onShift`.
#pragma once

#include <QColor>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "win/types.h"

enum PROP_KIND : int { PROP_GROUP = 0, PROP_CHECK, PROP_LIST, PROP_COLOUR, PROP_TWO_BUTTONS };

class CPropItem {
 public:
  PROP_KIND Kind() const { return kind_; }
  QString Name() const;
  void SetName(const QString& name);
  CPropItem* Parent() const { return parent_; }
  const std::vector<CPropItem*>& Children() const { return children_; }
  // Value: check 0/1, list text, colour COLORREF.
  int Int() const { return int_; }
  QString Text() const { return text_; }
  COLORREF Colour() const { return colour_; }
  const QStringList& Options() const { return options_; }
  int Module() const { return module_; }
  int Channel() const { return channel_; }
  bool Enabled() const { return enabled_; }
  QStandardItem* NameCell() const { return name_; }
  QStandardItem* ValueCell() const { return value_; }

 private:
  friend class CPropGrid;
  PROP_KIND kind_ = PROP_GROUP;
  CPropItem* parent_ = nullptr;
  std::vector<CPropItem*> children_;
  int int_ = 0;
  QString text_;
  COLORREF colour_ = 0;
  QStringList options_;
  int module_ = 0;
  int channel_ = 0;
  bool enabled_ = true;
  QStandardItem* name_ = nullptr;
  QStandardItem* value_ = nullptr;
};

class CPropGrid : public QTreeView {
 public:
  // Asks for a colour (tests replace it); an invalid colour cancels.
  using ColourChooser = std::function<QColor(QWidget* parent, QColor initial)>;
  static void SetColourChooser(ColourChooser chooser);

  explicit CPropGrid(QWidget* parent = nullptr);
  ~CPropGrid() override;

  // Adding: under `group` (null: at the top). Null when the group already
  // holds an item of that name.
  CPropItem* AddGroup(CPropItem* group, const QString& name);
  CPropItem* AddCheck(CPropItem* group, const QString& name, int value);
  CPropItem* AddList(CPropItem* group, const QString& name, const QString& value, const QStringList& options);
  CPropItem* AddColour(CPropItem* group, const QString& name, COLORREF colour);
  CPropItem* AddTwoButtons(CPropItem* group, const QString& name, int module, int channel);
  // Removes a group and everything in it.
  void RemoveGroup(CPropItem* group);

  const std::vector<CPropItem*>& TopGroups() const { return top_; }
  // The child of `group` (null: the top) named `name`; null when none.
  CPropItem* Find(const CPropItem* group, const QString& name) const;

  // Values set by the program (no notification).
  void SetInt(CPropItem* item, int value);
  void SetText(CPropItem* item, const QString& text);
  void SetColour(CPropItem* item, COLORREF colour);
  void SetOptions(CPropItem* item, const QStringList& options);
  void SetItemShown(CPropItem* item, bool shown);
  bool IsItemShown(const CPropItem* item) const;
  void ExpandAllGroups();
  void CollapseAllGroups();

  // What the user does, as the mouse and keys do it (also for tests).
  void ToggleCheck(CPropItem* item);
  void Choose(CPropItem* item, const QString& text);
  void ChooseColour(CPropItem* item, COLORREF colour);

  // Geometry the mouse is measured against (viewport coordinates).
  QRect ValueRect(const CPropItem* item) const;
  QRect CheckRect(const CPropItem* item) const;
  QRect TwoButtonArea(const CPropItem* item) const;
  // 1 left button, 0 right button for a point of the area.
  static int IsLeftButton(const QRect& area, int x);
  CPropItem* ItemAt(const QPoint& viewportPoint) const;

  std::function<void(CPropItem*)> onChanged;
  std::function<void(CPropItem* item, int left)> onShift;

 protected:
  // Lays the rows out with the group titles spanning their rows.
  void doItemsLayout() override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  class Delegate;
  CPropItem* Make(CPropItem* group, const QString& name, PROP_KIND kind);
  // The name column: a third of the grid, wider where the names need it.
  void FitNameColumn();
  static constexpr int kIndentation = 12;  // per level
  static constexpr int kNameMargins = 8;   // the item's margins and a little air
  int nameNeeded_ = 0;                     // the widest item name at its depth, with margins
  void Notify(CPropItem* item);
  void OpenList(CPropItem* item);
  CPropItem* FromIndex(const QModelIndex& index) const;

  // Groups whose title is to span its row: given to the view when it lays
  // its rows out next (spanning one at once would lay the whole tree out
  // again for every group added).
  void SpanPendingGroups();
  std::vector<CPropItem*> pendingSpans_;

  QStandardItemModel model_;
  std::vector<std::unique_ptr<CPropItem>> items_;
  std::vector<CPropItem*> top_;
};
