// CFunTCtl: the grid of one module's function codes on the parameter-list page.
//
// A QTreeView over our own item model (CFunTreeModel) and delegate: one root
// row per parameter group with the group's codes as child rows, then the
// custom group with the codes the user collected. Rows are plain records
// (nine texts, an editor kind, colours per column, a check flag), not a
// widget or an item object per cell, so that thousands of rows fill and
// refresh within a frame; all rows have one height.
//
// Check boxes follow one rule: a group row is checked exactly when all its
// code rows are; checking or unchecking a group row does the same to all its
// code rows; a code row's check is its code's ticked mark.
//
// Group state tables (open flags, check states) have kGroupSlots slots and
// survive refills. Ordinary groups take slots 1, 2, ...; the custom group
// takes the slot after the last ordinary group. A module with more groups
// than slots lists the groups that fit and says so once.
//
// The value cell is edited in place (number), through an option list, or in
// a bit or segment editor; an edited value becomes the code's amend value.
#pragma once

#include <QAbstractItemModel>
#include <QCache>
#include <QHash>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "paramlistmodel.h"
#include "win/msgids.h"
#include "win/types.h"
#include "winui/messages.h"

class CFunCode;
class CFunTCtl;
class CCodeEditorDlg;
struct _GlobalsVariable_;

// The grid posts WM_ZELK_ADD_CUSTOM_CODE (lParam = the row's CFunCode),
// WM_ZELK_DEL_CUSTOM_CODE and WM_ZELK_ADD_MONITOR_CODE to the parameter-list page.

// The grid's records and their model.
class CFunTreeModel : public QAbstractItemModel {
 public:
  static constexpr int kColumns = 9;
  enum EditorKind : int { kNoEditor = -1, kNotEditable = 0, kOptionCombo = 1, kEditorDialog = 3, kInPlaceEdit = 5 };

  struct CodeRow {
    CFunCode* code = nullptr;
    bool custom = false;
    bool checked = false;
    int editor = kNoEditor;
    // Texts of the columns; the value, default and range texts are made when
    // first asked for (Text), so that rows nobody looks at cost no formatting.
    mutable std::array<QString, kColumns> texts;
    mutable bool limitsReady = false;
    std::array<std::optional<COLORREF>, kColumns> colours;
    int position = -1;              // the code's place in the code list when its number is there once
    mutable unsigned shownRaw = 0;  // the amend value, decimals and radix the value text was made from
    mutable int shownDecimals = -1;
    mutable int shownRadix = -1;
    // The text of a column, made up to date first.
    const QString& Text(int column) const;
  };
  struct GroupRow {
    std::array<QString, 2> texts;
    int slot = 0;
    bool custom = false;
    std::vector<CodeRow> rows;
  };

  explicit CFunTreeModel(CFunTCtl* grid);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // ---- the grid's access ------------------------------------------------------------
  void Reset(std::vector<GroupRow> groups);
  std::vector<GroupRow>& Groups() { return groups_; }
  const std::vector<GroupRow>& Groups() const { return groups_; }
  GroupRow* Group(const QModelIndex& index);
  CodeRow* Row(const QModelIndex& index);
  const CodeRow* Row(const QModelIndex& index) const;
  QModelIndex GroupIndex(int group, int column = 0) const;
  QModelIndex RowIndex(int group, int row, int column = 0) const;
  void AppendGroup(GroupRow group);
  void RemoveLastGroup();
  // Tells the views that rows of `group` (or every row, group < 0) changed.
  void RowsChanged(int group);
  void CellChanged(int group, int row, int column);
  bool GroupChecked(int group) const;
  void SetHeaders(const QStringList& titles) { headers_ = titles; }

 private:
  CFunTCtl* grid_;
  std::vector<GroupRow> groups_;
  QStringList headers_;
};

class CFunDelegate : public QStyledItemDelegate {
 public:
  explicit CFunDelegate(CFunTCtl* grid);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  static QRect CheckRect(const QRect& cell);

 private:
  CFunTCtl* grid_;
};

class CFunTCtl : public QTreeView {
 public:
  static constexpr int kGroupSlots = 1000;
  static constexpr int kValueColumn = 2;
  static constexpr COLORREF kChangedCell = 0xE366B5;
  static constexpr COLORREF kChangedRow = 0xEA84C0;
  static constexpr COLORREF kNotDefaultCell = 0xDCDCDC;
  static constexpr COLORREF kNotDefaultRow = 0xC8C8C8;
  enum ColourState : int { kStateChanged = 0, kStateNotDefault = 1, kStateDefault = 2 };
  // Context-menu commands.
  enum : int {
    ID_FUNTCTL_MONITOR_ADD = 32771,
    ID_FUNTCTL_CUSTOM_ADD = 32772,
    ID_FUNTCTL_CUSTOM_REMOVE = 32774,
    ID_FUNTCTL_UPLOAD_CHECKED = 32777,
    ID_FUNTCTL_DOWNLOAD_CHECKED = 32778,
  };

