/*
 * Builds a page whose two control sets share one area, and shows or hides them by mode.
 * CreatePageCtrls makes the widgets without texts; InitPageData then sets texts, headings and the
 * starting mode, and ResizePageCtrls places both sets, hidden or not. Buttons are looked up by
 * index and labels by id, with null for a miss, so mode switching and layout skip what was not
 * made. Changes in the list drive the header's check image, while button clicks and picks in combo
 * box B come back through OnMessage.
 */
#include "page_funcdefine.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>

#include "paramcatalog/funcode.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skincolors.h"
#include "zelkcontrols/treectrlex.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

constexpr int kButtonShape = 1;
constexpr int kButtonLayout = 8;  // the state bitmap centred under the text
constexpr int kHeaderImageSize = 16;
constexpr COLORREF kHeaderKey = RGB(255, 0, 255);
constexpr int kChosenFontHeight = 14;
constexpr int kChosenFontWeight = 100;
const char* const kChosenFontFace = "宋体";
// List columns: texts 287, 288, "ID(Hi)", "ID(Lo)", 289 with their widths.
constexpr int kColumnWidths[] = {65, 180, 60, 60, 120};
// Labels in creation order, with their texts and alignment.
struct LabelDef {
  int id;
  int text;
  Qt::Alignment align;
};
// InitPageData finds each label again by its id to set the text, so the ids here must be unique.
const LabelDef kLabels[] = {{CPage_5::kListLabelId, 284, Qt::AlignHCenter | Qt::AlignVCenter},
                            {CPage_5::kSetLabelId, 283, Qt::AlignLeft | Qt::AlignVCenter},
                            {CPage_5::kTreeLabelId, 285, Qt::AlignHCenter | Qt::AlignVCenter},
                            {CPage_5::kChosenLabelId, 286, Qt::AlignHCenter | Qt::AlignVCenter}};
// Button texts (TextBank numbers; 0: the quoted text).
constexpr int kButtonTexts[CPage_5::kButtons] = {280, 280, 281, 282, 0, 0};
const char* const kMoveTexts[] = {">>", "<<"};

}  // namespace

CPage_5::CPage_5() = default;

// Combo box A is a child of the list and is deleted with it.
CPage_5::~CPage_5() { delete list_; }

CZelkButton* CPage_5::Button(int i) const {
  return i >= 0 && i < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(i)] : nullptr;
}

CZelkStatic* CPage_5::Label(int id) const {
  for (CZelkStatic* l : labels_)
    if (GetDlgCtrlID(l) == id) return l;
  return nullptr;
}

void CPage_5::CreatePageCtrls() {
  const QString skin = CSingleton<CLogicManage>::Instance()->GetSkinFolderPath();
  for (int i = 0; i < kButtons; ++i) {
    auto* b = new CZelkButton(this, kFirstButtonId + i, QString());
    // Buttons 0 to 3 use one bitmap file, the move buttons 4 and 5 the other; the same file serves
    // all three states loaded below.
    const QString bitmap = skin + QLatin1String(i < 4 ? kButtonBitmap : kMoveButtonBitmap);
    b->LoadStateBitmap(bitmap, SKIN_NORMAL);
    b->LoadStateBitmap(bitmap, SKIN_PRESSED);
    b->LoadStateBitmap(bitmap, SKIN_FOCUS);
    b->SetShape(kButtonShape);
    b->m_bUseBitmaps = TRUE;
    b->CreateStateBitmaps();
    b->m_nTextMode = kButtonLayout;
    b->setFocusPolicy(Qt::TabFocus);
    b->show();
    b->update();
    buttons_.push_back(b);
  }

  list_ = new QTreeWidget(this);
  SetDlgCtrlID(list_, kListId);
  list_->setRootIsDecorated(false);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAllColumnsShowFocus(true);
  list_->setFrameShape(QFrame::StyledPanel);
  list_->setStyleSheet(
      QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8; "
                     "border-bottom: 1px solid #d8d8d8; }"));
  // A row's check box changed, or a row came or went with its check state.
  QObject::connect(list_, &QTreeWidget::itemChanged, this, [this] { OnListItemChanged(); });
  QObject::connect(list_->model(), &QAbstractItemModel::rowsInserted, this, [this] { OnListItemChanged(); });
  QObject::connect(list_->model(), &QAbstractItemModel::rowsRemoved, this, [this] { OnListItemChanged(); });

  chosen_ = new QListWidget(this);
  SetDlgCtrlID(chosen_, kChosenId);
  chosen_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  chosen_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chosen_->setFrameShape(QFrame::StyledPanel);
  skin_.SetFont(kChosenFontHeight, kChosenFontWeight, QString::fromUtf8(kChosenFontFace));
  chosen_->setFont(skin_.m_font);

  // Combo box A lives in the list (an in-place editor); it has no place yet.
  comboA_ = new QComboBox(list_);
  SetDlgCtrlID(comboA_, kComboAId);
  comboA_->setFont(list_->font());
  comboA_->setGeometry(0, 0, 0, 0);
  comboA_->hide();

  comboB_ = new QComboBox(this);
  SetDlgCtrlID(comboB_, kComboBId);
  // The activated signal comes only from a user's pick, so selecting an entry from code does not
  // refill the chosen list. SendMessage runs the handler before this returns.
  QObject::connect(comboB_, &QComboBox::activated, this,
                   [this] { SendMessage(HWND(this), WM_ZELK_COMBO_SELCHANGE, static_cast<WPARAM>(kComboBId), 0); });

  tree_ = new CTreeCtrlEx(this, kTreeId);
  const CSkinColors* colours = CSkinColors::Instance();
  tree_->SetBkColor(colours->Get(CSkinColors::TreeBackground));
  tree_->SetTextColor(colours->Get(CSkinColors::TreeText));
  tree_->SetLineColor(colours->Get(CSkinColors::TreeLines));
  for (const LabelDef& d : kLabels) {
    auto* l = new CZelkStatic(this, d.id, QString());
    l->setAlignment(d.align);
    l->show();
    labels_.push_back(l);
  }
}

