/*
 * Keeps the choice of variable for each scope channel and shows a row of controls for one curve.
 * CChannelSlots points each channel at an entry of a list owned by the caller. CChnUnitDlg reports
 * a chosen variable through onVariableChosen and applies colour, visibility, scale and shift
 * directly to its curve and graph. A row whose curve is not in the graph stays unbound: its
 * controls exist, but the methods that act on the curve do nothing.
 */
#include "scopebase/chnunitdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "scopebase/colourpicker.h"
#include "scopebase/scopesupport.h"
#include "waveview/curvebase.h"
#include "waveview/waveviewapi.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "zelkcontrols/notify.h"

// ---- the channel model ---------------------------------------------------------------------

void CChannelSlots::Bind(const std::vector<tagChannelPar>* list, const SLOT_RULES& rules) {
  // Only the pointer is kept, and the slots point at entries inside the list. The caller must keep
  // it alive and must not grow or reorder it while bound.
  list_ = list;
  rules_ = rules;
  // The old pointers lead into the previous list, so they are dropped before anyone reads them.
  for (tagChnCurve& s : slots_) s.var = nullptr;
}

int CChannelSlots::VarId(int ch) const {
  if (ch < 0 || ch >= kChannels || !slots_[ch].var) return rules_.inactiveId;
  return slots_[ch].var->id;
}

void CChannelSlots::SetAllTo(int index) {
  for (int ch = 0; ch < kChannels; ++ch) SetVarIndex(ch, index);
}

// The array needs kChannels + 1 places: the count goes first and the channel numbers follow. With
// channels 0 and 3 active it starts 2, 0, 3.
int CChannelSlots::GetActiveChannels(int* out) const {
  int n = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    if (slots_[ch].var && slots_[ch].var->id != rules_.inactiveId) out[++n] = ch;
  }
  out[0] = n;
  return n;
}

// Checks every slot before it changes any, so on a result of 0 no curve has been renamed.
int CChannelSlots::NameCurves(bool withDecimals) {
  for (const tagChnCurve& s : slots_) {
    if (!s.curve || !s.var) return 0;
  }
  for (tagChnCurve& s : slots_) {
    s.curve->SetName(s.var->name);
    if (withDecimals) s.curve->SetDecimals(s.var->decimals);
  }
  return 1;
}

// Compares ids, not pointers, and the first match wins. A result of 0 may also mean an empty
// channel or an unknown id.
int CChannelSlots::VarIndex(int ch) const {
  if (ch < 0 || ch >= kChannels || !slots_[ch].var || !list_) return 0;
  for (std::size_t i = 0; i < list_->size(); ++i) {
    if ((*list_)[i].id == slots_[ch].var->id) return static_cast<int>(i);
  }
  return 0;
}

// On a bad channel or index the slot keeps its former variable.
bool CChannelSlots::SetVarIndex(int ch, int index) {
  if (ch < 0 || ch >= kChannels || !list_ || index < 0 || index >= ListSize()) return false;
  slots_[ch].var = &(*list_)[static_cast<std::size_t>(index)];
  return true;
}

bool CChannelSlots::SelectVarById(int ch, int id) {
  if (!list_) return false;
  for (std::size_t i = 0; i < list_->size(); ++i) {
    if ((*list_)[i].id == id) return SetVarIndex(ch, static_cast<int>(i));
  }
  return false;
}

// The rule either hides whatever stands first in the list or looks for one particular id;
// kFirstEntry chooses the first way.
bool CChannelSlots::HidesCurve(int index) const {
  if (rules_.hiddenId == SLOT_RULES::kFirstEntry) return index == 0;
  return list_ && index >= 0 && index < ListSize() && (*list_)[static_cast<std::size_t>(index)].id == rules_.hiddenId;
}

// ---- the row ---------------------------------------------------------------------------------

namespace {
constexpr int kPictureAuto = 18;
constexpr int kPictureUp = 20;
constexpr int kPictureDown = 22;
constexpr int kLabelHeight = 13;
constexpr const char* kLabelFace = "宋体";
constexpr int kControlHeight = 20;
// The sum of the fixed steps in LayoutControls: 34 + 10 + 10 + 30 + 10 + 30 + 10 + 44 + 56 = 234,
// plus 4 at the right edge. It counts both check box columns at 30, so a change to the layout must
// be repeated here.
constexpr int kFixedWidths = 238;  // everything but the two combos and the colour button
constexpr int kColourWidth = 40;
}  // namespace

