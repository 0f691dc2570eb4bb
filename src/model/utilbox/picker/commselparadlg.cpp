/*
 * Lets the engineer pick function codes from a tree, each paired with an origin character, and
 * edits the caller's result list in place. The setters must run before OnInitDialog, which gives
 * up without a parameter set and a result list; the pointers are kept as given, so their objects
 * must outlive the dialog's use of them. Clicks change the result list first, and InitGVarible
 * then rebuilds the list on screen from it, so the widget is a view and never the source.
 */
#include "utilbox/commselparadlg.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "log/log.h"
#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/treectrlex.h"

namespace {

// The dialog template, in dialog units of "MS Shell Dlg" 8.
constexpr int kWidth = 444, kHeight = 310;
struct Place {
  int x, y, w, h;
};
constexpr Place kCaptionPlaces[3] = {{19, 23, 45, 8}, {80, 23, 45, 8}, {278, 23, 45, 8}};
constexpr Place kOriginPlace{18, 41, 48, 30};
constexpr Place kTreePlace{79, 41, 163, 214};
constexpr Place kAddPlace{250, 93, 21, 46};
constexpr Place kRemovePlace{250, 144, 21, 46};
constexpr Place kListPlace{278, 41, 149, 214};
constexpr Place kOkPlace{182, 274, 66, 20};
constexpr Place kCancelPlace{291, 274, 66, 20};

// A COLORREF holds blue, green and red from the high byte down, so 0x694530 is red 0x30, green
// 0x45, blue 0x69.
constexpr COLORREF kTreeBack = 0xFFFFFF;
constexpr COLORREF kTreeText = 0x694530;
constexpr COLORREF kTreeLines = 0x737373;
constexpr int kGroupNumberMax = 4;                 // a number this long or shorter names a group ("H02")
constexpr int kCodeNumberRole = Qt::UserRole + 1;  // the code number a list line shows

void PlaceControl(QWidget* w, const Place& p) { CDialog::PlaceInDialogUnits(w, p.x, p.y, p.w, p.h); }

// "H0201 Speed" gives "H0201". Text without a blank gives an empty string, which the add step then
// passes over as it does a group.
QString UpToFirstBlank(const QString& text) {
  const int blank = text.indexOf(QLatin1Char(' '));
  return blank < 0 ? QString() : text.left(blank);
}

}  // namespace

CCommSelParaDlg::CCommSelParaDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle(LanText(58400));
  SetDialogUnitSize(kWidth, kHeight);
  for (int i = 0; i < 3; ++i) {
    captionLabels_[i] = new QLabel(LanText(58401), this);
    // The caption ids are counted up from IDC_CAPTION_ORIGIN, so the three must stay consecutive
    // and in the order origin, tree, list.
    SetDlgCtrlID(captionLabels_[i], IDC_CAPTION_ORIGIN + i);
    PlaceControl(captionLabels_[i], kCaptionPlaces[i]);
  }
  origin_ = new QComboBox(this);
  origin_->setEditable(true);
  // Typed text is not added to the choices; the add step reads the item at the current index, not
  // the edit field.
  origin_->setInsertPolicy(QComboBox::NoInsert);
  SetDlgCtrlID(origin_, IDC_ORIGIN);
  PlaceControl(origin_, kOriginPlace);
  origin_->setFixedHeight(origin_->sizeHint().height());  // the template's height is the dropped list's

  tree_ = new CTreeCtrlEx(this, IDC_TREE);
  PlaceControl(tree_, kTreePlace);
  add_ = new QPushButton(">>", this);
  remove_ = new QPushButton("<<", this);
  ok_ = new QPushButton(LanText(58402), this);
  cancel_ = new QPushButton(LanText(58403), this);
  const std::pair<QPushButton*, std::pair<int, Place>> buttons[] = {{add_, {IDC_ADD, kAddPlace}},
                                                                    {remove_, {IDC_REMOVE, kRemovePlace}},
                                                                    {ok_, {IDC_OK, kOkPlace}},
                                                                    {cancel_, {IDC_CANCEL, kCancelPlace}}};
  for (const auto& [button, idPlace] : buttons) {
    SetDlgCtrlID(button, idPlace.first);
    PlaceControl(button, idPlace.second);
    // In a QDialog, Qt lets a focused push button take over as the default one; with this off,
    // Enter stays with OK.
    button->setAutoDefault(false);
    win::RouteClicksAsCommands(button);
  }
  ok_->setDefault(true);

  list_ = new QListWidget(this);
  SetDlgCtrlID(list_, IDC_LIST);
  PlaceControl(list_, kListPlace);
  list_->setSortingEnabled(true);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A double-click removes the whole selection, not just the line that was clicked.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { OnBnClickedBtnDeleteFromList(); });
}

CCommSelParaDlg::~CCommSelParaDlg() = default;

void CCommSelParaDlg::SetFuncInterface(CFunCodeInterface* set) { set_ = set; }
void CCommSelParaDlg::SetOrigVecCode(std::vector<CFunCode*>* codes) { offered_ = codes; }
void CCommSelParaDlg::SetOrigSelList(std::vector<tagSTRUCT_PARA_SEL_INFO>* list) { result_ = list; }

void CCommSelParaDlg::SetOrigComboBox(bool show, const QString& chars, int count) {
  showOrigin_ = show;
  // `count` limits the characters offered: "ABC" with 2 gives "AB", a count past the end gives
  // them all, and zero or less gives none.
  originChars_ = count > 0 ? chars.left(count) : QString();
}

void CCommSelParaDlg::SetStaticDisplay(const QString& origin, const QString& tree, const QString& list) {
  captions_[0] = origin;
  captions_[1] = tree;
  captions_[2] = list;
}

