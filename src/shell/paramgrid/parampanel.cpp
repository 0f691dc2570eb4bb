/*
 * Creates the controls of the parameter page, fills them from the model and places them.
 * SetParents must run before CreateControls, and the model's modules and choices must be loaded by
 * then, because they decide how many grids, boxes and radio buttons are made. Each module has a
 * grid of its own, while the exclude-group boxes and radios are one set that all modules share.
 * After a change of module, ShowModule shows the controls that fit and SetChoiceTexts relabels the
 * shared ones.
 */
#include "parampanel.h"

#include <QComboBox>

#include "childdialogs.h"
#include "smallcontrols.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

// A picture in the icon folder and the text id of the tooltip. The position in kTools also gives
// the control id and the place in the strip: entries 0 to 7 sit in pairs in four boxes, entry 8
// alone in the fifth.
struct ToolButton {
  const char* bitmap;
  int tip;
};
constexpr ToolButton kTools[CParamPanel::kToolButtons] = {
    {"toolbar_funCode_6.bmp", 266}, {"toolbar_funCode_7.bmp", 267}, {"toolbar_funCode_8.bmp", 265},
    {"toolbar_funCode_9.bmp", 264}, {"toolbar_funCode_1.bmp", 272}, {"toolbar_funCode_2.bmp", 271},
    {"toolbar_funCode_3.bmp", 270}, {"toolbar_funCode_4.bmp", 269}, {"toolbar_funCode_5.bmp", 908},
};
// Entry 0 is a placeholder: the first box frames the two combos and gets no title, so SetToolTexts
// starts at 1.
constexpr int kStripBoxTexts[6] = {0, 952, 953, 954, 955, 956};
// The order fixes the filter combo's indices, which GetFilterSel returns.
constexpr int kFilterTexts[CParamPanel::kFilters] = {909, 910, 911, 912, 913};
constexpr int kModuleLabelText = 962;
constexpr int kFilterLabelText = 268;
constexpr int kWriteChoiceText = 949;
constexpr int kReadChoiceText = 948;
constexpr int kWriteAllText = 916;
constexpr int kReadAllText = 918;
constexpr int kDifferentText = 978;
constexpr int kPendingText = 979;
constexpr COLORREF kLabelColour = 0xFFFFFF;
// A COLORREF holds blue, green and red from the high to the low byte, so this is red E6, green 7F,
// blue 00: an orange.
constexpr COLORREF kSeparatorColour = 0x00007FE6;
constexpr COLORREF kTreeText = 0x694530;
constexpr int kButtonSize = 30;
constexpr int kRadioWidth = 130;
// With a width of 130 the step leaves 10 px between two radios.
constexpr int kRadioStep = 140;

}  // namespace

// The model is borrowed and used by nearly all methods, so it must outlive the panel.
CParamPanel::CParamPanel(CParamListModel* model) : model_(model) {
  font_ = win::MakeFont(GetFontHeight(12), 100, GetDefaultFontFace());
}

CParamPanel::~CParamPanel() = default;  // the controls are children of the page and its panes

// The parents are read when the controls are constructed; a later call does not move existing
// controls.
void CParamPanel::SetParents(QWidget* page, QWidget* treeParent, QWidget* gridParent) {
  page_ = page;
  treeParent_ = treeParent;
  gridParent_ = gridParent;
}