CChnUnitDlg::CChnUnitDlg(QWidget* parent, CWaveViewAPI* graph, CCurveBase* curve, const QString& id, bool withHeader,
                         const QStringList& headers)
    : QWidget(parent), graph_(graph), curve_(curve), withHeader_(withHeader) {
  if (graph_ && curve_) {
    curveIndex_ = graph_->GetIndex(curve_);
    // A negative index means that the graph does not hold this curve. Later calls rely on bound_
    // for both pointers and the index.
    bound_ = curveIndex_ >= 0;
  }
  const QFont labelFont = win::MakeFont(kLabelHeight, 100, QString::fromUtf8(kLabelFace));
  const QFontMetrics titles(labelFont);
  if (headers.size() > 4) {
    // These two columns hold small check boxes, so their captions decide the width. They only
    // grow, and LayoutControls takes the extra from the combo boxes.
    showWidth_ = std::max(showWidth_, titles.horizontalAdvance(headers[3]) + 2);
    ownScaleWidth_ = std::max(ownScaleWidth_, titles.horizontalAdvance(headers[4]) + 2);
  }
  for (int i = 0; i < kHeaders; ++i) {
    headers_[i] = new QLabel(this);
    SetDlgCtrlID(headers_[i], IDC_STATIC_FIRST + i);
    headers_[i]->setFont(labelFont);
    if (bound_ && i < headers.size()) headers_[i]->setText(headers[i]);
    headers_[i]->setVisible(withHeader_);
  }
  idText_ = new QLabel(bound_ ? id : QString(), this);
  SetDlgCtrlID(idText_, IDC_STATIC_FIRST + kHeaders);
  idText_->setFont(labelFont);
  variable_ = new QComboBox(this);
  SetDlgCtrlID(variable_, IDC_VARIABLE);
  picker_ = new CColourPicker(this, IDC_COLOUR);
  show_ = new QCheckBox(this);
  SetDlgCtrlID(show_, IDC_SHOW);
  ownScale_ = new QCheckBox(this);
  SetDlgCtrlID(ownScale_, IDC_OWN_SCALE);
  auto_ = new CIconButton(this, IDC_AUTO);
  scale_ = new QComboBox(this);
  SetDlgCtrlID(scale_, IDC_SCALE);
  up_ = new CIconButton(this, IDC_UP);
  down_ = new CIconButton(this, IDC_DOWN);
  if (bound_) {
    show_->setChecked(true);
    ownScale_->setChecked(true);
    auto_->SetIconFiles(GetOscIconPath(kPictureAuto), GetOscIconPath(kPictureAuto + 1));
    up_->SetIconFiles(GetOscIconPath(kPictureUp), GetOscIconPath(kPictureUp + 1));
    down_->SetIconFiles(GetOscIconPath(kPictureDown), GetOscIconPath(kPictureDown + 1));
    QStringList grid;
    graph_->GetGridArray(grid, 0);
    scale_->addItems(grid);
    AdjustComboDropWidth(scale_);
    LoadColour();
    SyncScaleCombo();
    // activated fires only for a choice by the user, so setting the index from code does not call
    // back here. currentIndexChanged fires for both, which suits the layout since it depends on
    // the current text.
    connect(variable_, qOverload<int>(&QComboBox::activated), this, [this](int index) { ChooseItem(index); });
    connect(variable_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { LayoutControls(); });
    connect(scale_, qOverload<int>(&QComboBox::activated), this, [this](int) { ApplyScale(); });
    connect(show_, &QCheckBox::clicked, this, [this] { ApplyChecks(); });
    connect(ownScale_, &QCheckBox::clicked, this, [this] { ApplyChecks(); });
  }
  resize(400, withHeader_ ? kHeaderRowHeight + kRowHeight : kRowHeight);
}

CChnUnitDlg::~CChnUnitDlg() = default;

void CChnUnitDlg::SetItems(const QStringList& items) {
  variable_->clear();
  variable_->addItems(items);
  AdjustComboDropWidth(variable_);
}