BOOL CCommSelParaDlg::OnInitDialog() {
  // The handlers test these pointers again, but InitFunCode and InitGVarible use set_ unchecked,
  // so they must not be reached without it.
  if (!set_ || !result_) {
    CLog::Instance()->Error("function-code picker: no parameter set or no result list was given");
    return FALSE;
  }
  // The template asks for buttons and lines at the root.
  tree_->ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  tree_->SetBkColor(kTreeBack);
  tree_->SetTextColor(kTreeText);
  tree_->SetLineColor(kTreeLines);
  for (int i = 0; i < 3; ++i) captionLabels_[i]->setText(captions_[i]);
  InitOrigComboBox();
  InitFunCode();
  InitGVarible();
  return TRUE;
}

void CCommSelParaDlg::InitOrigComboBox() {
  captionLabels_[0]->setVisible(showOrigin_);
  origin_->setVisible(showOrigin_);
  origin_->clear();
  if (!showOrigin_) return;
  // Each character becomes an entry of its own. Qt selects the first item put into an empty combo
  // box, so the selection has to be cleared after the filling, not before.
  for (int i = 0; i < originChars_.size(); ++i) origin_->insertItem(i, QString(originChars_.at(i)));
  origin_->setCurrentIndex(-1);  // no selection until the engineer picks one
}

void CCommSelParaDlg::InitFunCode() {
  tree_->DeleteAllItems();
  // Without an offered list the tree shows the codes of the whole parameter set.
  std::vector<CFunCode*>* codes = offered_ ? offered_ : set_->GetFunCodeVectorPtr();
  if (!codes) return;
  HTREEITEM group = nullptr;
  const CFunCode* previous = nullptr;
  for (const CFunCode* code : *codes) {
    if (!code) continue;
    // A heading is added whenever the group number differs from that of the code before, so codes
    // of one group must stand together: groups 1, 1, 2 give two headings, 1, 2, 1 give three. Null
    // entries are skipped and do not split a group.
    if (!previous || code->groupNumber != previous->groupNumber) group = tree_->InsertItem(code->GetFunCodeGroupName());
    tree_->InsertItem(code->GetFunCodeName(), group);
    previous = code;
  }
}

void CCommSelParaDlg::InitGVarible() {
  if (!result_) return;
  list_->clear();
  for (const tagSTRUCT_PARA_SEL_INFO& entry : *result_) {
    const CFunCode* code = set_->GetFunCodePtrByNum(entry.number);
    if (!code) continue;  // kept in the list, shown nowhere
    auto* line = new QListWidgetItem(entry.origin + " " + code->GetFunCodeName());
    // The list sorts itself, so a line's row says nothing about its place in the result list; the
    // stored number is what leads back to the entry.
    line->setData(kCodeNumberRole, entry.number);
    list_->addItem(line);
  }
}

// Keeps both numbers and origins from being entered twice. The number is checked first, so a code
// already chosen keeps its origin. With A-H0201 in the list, assigning A-H0202 replaces the code,
// B-H0201 changes nothing, and B-H0202 adds an entry. The empty origin is matched like any other.
void CCommSelParaDlg::Assign(const QString& origin, const QString& number, const QString& name) {
  for (const tagSTRUCT_PARA_SEL_INFO& entry : *result_)
    if (entry.number == number) return;  // chosen already
  for (tagSTRUCT_PARA_SEL_INFO& entry : *result_)
    if (entry.origin == origin) {
      entry.number = number;
      entry.name = name;
      return;
    }
  result_->push_back({origin, number, name});
}

void CCommSelParaDlg::OnBnClickedBtnStlectFromTree() {
  if (!result_ || !set_) return;
  const QString origin = origin_->currentIndex() >= 0 ? origin_->itemText(origin_->currentIndex()) : QString();
  for (HTREEITEM item = tree_->GetFirstSelectedItem(); item; item = tree_->GetNextSelectedItem(item)) {
    const QString text = tree_->GetItemText(item);
    const QString number = UpToFirstBlank(text);
    if (number.size() <= kGroupNumberMax) continue;  // a group
    const CFunCode* code = set_->GetFunCodePtrByNum(number);
    // If the set does not know the number, the name is cut from the tree text: in "H0201 Speed"
    // the number has 5 characters, so the name starts at 6, past the blank.
    Assign(origin, number, code ? code->name : text.mid(number.size() + 1));
  }
  InitGVarible();
}

void CCommSelParaDlg::OnBnClickedBtnDeleteFromList() {
  if (!result_) return;
  for (const QListWidgetItem* line : list_->selectedItems()) {
    const QString number = line->data(kCodeNumberRole).toString();
    for (auto it = result_->begin(); it != result_->end(); ++it)
      if (it->number == number) {
        // Erasing makes `it` invalid, so the loop must end here; Assign adds no number twice, so
        // one match is enough.
        result_->erase(it);
        break;
      }
  }
  // Rebuilding clears the widget and deletes its items, so it must wait until the loop over the
  // selected lines is done.
  InitGVarible();
}

LRESULT CCommSelParaDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The high word of wParam carries the notification and the low word the control id. OK and
  // Cancel are not handled here and go on to CDialog.
  if (msg == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
    switch (LOWORD(static_cast<DWORD>(wParam))) {
      case IDC_ADD: OnBnClickedBtnStlectFromTree(); return 0;
      case IDC_REMOVE: OnBnClickedBtnDeleteFromList(); return 0;
      default: break;
    }
  }
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // For WM_NOTIFY, lParam points to an NMHDR naming the sender. A double-click in the tree does
    // the same as the add button, for all selected items.
    if (hdr && hdr->idFrom == IDC_TREE && hdr->code == NM_DBLCLK) {
      OnBnClickedBtnStlectFromTree();
      return 0;
    }
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}