// Meant to run once, since grids, boxes and radios are appended to their lists. Most controls
// start hidden or with no size and appear only through the layout methods.
void CParamPanel::CreateControls() {
  const QString icons = model_->IconFolder();
  if (switch_) switch_->LoadPictures(icons + "des_funCode_2.bmp", icons + "des_funCode_1.bmp");
  for (int i = 0; i < kToolButtons; ++i) {
    auto* b = new CZelkButton(page_, kFirstToolId + i);
    const QString bitmap = icons + kTools[i].bitmap;
    // All three states get the same bitmap.
    b->LoadStateBitmap(bitmap, 0);
    b->LoadStateBitmap(bitmap, 2);
    b->LoadStateBitmap(bitmap, 1);
    b->SetShape(1);
    b->m_clrGradientFrom = b->m_clrGradientTo = 0xFFFFFF;
    b->m_bUseBitmaps = TRUE;
    b->m_nTextMode = 3;
    b->SetTextFont(14, GetDefaultFontFace());
    b->hide();
    buttons_[static_cast<size_t>(i)] = b;
  }
  // Grid i belongs to module position i, which is how Grid looks it up.
  const int grids = std::min(model_->ModuleCount(), CParamListModel::kMaxModules);
  for (int i = 0; i < grids; ++i) {
    auto* g = new CFunTCtl(gridParent_, kFirstGridId + i);
    g->InitColumns();
    g->SetListModel(model_);
    g->hide();
    grids_.push_back(g);
  }
  for (int i = 0; i < 2; ++i) {
    auto* c = new CZelkComboBox(page_, i == 0 ? kModuleComboId : kFilterComboId);
    c->setGeometry(2, 2, 0, 0);
    combos_[static_cast<size_t>(i)] = c;
  }
  tree_ = new CTreeCtrl(treeParent_, kTreeId, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  tree_->SetBkColor(0xFFFFFF);
  tree_->SetTextColor(kTreeText);
  tree_->setFont(font_);
  for (int i = 0; i < 10; ++i) {
    auto* box = new QGroupBox(page_);
    SetDlgCtrlID(box, kFirstStripBoxId + i);
    box->setFont(font_);
    box->setGeometry(0, 0, 0, 0);
    // The boxes are siblings of the buttons and combos they frame, not their parents. Lowering
    // them keeps them from covering those controls.
    box->lower();
    stripBoxes_[static_cast<size_t>(i)] = box;
  }
  const int choices = model_->MaxChoiceCount();
  for (int j = 0; j < choices; ++j) {
    auto* box = new QGroupBox(page_);
    SetDlgCtrlID(box, kFirstChoiceBoxId + j);
    box->setFont(font_);
    box->lower();
    box->hide();
    choiceBoxes_.push_back(box);
    for (int k = 0; k < CParamListModel::kRadiosPerChoice; ++k) {
      auto* r = new QRadioButton(page_);
      // Ids and list positions run on across the choices: radio 3 of choice 1 has offset 10 * 1 +
      // 3 = 13 and is also Radio(13).
      SetDlgCtrlID(r, kFirstRadioId + CParamListModel::kRadiosPerChoice * j + k);
      r->setFont(font_);
      // Qt's automatic exclusion covers all radios of one parent, here the page. Left on, a pick
      // in the read choice would clear the write choice. Unticking within a choice is therefore
      // left to the code that handles the click.
      r->setAutoExclusive(false);
      r->hide();
      win::RouteClicksAsCommands(r);
      radios_.push_back(r);
    }
    // Choice j of every module borrows the same box and radios, so only one module's options can
    // be shown at a time.
    for (int m = 0; m < model_->ModuleCount(); ++m) {
      auto* list = model_->ExplanFunctions(m);
      if (!list || j >= static_cast<int>(list->size())) continue;
      tagCExplanFunction* choice = (*list)[static_cast<size_t>(j)];
      choice->box = box;
      // The last ten entries are the radios just made for this choice. The pointers are copied, so
      // later growth of radios_ does no harm.
      choice->radios.assign(radios_.end() - CParamListModel::kRadiosPerChoice, radios_.end());
    }
  }
  for (int i = 0; i < 2; ++i) {
    auto* l = new CZelkStatic(page_, 0x3000 + i);
    l->SetTextFont(19, GetDefaultFontFace());
    labels_[static_cast<size_t>(i)] = l;
  }
  for (int i = 0; i < 10; ++i) {
    auto* s = new CZelkStatic(page_, 0x3032 + i);
    // Without this Qt would not paint the Window colour set below.
    s->setAutoFillBackground(true);
    QPalette pal = s->palette();
    pal.setColor(QPalette::Window, win::ToQColor(kSeparatorColour));
    s->setPalette(pal);
    s->hide();
    separators_[static_cast<size_t>(i)] = s;
  }
  if (!legend_) {
    legend_ = new CMarkColorDlg(
        {{CFunTCtl::kNotDefaultRow, LanText(kDifferentText)}, {CFunTCtl::kChangedRow, LanText(kPendingText)}}, page_);
  }
}

// Needs CreateControls first, as the strip boxes are used without a null check.
void CParamPanel::SetToolTexts() {
  if (switch_) switch_->SetTarget(pageHandle_);
  for (int i = 1; i < 6; ++i) stripBoxes_[static_cast<size_t>(i)]->setTitle(LanText(kStripBoxTexts[i]));
  for (int i = 0; i < kToolButtons; ++i) {
    if (buttons_[static_cast<size_t>(i)]) buttons_[static_cast<size_t>(i)]->setToolTip(LanText(kTools[i].tip));
  }
}

void CParamPanel::SetLabelTexts() {
  if (labels_[0]) labels_[0]->SetWindowText(LanText(kModuleLabelText));
  if (labels_[1]) labels_[1]->SetWindowText(LanText(kFilterLabelText));
  for (CZelkStatic* s : separators_) {
    if (s) s->SetWindowText(QString(8, QLatin1Char(' ')));
  }
}

// Modules without listed codes are left out, so a combo row is not a module position. If the
// second of three modules is empty, the third is row 1 but position 2; modules are therefore
// selected by name. A single unit is offered even without codes.
QStringList CParamPanel::ModuleComboNames() const {
  QStringList names;
  if (model_->ModuleCount() < 1) return names;
  if (!model_->IsCascade()) return {model_->DeviceName()};
  for (int i = 0; i < model_->ModuleCount(); ++i) {
    if (model_->ModuleHasCodes(i)) names << model_->ModuleName(i);
  }
  return names;
}

void CParamPanel::FillCombos() {
  if (!combos_[0]) return;
  // Blocked signals keep clearing and refilling from looking like a choice made by the user.
  combos_[0]->blockSignals(true);
  combos_[1]->blockSignals(true);
  combos_[0]->clear();
  combos_[1]->clear();
  combos_[0]->addItems(ModuleComboNames());
  combos_[0]->setCurrentIndex(combos_[0]->count() > 0 ? 0 : -1);
  for (int t : kFilterTexts) combos_[1]->addItem(LanText(t));
  combos_[1]->view()->setMinimumWidth(200);
  combos_[1]->setCurrentIndex(0);
  combos_[0]->blockSignals(false);
  combos_[1]->blockSignals(false);
}

// Keeps the selected row by number, not by text, so a renamed module stays selected. If row 3 was
// selected and only three rows remain, nothing is selected.
void CParamPanel::RefillModuleCombo() {
  if (!model_->IsCascade() || model_->ModuleCount() < 1 || !combos_[0]) return;
  const int keep = combos_[0]->currentIndex();
  combos_[0]->blockSignals(true);
  combos_[0]->clear();
  combos_[0]->addItems(ModuleComboNames());
  combos_[0]->setCurrentIndex(keep < combos_[0]->count() ? keep : -1);
  combos_[0]->blockSignals(false);
}

// Returns 0 as long as the controls do not exist. It also lays out the bottom strip, so the
// rectangle's lower edge matters as well as its top.
int CParamPanel::LayoutToolStrip(const QRect& r) {
  if (!stripBoxes_[0]) return 0;
  const int L = r.left(), T = r.top();
  // QRect includes its second corner, hence the -1: the box spans L + 10 up to L + 320 and is 310
  // px wide.
  stripBoxes_[0]->setGeometry(QRect(QPoint(L + 10, T + 10), QPoint(L + 320 - 1, T + 70 - 1)));
  // The labels reach up to the frame's top: a line of the Chinese face is 25 px high.
  labels_[0]->setGeometry(QRect(QPoint(L + 20, T + 15), QPoint(L + 160 - 1, T + 40 - 1)));
  labels_[1]->setGeometry(QRect(QPoint(L + 170, T + 15), QPoint(L + 310 - 1, T + 40 - 1)));
  combos_[1]->setGeometry(L + 170, T + 40, 140, kButtonSize);
  combos_[0]->setGeometry(L + 20, T + 40, 140, kButtonSize);
  const int x0 = L + 320 + 20;
  // Integer division makes 45 / 2 = 22, so the buttons start at T + 32 and end at T + 62, inside
  // the box that ends at T + 70.
  const int buttonTop = T + 10 + 15 * 3 / 2;
  // Each group takes 120 px: a 90 px box, a 14 px gap, a 2 px separator and another 14 px gap. The
  // buttons at offsets 10 and 50 leave 10 px on either side and between them.
  for (int g = 0; g < 4; ++g) {
    const int left = x0 + 120 * g;
    stripBoxes_[static_cast<size_t>(g + 1)]->setGeometry(
        QRect(QPoint(left, T + 10), QPoint(left + 90 - 1, T + 70 - 1)));
    buttons_[static_cast<size_t>(2 * g)]->setGeometry(left + 10, buttonTop, kButtonSize, kButtonSize);
    buttons_[static_cast<size_t>(2 * g + 1)]->setGeometry(left + 50, buttonTop, kButtonSize, kButtonSize);
    CZelkStatic* sep = separators_[static_cast<size_t>(g)];
    sep->setGeometry(QRect(QPoint(left + 90 + 14, T + 10), QPoint(left + 90 + 16 - 1, T + 70 - 1)));
    sep->show();
  }
  stripBoxes_[5]->setGeometry(QRect(QPoint(x0 + 480, T + 10), QPoint(x0 + 610 - 1, T + 70 - 1)));
  // Offset 50 centres the 30 px button in the 130 px box.
  buttons_[8]->setGeometry(x0 + 480 + 50, buttonTop, kButtonSize, kButtonSize);
  for (CZelkButton* b : buttons_) b->show();
  LayoutBottomStrip(QRect(0, r.top(), r.right() + 1, r.height()));
  return 1;
}

// Places the current module's choices from left to right, measured up from the bottom edge. With
// three options the radios start at 20, 160 and 300, the box ends at 440 and the next one begins
// at 460. Without choices it returns early and leaves the legend alone.
void CParamPanel::LayoutBottomStrip(const QRect& r) {
  auto* choices = model_->GetCurExplanFunctions();
  if (!choices || choices->empty()) return;
  const int b = r.bottom() + 1;
  int boxLeft = 10;
  int radioLeft = 20;
  int lastRight = boxLeft;
  for (tagCExplanFunction* choice : *choices) {
    const int n = static_cast<int>(choice->options.size());
    if (!choice->box) continue;
    // An empty choice takes no width, so the next one moves into its place.
    if (n == 0) {
      choice->box->hide();
      continue;
    }
    int x = radioLeft;
    for (int k = 0; k < n && k < static_cast<int>(choice->radios.size()); ++k) {
      choice->radios[static_cast<size_t>(k)]->setGeometry(x, b - 39, kRadioWidth, 29);
      choice->radios[static_cast<size_t>(k)]->show();
      x += kRadioStep;
    }
    int right = x - kRadioStep + kRadioWidth + 10;
    // A single option would end its box at 160; the extra width moves that to 260.
    if (n == 1) right += 100;
    choice->box->setGeometry(QRect(QPoint(boxLeft, b - 55), QPoint(right - 1, b - 5 - 1)));
    choice->box->show();
    lastRight = right;
    boxLeft = right + 20;
    radioLeft = boxLeft + 10;
  }
  // Placed 20 px after the last visible box, or at x = 30 if no choice has options.
  if (legend_) {
    legend_->setGeometry(QRect(QPoint(lastRight + 20, b - 51), QPoint(lastRight + 220 - 1, b - 1 - 1)));
    legend_->show();
  }
}

// The model's current module must be set before this call. Everything shared is hidden first
// because the bottom layout only shows radios: going from five options to two would otherwise
// leave three stale ones visible.
void CParamPanel::ShowModule() {
  for (CFunTCtl* g : grids_) g->hide();
  for (QGroupBox* box : choiceBoxes_) box->hide();
  for (QRadioButton* r : radios_) r->hide();
  if (tree_) tree_->show();
  if (CFunTCtl* g = CurrentGrid()) g->show();
  if (page_) LayoutBottomStrip(page_->rect());
}

// Must follow a change of module, as the shared radios still carry the previous module's texts.
// Each call also puts the choices back to option 0.
void CParamPanel::SetChoiceTexts() {
  auto* choices = model_->GetCurExplanFunctions();
  if (!choices) return;
  for (tagCExplanFunction* choice : *choices) {
    const bool write = choice->kind == CParamListModel::kWriteExclusion;
    if (choice->box) choice->box->setTitle(LanText(write ? kWriteChoiceText : kReadChoiceText));
    for (int k = 0; k < static_cast<int>(choice->radios.size()); ++k) {
      QAbstractButton* r = choice->radios[static_cast<size_t>(k)];
      // Radio 0 gets a fixed text in place of options[0]. Radios beyond the options keep their old
      // text, but LayoutBottomStrip does not show them.
      if (k == 0) r->setText(LanText(write ? kWriteAllText : kReadAllText));
      else if (k < choice->options.size()) r->setText(choice->options[k]);
      r->setChecked(k == 0);
    }
    // What the radios show is what the downloads use: the first option.
    choice->chosen = 0;
  }
}

void CParamPanel::LayoutTree(const QRect& r) {
  if (!tree_) return;
  tree_->setGeometry(r);
  tree_->show();
}

// Only the current grid is sized. ShowModule shows a grid without placing it, so this has to run
// again after a change of module.
void CParamPanel::LayoutGrid(const QRect& r) {
  for (CFunTCtl* g : grids_) g->hide();
  if (CFunTCtl* g = CurrentGrid()) {
    g->setGeometry(r);
    g->show();
  }
}

// Combo 0 lists the modules, combo 1 the filters. An unknown combo gives -1, the same as no
// selection.
int CParamPanel::GetComboSel(int combo) const {
  return combo >= 0 && combo < 2 && combos_[static_cast<size_t>(combo)]
             ? combos_[static_cast<size_t>(combo)]->currentIndex()
             : -1;
}

// Before the combos exist this returns 0, the filter that FillCombos selects at first.
int CParamPanel::GetFilterSel() const { return combos_[1] ? combos_[1]->currentIndex() : 0; }

QString CParamPanel::GetComboText(int combo) const {
  return combo >= 0 && combo < 2 && combos_[static_cast<size_t>(combo)]
             ? combos_[static_cast<size_t>(combo)]->currentText()
             : QString();
}

// Compares the whole entry; -1 means not found, and passing that on to SetComboSel clears the
// selection.
int CParamPanel::FindComboText(int combo, const QString& text) const {
  if (combo < 0 || combo >= 2 || !combos_[static_cast<size_t>(combo)]) return -1;
  return combos_[static_cast<size_t>(combo)]->findText(text, Qt::MatchExactly);
}

// Signals are blocked, so the caller must update the model itself. An index past the end clears
// the selection.
void CParamPanel::SetComboSel(int combo, int index) {
  if (combo < 0 || combo >= 2 || !combos_[static_cast<size_t>(combo)]) return;
  QComboBox* c = combos_[static_cast<size_t>(combo)];
  c->blockSignals(true);
  c->setCurrentIndex(index < c->count() ? index : -1);
  c->blockSignals(false);
}

CFunTCtl* CParamPanel::Grid(int module) const {
  return module >= 0 && module < static_cast<int>(grids_.size()) ? grids_[static_cast<size_t>(module)] : nullptr;
}

// n counts through all choices, ten radios to each, so n / 10 is the choice and n % 10 the option.
QRadioButton* CParamPanel::Radio(int n) const {
  return n >= 0 && n < static_cast<int>(radios_.size()) ? radios_[static_cast<size_t>(n)] : nullptr;
}

QGroupBox* CParamPanel::ChoiceBox(int j) const {
  return j >= 0 && j < static_cast<int>(choiceBoxes_.size()) ? choiceBoxes_[static_cast<size_t>(j)] : nullptr;
}
