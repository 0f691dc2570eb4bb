// CCommSelParaDlg: the function-code picker. The engineer picks codes of a
// device's parameter set from a tree of groups and codes and assigns each to
// an "origin", a one-character label chosen in a combo box; the chosen codes
// are listed on the right as "origin number name".
//
//   std::vector<tagSTRUCT_PARA_SEL_INFO> chosen = ...;   // earlier choices
//   CCommSelParaDlg dlg(parent);
//   dlg.SetFuncInterface(set);                 // required
//   dlg.SetOrigSelList(&chosen);               // required; edited in place
//   dlg.SetOrigComboBox(true, "AB", 2);
//   dlg.SetStaticDisplay("Origin", "Codes", "Chosen");
//   if (dlg.DoModal() == IDOK) ...             // -1 without the two required inputs
//
// ">>" (and a double click in the tree) assigns every selected code item (a
// number longer than four characters; group items are skipped) to the
// combo's selected origin: a code that is chosen already is not chosen again;
// otherwise it replaces the code of the first entry with that origin, or is
// appended. So each origin holds at most one code and no code is listed twice.
// "<<" (and a double click on a line) removes the entries of the selected
// lines. Cancel keeps the changes already made to the list.
#pragma once

#include <QString>
#include <vector>

#include "winui/dialog.h"

class CFunCode;
class CFunCodeInterface;
class CTreeCtrlEx;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

struct tagSTRUCT_PARA_SEL_INFO {
  QString origin;  // one character, or empty
  QString number;  // code number ("H02-00")
  QString name;    // the code's name
};

class CCommSelParaDlg : public CDialog {
 public:
  // Control ids of the dialog.
  static constexpr int IDC_CAPTION_ORIGIN = 5000;
  static constexpr int IDC_CAPTION_TREE = 5001;
  static constexpr int IDC_CAPTION_LIST = 5002;
  static constexpr int IDC_ORIGIN = 2086;
  static constexpr int IDC_TREE = 2087;
  static constexpr int IDC_ADD = 2088;
  static constexpr int IDC_REMOVE = 2089;
  static constexpr int IDC_LIST = 2090;

  explicit CCommSelParaDlg(QWidget* parent = nullptr);
  ~CCommSelParaDlg() override;

  void SetFuncInterface(CFunCodeInterface* set);
  void SetOrigVecCode(std::vector<CFunCode*>* codes);
  void SetOrigSelList(std::vector<tagSTRUCT_PARA_SEL_INFO>* list);
  // Shows or hides the origin caption and combo; the combo offers the first
  // `count` characters of `chars` (never more than it has).
  void SetOrigComboBox(bool show, const QString& chars, int count);
  void SetStaticDisplay(const QString& origin, const QString& tree, const QString& list);
  std::vector<tagSTRUCT_PARA_SEL_INFO>* GetDealResult() const { return result_; }

  BOOL OnInitDialog() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnBnClickedBtnStlectFromTree();
  void OnBnClickedBtnDeleteFromList();

  CTreeCtrlEx* Tree() const { return tree_; }
  QComboBox* OriginCombo() const { return origin_; }
  QListWidget* ChosenList() const { return list_; }

 private:
  void InitOrigComboBox();
  void InitFunCode();
  void InitGVarible();
  void Assign(const QString& origin, const QString& number, const QString& name);

  CFunCodeInterface* set_ = nullptr;
  std::vector<CFunCode*>* offered_ = nullptr;
  std::vector<tagSTRUCT_PARA_SEL_INFO>* result_ = nullptr;
  bool showOrigin_ = true;
  QString originChars_;
  QString captions_[3];

  QLabel* captionLabels_[3] = {};
  QComboBox* origin_ = nullptr;
  CTreeCtrlEx* tree_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
