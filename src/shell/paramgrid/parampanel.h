// CParamPanel: creates, labels and lays out the controls of the
// parameter-list page: the tool strip (module and filter combos, nine tool
// buttons in five group boxes), one grid per module in the list pane, the
// module tree in the tree pane, the bottom strip with the current module's
// exclude-group choices as radio buttons, and the colour legend. It holds no
// logic: clicks and selections go to the page.
#pragma once

#include <QGroupBox>
#include <QRadioButton>
#include <array>
#include <vector>

#include "funtctl.h"
#include "paramlistmodel.h"
#include "winui/treectrl.h"

class CZelkButton;
class CZelkComboBox;
class CZelkStatic;
class CClickSwitchPicBtn;
class CMarkColorDlg;

class CParamPanel {
 public:
  static constexpr int kToolButtons = 9;
  static constexpr int kFirstToolId = 0x2100;
  static constexpr int kModuleComboId = 0x2400;
  static constexpr int kFilterComboId = 0x2401;
  static constexpr int kFirstGridId = 0x2A00;
  static constexpr int kTreeId = 13825;
  static constexpr int kFirstRadioId = 19200;
  static constexpr int kFirstChoiceBoxId = 0x4800;
  static constexpr int kFirstStripBoxId = 0x4832;
  static constexpr int kFilters = 5;

  explicit CParamPanel(CParamListModel* model);
  ~CParamPanel();

  void SetParents(QWidget* page, QWidget* treeParent, QWidget* gridParent);
  void SetSwitchButton(CClickSwitchPicBtn* button) { switch_ = button; }
  void SetPageHandle(HWND page) { pageHandle_ = page; }
  void CreateControls();
  void SetToolTexts();
  void SetLabelTexts();
  void FillCombos();
  void RefillModuleCombo();
  int LayoutToolStrip(const QRect& r);
  void ShowModule();
  void SetChoiceTexts();
  void LayoutTree(const QRect& r);
  void LayoutGrid(const QRect& r);
  int GetComboSel(int combo) const;
  int GetFilterSel() const;
  QString GetComboText(int combo) const;
  void SetComboSel(int combo, int index);
  // The entry of `combo` that reads `text`; -1 when none does.
  int FindComboText(int combo, const QString& text) const;

  CFunTCtl* Grid(int module) const;
  CFunTCtl* CurrentGrid() const { return Grid(model_->CurrentModule()); }
  int GridCount() const { return static_cast<int>(grids_.size()); }
  CTreeCtrl* Tree() const { return tree_; }
  HTREEITEM& TreeRoot(int module) { return treeRoots_[static_cast<size_t>(module)]; }
  CZelkButton* ToolButton(int i) const { return buttons_[static_cast<size_t>(i)]; }
  CZelkComboBox* Combo(int i) const { return combos_[static_cast<size_t>(i)]; }
  QRadioButton* Radio(int n) const;
  QGroupBox* ChoiceBox(int j) const;
  CMarkColorDlg* Legend() const { return legend_; }

 private:
  void LayoutBottomStrip(const QRect& r);
  QStringList ModuleComboNames() const;

  CParamListModel* model_;
  QWidget* page_ = nullptr;
  QWidget* treeParent_ = nullptr;
  QWidget* gridParent_ = nullptr;
  HWND pageHandle_;
  std::array<CZelkButton*, kToolButtons> buttons_{};
  std::array<CZelkStatic*, 2> labels_{};
  std::array<CZelkStatic*, 10> separators_{};
  std::array<QGroupBox*, 10> stripBoxes_{};
  std::array<CZelkComboBox*, 2> combos_{};
  CClickSwitchPicBtn* switch_ = nullptr;
  std::vector<CFunTCtl*> grids_;
  std::array<HTREEITEM, CParamListModel::kMaxModules> treeRoots_{};
  CTreeCtrl* tree_ = nullptr;
  std::vector<QGroupBox*> choiceBoxes_;
  std::vector<QRadioButton*> radios_;
  CMarkColorDlg* legend_ = nullptr;
  QFont font_;
};