void CPage_5::InitPageData() {
  for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
    // A text number of 0 takes the quoted text instead: button 4 gets kMoveTexts[0], ">>", and
    // button 5 gets kMoveTexts[1], "<<". A 0 for a button below 4 would index before the array.
    buttons_[static_cast<std::size_t>(i)]->setText(kButtonTexts[i] ? LanText(kButtonTexts[i])
                                                                   : QString::fromLatin1(kMoveTexts[i - 4]));
  }
  for (const LabelDef& d : kLabels)
    if (CZelkStatic* l = Label(d.id)) l->setText(LanText(d.text));
  if (list_) {
    const QStringList heads = {LanText(kTextFirstColumn), LanText(kTextFirstColumn + 1), QStringLiteral("ID(Hi)"),
                               QStringLiteral("ID(Lo)"), LanText(kTextFirstColumn + 2)};
    list_->setColumnCount(static_cast<int>(heads.size()));
    list_->setHeaderLabels(heads);
    for (int c = 0; c < static_cast<int>(heads.size()); ++c) {
      // Each heading needs its own entry in kColumnWidths, so a new column must be added to both.
      list_->setColumnWidth(c, kColumnWidths[c]);
      list_->headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  // Creation showed the buttons and labels of both modes; this hides those of list mode.
  SwitchMode(Mode::Tree);
  SetUpHeaderImage();
}

QImage CPage_5::HeaderImageAt(int index) const {
  if (headerStrip_.isNull() || index < 0 || index >= 3) return QImage();
  // The images lie side by side in the strip: index 2 is cut from x = 32 to 47.
  return headerStrip_.copy(index * kHeaderImageSize, 0, kHeaderImageSize, kHeaderImageSize);
}

void CPage_5::SetUpHeaderImage() {
  if (!list_ || m_bHeaderImage) return;
  QImage strip;
  // If the file does not load, the strip stays null and the header gets an empty icon, but the
  // flag below is still set, so loading is not tried again and the check state is still tracked.
  if (LoadBitmapFile(CSingleton<CLogicManage>::Instance()->GetSkinFolderPath() + QLatin1String(kHeaderImages), &strip))
    headerStrip_ = win::KeyOut(strip, kHeaderKey);
  m_bHeaderImage = 1;
  headerImage_ = kImageSome;
  list_->headerItem()->setIcon(0, QIcon(QPixmap::fromImage(HeaderImageAt(headerImage_))));
}

// A check box changed: the header ticks when no row is left unchecked.
void CPage_5::OnListItemChanged() {
  if (!list_ || !m_bHeaderImage) return;
  bool all = true;
  // Stops at the first row that is not fully checked; a partly checked row counts as unchecked
  // too.
  for (int i = 0; i < list_->topLevelItemCount() && all; ++i)
    all = list_->topLevelItem(i)->checkState(0) == Qt::Checked;
  const int image = all ? kImageAll : kImageSome;
  if (image == headerImage_) return;
  headerImage_ = image;
  list_->headerItem()->setIcon(0, QIcon(QPixmap::fromImage(HeaderImageAt(image))));
}

void CPage_5::SwitchMode(Mode mode) {
  mode_ = mode;
  const bool list = mode == Mode::List;
  auto show = [](QWidget* w, bool on) {
    if (w) w->setVisible(on);
  };
  show(Button(0), list);
  show(Button(1), !list);
  show(Button(2), true);
  show(Button(3), true);
  show(Button(4), !list);
  show(Button(5), !list);
  show(list_, list);
  show(tree_, !list);
  show(chosen_, !list);
  show(Label(kListLabelId), list);
  show(Label(kTreeLabelId), !list);
  show(Label(kChosenLabelId), !list);
  // The definition-set label and its box serve both modes.
}

void CPage_5::ResizePageCtrls() {
  const QRect client = rect();
  const int L = client.left();
  const int T = client.top();
  const int B = client.bottom() + 1;
  // The 160 px are 85 above the lists and 75 below. On a page 700 px high the lists are 540 high
  // and end at 625, 20 px above the Define button at 645. A page under 160 px gives height 0, not
  // a negative one.
  const int tall = std::max(0, B - T - 160);
  auto place = [](QWidget* w, int x, int y, int cx, int cy) {
    if (w) w->setGeometry(x, y, cx, cy);
  };
  place(Button(3), L + 20, T + 100, 120, 40);
  place(Button(2), L + 20, T + 130, 120, 40);
  place(Label(kSetLabelId), L + 20, T + 170, 120, 30);
  place(comboB_, L + 20, T + 195, 120, 35);
  place(Label(kListLabelId), L + 150, T + 60, 120, 25);
  place(Label(kTreeLabelId), L + 150, T + 60, 120, 25);
  // The list spans 150 to 670 from the left edge. In tree mode the same area holds the tree (150
  // to 450), the move buttons (455 to 495) and the chosen list (500 to 800), so only one set may
  // be visible at a time.
  place(list_, L + 150, T + 85, 520, tall);
  place(tree_, L + 150, T + 85, 300, tall);
  place(Button(4), L + 455, T + 135, 40, 40);
  place(Button(5), L + 455, T + 175, 40, 40);
  place(Label(kChosenLabelId), L + 500, T + 60, 120, 25);
  place(chosen_, L + 500, T + 85, 300, tall);
  place(Button(0), L + 150, B - 55, 120, 40);
  place(Button(1), L + 150, B - 55, 120, 40);
}

void CPage_5::DestroyPageCtrls() {
  // The vectors are cleared along with the deletes, so Button() and Label() return null afterwards
  // and not a dead pointer.
  for (CZelkButton* b : buttons_) delete b;
  buttons_.clear();
  for (CZelkStatic* l : labels_) delete l;
  labels_.clear();
  CZelkFormView::DestroyPageCtrls();
}

void CPage_5::FillChosenFromDefinitions() {
  if (!m_pDefineList || !chosen_) return;
  chosen_->clear();
  // Entries without a parameter are skipped, so a row in the chosen list need not match its index
  // in the definition list: if the second of three entries has none, the third lands in row 1.
  for (const tagFuncDefineEntry& e : *m_pDefineList)
    if (e.code) chosen_->addItem(e.code->GetFunCodeName());
}

LRESULT CPage_5::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The view buttons switch the mode first and then also fall in the id range tested below, so
  // their clicks end here with 0 as well.
  if (msg == WM_ZELK_NOTIFY) {
    if (wParam == static_cast<WPARAM>(kListViewButton)) SwitchMode(Mode::List);
    else if (wParam == static_cast<WPARAM>(kTreeViewButton)) SwitchMode(Mode::Tree);
    // The page's buttons carry the ids of the sub-page buttons: the page
    // answers them itself, so a click never switches a sub-page.
    if (wParam >= static_cast<WPARAM>(kFirstButtonId) && wParam < static_cast<WPARAM>(kFirstButtonId + kButtons))
      return 0;
  }
  if (msg == WM_ZELK_COMBO_SELCHANGE && wParam == static_cast<WPARAM>(kComboBId)) {
    FillChosenFromDefinitions();
    return 0;
  }
  return CZelkFormView::OnMessage(msg, wParam, lParam);
}