  explicit CFunTCtl(QWidget* parent = nullptr, int id = 0);
  ~CFunTCtl() override;

  void InitColumns();
  void SetListModel(CParamListModel* model) { list_ = model; }
  CParamListModel* ListModel() const { return list_; }
  CFunTreeModel* Model() const { return model_; }

  // ---- operations of the panel and the controller -------------------------------------
  void FillList();
  void RebuildCustomGroup(bool append, int slot);
  void RefreshAllValues();
  void RefreshValues(const std::vector<CFunCode*>& codes);
  void RefreshCode(CFunCode* code);
  void ScrollToGroup(const QString& name, int position = 0);
  void ExpandAllGroups(bool expand);
  const QStringList* GetGroupNames() const { return groupNames_.isEmpty() ? nullptr : &groupNames_; }
  int GetFillMode() const { return fillMode_; }
  void SetFillMode(int mode) { fillMode_ = mode; }
  bool GroupOpen(int slot) const { return slot >= 0 && slot < kGroupSlots && expanded_[static_cast<size_t>(slot)]; }
  int GroupCheckState(int slot) const {
    return slot >= 0 && slot < kGroupSlots ? checks_[static_cast<size_t>(slot)] : 0;
  }

  // ---- hooks (the view's events, reachable by tests) ----------------------------------
  void OnCellClicked(const QModelIndex& index);
  // An in-place editor ended with `text` (option combo: the chosen index).
  void OnCellEdited(const QModelIndex& index, const QString& text, int comboIndex);
  // True for a decimal number or hexadecimal digits after 0x.
  static bool IsNumberText(const QString& text);
  void OnGroupExpanded(int group);
  void OnRowCheckChanged(const CFunCode* code, bool checked);
  // A context-menu command for the selected row; false when no code row is selected.
  bool RunMenuCommand(int command);
  // The row showing `code` (ordinary row unless `custom`); invalid when none.
  QModelIndex IndexOf(const CFunCode* code, bool custom = false, int column = 0) const;

  // Runs an editor dialog (DoModal unless a test installs its own).
  using EditorRunner = std::function<int(CCodeEditorDlg&)>;
  void SetEditorRunner(EditorRunner runner) { runEditor_ = std::move(runner); }

  // ---- used by the model and the delegate -------------------------------------------
  bool SetRowCheck(int group, int row, bool checked, bool recordGroup = true);
  void SetGroupCheck(int group, bool checked);
  static int GetRowColours(const CFunCode* code, COLORREF* cell, COLORREF* row);
  int UserLevel() const;
  bool ModuleOnline() const { return online_; }

 protected:
  // Rows are painted from pictures kept per row (see funtctl.cpp).
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  // Says why a typed value was refused (its format or the code's limits).
  void TellRefused(int textNumber, const QString& text, const CFunCode& code);
  struct RowRef {
    int group = -1;
    int row = -1;
  };
  struct RowPicture;
  struct CellLook;
  CellLook LookOf(const QModelIndex& index, int column, int left, int width, bool selected) const;
  void PaintCell(QPainter* p, const CellLook& look, int height) const;
  void BindModule();
  void BuildCustomIndex();
  std::vector<_GlobalsVariable_>* CustomList() const;
  bool MakeCodeRow(CFunTreeModel::CodeRow& out, CFunCode* code, bool custom, bool checked) const;
  void SetRowColours(CFunTreeModel::CodeRow& row, bool throughRemark) const;
  void RefreshRow(int group, int row);
  void UpdateEditedRow(int group, int row);
  void OpenCodeDialog(int group, int row);
  void UpdateDynamicLimits(CFunCode* code) const;
  void IndexRows();
  int CustomSlot(int ordinaryGroups) const;

  CParamListModel* list_ = nullptr;
  CFunTreeModel* model_;
  CFunDelegate* delegate_;
  bool online_ = false;
  CodeList* codes_ = nullptr;
  std::vector<tagRowMark>* marks_ = nullptr;
  std::vector<int> customIndex_;
  QHash<QString, RowRef> ordinaryRows_;
  QHash<QString, RowRef> customRows_;
  QStringList groupNames_;
  int fillMode_ = -1;
  std::array<BYTE, kGroupSlots> expanded_{};
  std::array<int, kGroupSlots> checks_{};
  bool toldTooManyGroups_ = false;
  bool batch_ = false;                              // refreshing many rows: one notice at the end
  QHash<QString, std::vector<int>> codePositions_;  // number -> positions in the code list
  EditorRunner runEditor_;
  std::array<QString, 4> attributeTexts_;          // attribute column: " - ", then attributes 1..3
  std::array<QString, 4> changeAttrTexts_;         // change-attribute column: attributes 0..2, then any other
  mutable QCache<quintptr, RowPicture> pictures_;  // by code (group rows: by slot); cost in KiB
};