// Serves both the user's choice and calls from code. The callback runs even if the same item is
// chosen again.
void CChnUnitDlg::ChooseItem(int index) {
  if (index < 0 || index >= variable_->count()) return;
  variable_->setCurrentIndex(index);
  if (bound_ && onVariableChosen) onVariableChosen(index);
}

int CChnUnitDlg::CurrentItem() const { return variable_->currentIndex(); }

int CChnUnitDlg::FindItemByPrefix(const QString& prefix) const {
  const int n = variable_->count();
  // The search starts at the second item and reaches the first one last: with 3 items the order is
  // 1, 2, 0. An empty box skips the loop and gives -1.
  for (int k = 1; k <= n; ++k) {
    const int i = k % n;
    if (variable_->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

void CChnUnitDlg::SetInUse(bool inUse) {
  if (!bound_) return;
  inUse_ = inUse;
  if (inUse) {
    ApplyChecks();
  } else {
    // Hides the curve without touching the check boxes, so ApplyChecks can restore the user's
    // settings when the row is used again.
    curve_->Show(FALSE);
    curve_->SetShowYScale(FALSE);
    graph_->UpdateWnd();
  }
  // The variable box is left out on purpose of this list: it must stay usable so that an idle row
  // can be given a variable. LockVariable governs it separately.
  for (QWidget* w : std::initializer_list<QWidget*>{picker_, show_, ownScale_, auto_, scale_, up_, down_}) {
    w->setEnabled(inUse);
  }
}

void CChnUnitDlg::LockVariable(bool locked) { variable_->setEnabled(!locked); }

void CChnUnitDlg::ApplyChecks() {
  if (!bound_) return;
  curve_->Show(show_->isChecked() ? TRUE : FALSE);
  curve_->SetShowYScale(ownScale_->isChecked() ? TRUE : FALSE);
  graph_->UpdateWnd();
}

void CChnUnitDlg::SyncScaleCombo() {
  if (!bound_) return;
  int index = 0;
  // If the graph reports no index, or one outside the box, the shown scale stays. Setting the
  // index here does not trigger ApplyScale, so the graph's range is not written back.
  if (graph_->GetYGridIndex(curveIndex_, index) != 0 && index >= 0 && index < scale_->count()) {
    scale_->setCurrentIndex(index);
  }
}

void CChnUnitDlg::AutoRange() {
  if (!bound_) return;
  graph_->AutoRange(curveIndex_);
  SyncScaleCombo();
}

void CChnUnitDlg::ApplyScale() {
  if (!bound_ || scale_->currentIndex() < 0) return;
  graph_->SetYRange(curveIndex_, scale_->currentText().toFloat());
  graph_->UpdateWnd();
}

void CChnUnitDlg::Shift(bool up) {
  if (!bound_ || scale_->currentIndex() < 0) return;
  const float step = scale_->currentText().toFloat();
  const CURVE_RANGE r = curve_->GetViewRange();
  // Moving the curve up means lowering the visible range. With a step of 10, a range of -50 to 50
  // becomes -60 to 40 and the same value is drawn higher.
  const float delta = up ? -step : step;
  curve_->SetViewRange(r.max + delta, r.min + delta);
  curve_->SetRange(r.max + delta, r.min + delta);
  graph_->UpdateWnd();
}

void CChnUnitDlg::ApplyColour() {
  if (!bound_) return;
  curve_->SetColor(picker_->Colour());
  graph_->UpdateWnd();
}

void CChnUnitDlg::LoadColour() {
  if (bound_) picker_->SetColour(curve_->GetColor(true));
}

CIconButton* CChnUnitDlg::Button(int id) const {
  switch (id) {
    case IDC_AUTO: return auto_;
    case IDC_UP: return up_;
    case IDC_DOWN: return down_;
    default: return nullptr;
  }
}

LRESULT CChnUnitDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (!bound_) return 0;
  if (msg == WM_COLOUR_PICKED) {
    ApplyColour();
    return 0;
  }
  if (msg != WM_ZELK_BUTTON_UP) return 0;
  switch (static_cast<int>(wParam)) {
    case IDC_AUTO: AutoRange(); break;
    case IDC_UP: Shift(true); break;
    case IDC_DOWN: Shift(false); break;
    default: break;
  }
  return 0;
}

void CChnUnitDlg::LayoutControls() {
  const int a = std::max(picker_->width(), kColourWidth);
  // What is left for the two combo boxes. The 30 is already part of kFixedWidths, so only the
  // excess is taken off. For a width of 400, a picker of 40 and both columns at 30, b is 400 - 40
  // - 238 = 122.
  const int b = std::max(0, width() - a - kFixedWidths - (showWidth_ - 30) - (ownScaleWidth_ - 30));
  // The variable's box shows its longest choice whole when the row has the
  // room for it and the scale's.
  // (Its current choice at least: a row too narrow for the longest one
  // widens the box again when another choice is made.)
  constexpr int kArrowAndFrame = 28;
  const auto widest = [](const QComboBox* box) {
    const QFontMetrics metrics(box->font());
    int most = 0;
    for (int i = 0; i < box->count(); ++i) most = std::max(most, metrics.horizontalAdvance(box->itemText(i)));
    return most + kArrowAndFrame;
  };
  const int needScale = widest(scale_);
  int needCombo = widest(variable_);
  if (b < needCombo + needScale)
    needCombo = QFontMetrics(variable_->font()).horizontalAdvance(variable_->currentText()) + kArrowAndFrame;
  // The variable box starts with about three fifths: of 122 it gets 24 * 3 = 72 and the scale box
  // 50.
  int combo = (b / 5) * 3;
  // The condition also guarantees that the lower bound does not exceed the upper one, which
  // std::clamp requires.
  if (b >= needCombo + needScale) combo = std::clamp(combo, needCombo, b - needScale);
  const int scale = b - combo;
  const int t = withHeader_ ? kHeaderRowHeight : 0;
  const int y = t + 2;
  // Without a header row the captions get height 0 and the controls move up to the top.
  const int hh = withHeader_ ? kControlHeight : 0;
  headers_[0]->setGeometry(4, 2, 30, hh);
  idText_->setGeometry(4, y, 20, kControlHeight);
  headers_[1]->setGeometry(34, 2, std::max(60, combo), hh);
  variable_->setGeometry(34, y, combo, kControlHeight);
  const int colourX = 34 + combo + 10;
  headers_[2]->setGeometry(colourX, 2, 50, hh);
  picker_->setGeometry(colourX, y, a, kControlHeight);
  const int showX = colourX + a + 10;
  headers_[3]->setGeometry(showX, 2, showWidth_, hh);
  show_->setGeometry(showX, t + 6, 16, 16);
  const int ownScaleX = showX + showWidth_ + 10;
  headers_[4]->setGeometry(ownScaleX, 2, ownScaleWidth_, hh);
  ownScale_->setGeometry(ownScaleX, t + 6, 16, 16);
  const int autoX = ownScaleX + ownScaleWidth_ + 10;
  headers_[5]->setGeometry(autoX, 2, 50, hh);
  auto_->setGeometry(autoX, y, 40, kControlHeight);
  const int scaleX = autoX + 44;
  scale_->setGeometry(scaleX, y, scale, kControlHeight);
  up_->setGeometry(scaleX + scale + 4, y, 24, kControlHeight);
  down_->setGeometry(scaleX + scale + 32, y, 24, kControlHeight);
}

// Reverses the sum in LayoutControls: the row width at which the current variable and the widest
// scale both fit. kArrowAndFrame has to match the value there. Both texts are measured in the
// variable box's font.
int CChnUnitDlg::WholeTextsWidth() const {
  constexpr int kArrowAndFrame = 28;
  const int a = std::max(picker_->width(), kColourWidth);
  const QFontMetrics metrics(variable_->font());
  int scale = 0;
  for (int i = 0; i < scale_->count(); ++i) scale = std::max(scale, metrics.horizontalAdvance(scale_->itemText(i)));
  const int b = metrics.horizontalAdvance(variable_->currentText()) + scale + 2 * kArrowAndFrame;
  return b + a + kFixedWidths + (showWidth_ - 30) + (ownScaleWidth_ - 30);
}

void CChnUnitDlg::resizeEvent(QResizeEvent*) { LayoutControls(); }

void CChnUnitDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

void CChnUnitDlg::keyPressEvent(QKeyEvent* e) {
  // Returning without the base call leaves the event accepted, so Enter and Escape do not travel
  // on to a parent dialog and close it.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
  QWidget::keyPressEvent(e);
}
