// The custom function-code definition page (page kind 15), a page of the
// workbench itself. It lays out a parameter tree and a check-box list of
// parameters with their high and low identifiers, a list of chosen
// parameters, two selection boxes and the buttons between them, and switches
// between two control sets:
//
//   list mode   the parameter list, its label and the Define button (0x2100)
//   tree mode   the tree, the chosen list, their labels, ">>", "<<" and the
//               Define button 0x2101
//
// The view buttons (0x2102 list, 0x2103 tree), the definition-set label and
// its selection box stand in both. A new page is in tree mode. The list's
// header shows a check-all box: ticked when no row is unchecked (also when
// the list is empty), empty otherwise.
//
// The page fills none of its lists and reads or writes nothing on a device
// or in a file: what fills them, and what Define, ">>" and "<<" do, is not
// settled. When a definition list is attached, picking in the second
// selection box lists the names of its parameters in the chosen list.
#pragma once

#include <QImage>
#include <vector>

#include "formview.h"
#include "zelkcontrols/skinstyle.h"

class CFunCode;
class CTreeCtrlEx;
class CZelkButton;
class CZelkStatic;
class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

// One entry of a definition list: four words of its own and the parameter.
struct tagFuncDefineEntry {
  int word[4] = {0, 0, 0, 0};
  CFunCode* code = nullptr;
};

class CPage_5 : public CZelkFormView {
 public:
  static constexpr int kPageKind = 15;
  // Controls (ids).
  static constexpr int kFirstButtonId = 0x2100;  // buttons 0..5: 0x2100..0x2105
  static constexpr int kButtons = 6;
  static constexpr int kListViewButton = 0x2102;
  static constexpr int kTreeViewButton = 0x2103;
  static constexpr int kListId = 0x2A00;
  static constexpr int kTreeId = 0x3600;
  static constexpr int kChosenId = 0x4200;
  static constexpr int kComboAId = 0x2400;
  static constexpr int kComboBId = 0x2401;
  static constexpr int kSetLabelId = 0x3000;     // the definition set, beside combo box B
  static constexpr int kListLabelId = 0x3001;    // over the parameter list
  static constexpr int kTreeLabelId = 0x3002;    // over the tree
  static constexpr int kChosenLabelId = 0x3003;  // over the chosen list
  // Texts (TextBank): buttons 280..282, labels 283..286, list columns 287..289.
  static constexpr int kTextDefine = 280;
  static constexpr int kTextListView = 281;
  static constexpr int kTextTreeView = 282;
  static constexpr int kTextSetLabel = 283;
  static constexpr int kTextFirstColumn = 287;
  // Skin files.
  static constexpr const char* kMoveButtonBitmap = "defineFuncCode1.bmp";
  static constexpr const char* kButtonBitmap = "defineFuncCode2.bmp";
  static constexpr const char* kHeaderImages = "headerCheck.bmp";  // three 16 x 16 images
  // Header images: 1 an empty box, 2 a ticked box.
  static constexpr int kImageSome = 1;
  static constexpr int kImageAll = 2;
  enum class Mode { List, Tree };

  CPage_5();
  ~CPage_5() override;
  void CreatePageCtrls() override;
  void InitPageData() override;
  void ResizePageCtrls() override;
  void DestroyPageCtrls() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void SwitchMode(Mode mode);
  Mode CurrentMode() const { return mode_; }
  // The image the list header shows (-1 before it is set up).
  int HeaderImage() const { return headerImage_; }
  // One of the three header images (null image when the skin file is missing).
  QImage HeaderImageAt(int index) const;
  // A definition list for the second selection box (borrowed; null: none).
  void SetDefinitionList(const std::vector<tagFuncDefineEntry>* list) { m_pDefineList = list; }

  CZelkButton* Button(int i) const;
  QTreeWidget* ParamList() const { return list_; }
  CTreeCtrlEx* Tree() const { return tree_; }
  QListWidget* Chosen() const { return chosen_; }
  QComboBox* ComboA() const { return comboA_; }
  QComboBox* ComboB() const { return comboB_; }
  // The label with that id (null when none).
  CZelkStatic* Label(int id) const;

 private:
  void SetUpHeaderImage();
  void OnListItemChanged();
  void FillChosenFromDefinitions();

  QTreeWidget* list_ = nullptr;
  CSkinStyle skin_;
  QListWidget* chosen_ = nullptr;
  QComboBox* comboA_ = nullptr;
  QComboBox* comboB_ = nullptr;
  const std::vector<tagFuncDefineEntry>* m_pDefineList = nullptr;
  QImage headerStrip_;
  int m_bHeaderImage = 0;
  int headerImage_ = -1;
  CTreeCtrlEx* tree_ = nullptr;
  std::vector<CZelkStatic*> labels_;  // 0x3001, 0x3000, 0x3002, 0x3003 in creation order
  std::vector<CZelkButton*> buttons_;
  Mode mode_ = Mode::Tree;
};
