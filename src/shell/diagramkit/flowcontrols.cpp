/*
 * Implements the flow page elements that own a child window. The first Draw with a parent creates
 * the window, and later draws refresh it from the element's bindings. User input runs the other
 * way: the window's handlers check it, may write it to the bound code, and post action and repaint
 * messages to the parent window. The handlers use the window without creating it, so a Draw must
 * have come first. The unique-option combos also share one registry across all pages, guarded by a
 * mutex.
 */
#include "flowcontrols.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <mutex>
#include <utility>

#include "log/log.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/drawtext.h"
#include "winui/gdi.h"
#include "winui/msgbox.h"

namespace {

// Texts of the control elements.
constexpr int kOptionUsedText = 338;
constexpr int kWriteRefusedText = 339;
constexpr int kRangeText = 334;
constexpr int kRangeLimitsText = 340;
constexpr int kRangeTipText = 341;
constexpr int kEditTipWidth = 400;

// The message carries a pointer to the element's own action list, not a copy, so the element has
// to live until the host has handled it. A null list, which CollectActions returns when no event
// matched, posts nothing.
void PostActions(QWidget* wnd, FlowActionList* list) {
  if (list && wnd) PostMessage(HWND(wnd->parentWidget()), WM_ZELK_FLOW_ACTION, reinterpret_cast<WPARAM>(list), 0);
}

void PostRepaint(QWidget* wnd) {
  if (wnd) PostMessage(HWND(wnd->parentWidget()), WM_ZELK_FLOW_REPAINT, 0, 0);
}

// Called just once per window, at its creation, so a later change of the element's edges does not
// move the window.
template <class W>
void Place(W* w, const CFlowElem& e) {
  w->setGeometry(win::RectLTRB(e.L(), e.T(), e.R(), e.B()));
}

void ShowEnable(QWidget* w, const CFlowElem& e) {
  w->setVisible(e.Shown());
  w->setEnabled(e.Enabled());
}

QPen PenOf(const tagFlowPen& p) { return win::MakePen(p.style, p.width, p.color); }

// The skin colours every control takes from its element.
void SkinFromElement(CSkinStyle& skin, const CFlowElem& e, bool back) {
  // The pen and brush are read as they stand, so callers run RecreatePen and RecreateBrush first
  // to pick up the current enabled state and colours.
  skin.m_penBorder = PenOf(e.PenDesc());
  skin.m_clrBorder[0] = e.PenDesc().color;
  // A hollow brush has the no-fill marker as its colour, which must not be painted, so the skin
  // keeps the background it had.
  if (back && e.BrushDesc().lbStyle != BS_HOLLOW) {
    skin.m_brBack = QBrush(win::ToQColor(e.BrushDesc().lbColor));
    skin.m_clrBack[0] = e.BrushDesc().lbColor;
  }
  skin.m_clrText[0] = e.GetTextColor();
}

// The registry of unique option indexes: (page, index) pairs.
std::mutex gRegistryMutex;
// The reference is handed out without a lock, so each caller takes gRegistryMutex first and holds
// it while it uses the vector.
std::vector<std::pair<const CFlowPage*, int>>& Registry() {
  static std::vector<std::pair<const CFlowPage*, int>> registry;
  return registry;
}

}  // namespace

// ---- button -------------------------------------------------------------------------------------

void CFlowButtonWnd::mousePressEvent(QMouseEvent* e) {
  // The click actions are queued on the press, not on the release, before the base class handles
  // the event.
  if (elem_) elem_->OnLButtonDown();
  CZelkButton::mousePressEvent(e);
}

// Shapes from 100 up mean a button drawn from bitmaps. The base constructor leaves the link points
// empty, so the call is made here, after shape_ is set, because the points depend on it.
CFlowButton::CFlowButton(const QRect& rc, int id, unsigned shape)
    : CFlowElem(rc, id, kKindButton), shape_(shape), bitmapMode_(shape >= 100) {
  CalcLinkPoints();
}

// The QPointer is null if no window was created or if Qt has already deleted it with its parent;
// deleting null does nothing.
CFlowButton::~CFlowButton() { delete wnd_.data(); }

void CFlowButton::CalcLinkPoints() {
  // Shape 0 has two link points, left as index 0 and right as index 1, at mid height: top 10 and
  // bottom 50 give y 30. Other shapes get the four points of the base class.
  if (shape_ == 0) {
    const int y = top_ + (bottom_ - top_) / 2;
    linkPoints_.push_back({left_, y});
    linkPoints_.push_back({right_, y});
  } else {
    CFlowElem::CalcLinkPoints();
  }
}

void CFlowButton::Draw(CFlowDC* dc, QWidget* parent) {
  // The element is announced before the frozen test, so a recording notes it even when its window
  // is left alone.
  dc->BeginElement(id_, kind_);
  if (dc->WindowsFrozen()) return;
  if (!wnd_) {
    if (!parent) return;
    wnd_ = new CFlowButtonWnd(parent, id_ + kFlowWindowIdBase, this);
    Place(wnd_.data(), *this);
    // Maps shapes 0 to 3 to the window's own numbers, so shape 2 becomes 7. Shapes 4 to 99 keep
    // the window's default.
    static const int kShapes[] = {4, 6, 7, 8};
    if (shape_ < 4) wnd_->SetShape(kShapes[shape_]);
  }
  if (bitmapMode_) {
    // Here the texts are passed on as bitmap names. Exactly four give each state its own bitmap;
    // with any other count the first serves all four states.
    if (texts_.isEmpty()) return;
    wnd_->SetShape(1);
    wnd_->m_bUseBitmaps = TRUE;
    wnd_->CreateStateBitmaps();
    for (int s = 0; s < 4; ++s) wnd_->LoadStateBitmap(texts_.size() == 4 ? texts_[s] : texts_.front(), s);
    wnd_->m_nTextMode = 3;
  } else {
    wnd_->setText(GetFieldText(0));
  }
  RecreatePen();
  RecreateBrush();
  RecreateFont();
  SkinFromElement(wnd_->m_skin, *this, true);
  if (brush_.lbStyle == BS_HOLLOW) wnd_->m_nBrushMode = 3;
  wnd_->SetLogFont(&font_);
  ShowEnable(wnd_.data(), *this);
  wnd_->update();
}

void CFlowButton::OnLButtonDown() { PostActions(wnd_.data(), CollectActions(1, -1)); }

// ---- edit -----------------------------------------------------------------------------------------

CFlowEdit::CFlowEdit(const QRect& rc, int id) : CFlowElem(rc, id, kKindEdit) { CalcLinkPoints(); }

CFlowEdit::~CFlowEdit() {
  // The filter goes first, so that a focus event sent while the window is being destroyed cannot
  // reach OnKillFocus.
  if (wnd_) wnd_->lineEdit()->removeEventFilter(this);
  delete wnd_.data();
}

void CFlowEdit::Draw(CFlowDC* dc, QWidget* parent) {
  dc->BeginElement(id_, kind_);
  if (dc->WindowsFrozen()) return;
  if (!wnd_) {
    if (!parent) return;
    wnd_ = new CZelkEdit(parent, id_ + kFlowWindowIdBase);
    Place(wnd_.data(), *this);
    wnd_->lineEdit()->installEventFilter(this);
    wnd_->EnsureToolTip();
  }
  QString name, range;
  if (GetBindNameArea(name, range) == 0)
    wnd_->SetToolTipText(QString("[%1]").arg(name) + LanText(kRangeTipText) + QString(":[%1]").arg(range));
  RecreatePen();
  RecreateBrush();
  RecreateFont();
  SkinFromElement(wnd_->m_skin, *this, true);
  wnd_->m_skin.SetFont(font_.lfHeight, 100, font_.lfFaceName);
  ShowEnable(wnd_.data(), *this);
  // A redraw during typing must not overwrite the user's text, so the bound value is shown only
  // outside an edit. With nothing bound the text stays empty and clears the field.
  if (!editing_) {
    int iv = 0;
    float fv = 0;
    QString text;
    GetBindValue(-1, iv, fv, text);
    wnd_->SetWindowText(text);
  }
  wnd_->ApplySkin();
  wnd_->update();
}

// The filter sees events before the line edit does. Returning true swallows a key; keys whose text
// is not exactly one character, such as the arrows, pass through unchecked.
bool CFlowEdit::eventFilter(QObject* watched, QEvent* e) {
  if (!wnd_ || watched != wnd_->lineEdit()) return false;
  switch (e->type()) {
    case QEvent::FocusIn: OnSetFocus(); break;
    case QEvent::FocusOut: OnKillFocus(); break;
    case QEvent::KeyPress: {
      const QString text = static_cast<QKeyEvent*>(e)->text();
      if (text.size() == 1 && !OnChar(text.at(0).unicode())) return true;
      break;
    }
    default: break;
  }
  return false;
}

// A refused character discards everything typed since the focus came, not just itself: with 12 at
// focus, typing 3 and then a puts 12 back. Control characters other than backspace, such as
// carriage return, are refused too.
bool CFlowEdit::OnChar(uint code) {
  if (code >= 256) {
    wnd_->SetWindowText(atFocus_);
    return false;
  }
  if ((code >= '0' && code <= '9') || code == '\b' || code == '-' || code == '.') return true;
  wnd_->SetWindowText(committed_);
  return false;
}

void CFlowEdit::OnSetFocus() {
  committed_ = wnd_->GetWindowText();
  atFocus_ = committed_;
  editing_ = true;
}

void CFlowEdit::OnKillFocus() {
  current_ = wnd_->GetWindowText();
  if (current_.isEmpty()) {
    wnd_->SetWindowText(committed_);
  } else if (current_ != committed_) {
    const float value = StrToFloat(current_);
    float lo = 0, hi = 0;
    QString name;
    int decimals = 0;
    bool accept = true;
    // Both limits are allowed values, and a code that yields no range skips the test. With limits
    // 0 and 50 and one decimal, 50.0 passes, while 50.1 is put back and the message shows
    // 0.0~50.0!.
    if (GetBindRange(lo, hi, name, decimals) == 0 && (value < lo || value > hi)) {
      accept = false;
      wnd_->SetWindowText(committed_);
      const int places = decimals >= 0 && decimals <= 4 ? decimals : 6;
      const QString limits = QString("%1~%2!").arg(lo, 0, 'f', places).arg(hi, 0, 'f', places);
      CMessageBoxService::Instance()->Show(wnd_->window(),
                                           LanText(kRangeText) + ":" + name + LanText(kRangeLimitsText) + limits,
                                           QString(), MB_OK, kRangeText);
    }
    if (accept) {
      // Zero means that the write was refused or that no code is bound. committed_ then keeps the
      // old text, and the next Draw, with editing_ cleared, shows the bound value again.
      if (SetBindValueText(current_)) {
        committed_ = current_;
        PostActions(wnd_.data(), CollectActions(5, -1));
        PostRepaint(wnd_.data());
      } else {
        MessageBoxLan(wnd_->window(), kWriteRefusedText, MB_OK);
      }
    }
  }
  editing_ = false;
}

// ---- combo boxes ----------------------------------------------------------------------------------

void CFlowComboWnd::showPopup() {
  // The list has to be filled before the base class opens it, or the popup would show just the
  // single current item.
  if (elem_) elem_->OnDropDown();
  CZelkComboBox::showPopup();
}

CFlowComboBox::CFlowComboBox(const QRect& rc, int id) : CFlowElem(rc, id, kKindCombo) { CalcLinkPoints(); }

CFlowComboBox::~CFlowComboBox() { delete wnd_.data(); }

// The plain combo accepts every change and registers nothing; CFlowComboBoxCheckValue overrides
// both hooks to keep indexes unique.
bool CFlowComboBox::CheckValue(int, int) { return true; }

void CFlowComboBox::RegisterValue(int) {}

void CFlowComboBox::BuildOptionTexts() {
  // Each field replaces the result of the one before, so the last in map order supplies the
  // options. Splitting an empty text yields one empty entry, which is cleared below so that it
  // counts as no options.
  for (const auto& [id, field] : fields_) options_ = GetFieldText(static_cast<int>(id)).split('$');
  if (options_.size() == 1 && options_.front().isEmpty()) options_.clear();
}

// Until the list is first opened the window holds one item at position 0, whatever its option
// index, so item numbers and option indexes differ until OnDropDown runs.
bool CFlowComboBox::ShowSingleItem(int index) {
  if (options_.isEmpty()) {
    CLog::Instance()->Error("图元%d无文本域初始下拉选择项", id_);
    return false;
  }
  wnd_->clear();
  if (index < 0 || index >= options_.size()) {
    // The bound value has no option text: the field stays empty and nothing is written for it.
    LogPage();
    CLog::Instance()->Error("图元%d 选择项%d不在%d个文本之内\n", id_, index, static_cast<int>(options_.size()));
    return false;
  }
  wnd_->addItem(options_[index]);
  wnd_->setCurrentIndex(0);
  return true;
}

void CFlowComboBox::Style() {
  RecreatePen();
  RecreateBrush();
  RecreateFont();
  SkinFromElement(wnd_->m_skin, *this, false);
  wnd_->SetBackBrush(&brush_);
  wnd_->SetLogFont(&font_);
}

void CFlowComboBox::Draw(CFlowDC* dc, QWidget* parent) {
  dc->BeginElement(id_, kind_);
  if (dc->WindowsFrozen()) return;
  if (!wnd_) {
    if (!parent) return;
    wnd_ = new CFlowComboWnd(parent, id_ + kFlowWindowIdBase, this);
    Place(wnd_.data(), *this);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the updates made by
    // Draw do not come back as selections. The window as context ends the connection with it.
    QObject::connect(wnd_.data(), qOverload<int>(&QComboBox::activated), wnd_.data(),
                     [this](int item) { OnSelChange(item); });
    BuildOptionTexts();
    lastShown_ = shown_;
    if (shown_ || eventFlag_) {
      const int index = GetBindOptionIndex();
      if (ShowSingleItem(index)) {
        RegisterValue(index);
        sel_ = index;
        PostSelection();
      }
      Style();
      eventFlag_ = false;
    }
  } else if (shown_ || eventFlag_) {
    const int index = GetBindOptionIndex();
    if (index != sel_ || shown_ != lastShown_ || eventFlag_) {
      bool ok = true;
      // An unopened combo swaps its single item; an opened one holds all the options and can
      // select by index. If the index has no item, sel_ keeps its former value.
      if (!filled_) {
        ok = ShowSingleItem(index);
      } else if (index >= 0 && index < wnd_->count()) {
        wnd_->setCurrentIndex(index);
      } else {
        ok = false;
        wnd_->setCurrentIndex(-1);
      }
      if (ok) {
        // Called for its effect on the registry, which moves from the old index to the new one.
        // The result is not used: the bound value is shown whatever the answer.
        CheckValue(sel_, index);
        sel_ = index;
        PostSelection();
      }
      eventFlag_ = false;
    }
  }
  lastShown_ = shown_;
  wnd_->m_skin.m_clrText[0] = GetTextColor();
  ShowEnable(wnd_.data(), *this);
}

// Also runs from Draw, so a change of the bound value triggers the actions just as a user's choice
// does. Callers set sel_ first, so the repaint requested here finds the index unchanged and posts
// nothing again while the bound index agrees.
void CFlowComboBox::PostSelection() {
  const tagFlowTextRec* f = Field(0);
  if (f && f->kind == 5) {
    const CFunVar* var = pageVars_ ? pageVars_->GetFunVar(static_cast<unsigned>(StrToInt(f->spec))) : nullptr;
    if (var && var->GetFunCodePtr()) {
      SetBindValue(GetBindOptionValue(sel_));
      PostRepaint(wnd_.data());
    }
  }
  PostActions(wnd_.data(), CollectActions(0, sel_));
}

void CFlowComboBox::OnDropDown() {
  // The filling is done once. From then on item numbers equal option indexes, which OnSelChange
  // relies on; clearing lost the selection, so it is set again.
  if (filled_ || !wnd_) return;
  wnd_->clear();
  wnd_->addItems(options_);
  filled_ = true;
  wnd_->setCurrentIndex(sel_ >= 0 && sel_ < options_.size() ? sel_ : -1);
}

void CFlowComboBox::OnSelChange(int item) {
  if (CheckValue(sel_, item)) {
    if (item != sel_) {
      sel_ = item;
      PostSelection();
    }
    return;
  }
  // The window already shows the refused item, so it is set back to the last accepted one before
  // the message.
  wnd_->setCurrentIndex(sel_);
  MessageBoxLan(wnd_->window(), kOptionUsedText, MB_OK);
}

// Test and exchange share one lock, and the test comes first so that a refusal leaves the old
// entry in place. With 2 and 5 registered, moving from 2 to 5 is refused, 2 to 3 replaces the
// entry, and 2 to 0 just removes it. Index 0 is not recorded, so several combos may share it.
bool CFlowComboBoxCheckValue::CheckValue(int oldIndex, int newIndex) {
  if (oldIndex == newIndex) return true;
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  auto& reg = Registry();
  const std::pair<const CFlowPage*, int> added(page_, newIndex);
  if (std::find(reg.begin(), reg.end(), added) != reg.end()) return false;
  const auto old = std::find(reg.begin(), reg.end(), std::make_pair(static_cast<const CFlowPage*>(page_), oldIndex));
  if (old != reg.end()) reg.erase(old);
  if (newIndex != 0) reg.push_back(added);
  return true;
}

// Adds without looking for a duplicate. If two combos load the same index, each has its own entry,
// and when one moves away the other still keeps the index taken.
void CFlowComboBoxCheckValue::RegisterValue(int index) {
  if (index == 0) return;
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  Registry().emplace_back(page_, index);
}

// Combos do not remove their entries when destroyed. Since entries are keyed by page address, a
// new page at the same address would otherwise inherit them.
void CFlowComboBoxCheckValue::ForgetPage(const CFlowPage* page) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  auto& reg = Registry();
  std::erase_if(reg, [page](const auto& entry) { return entry.first == page; });
}

bool CFlowComboBoxCheckValue::Registered(const CFlowPage* page, int index) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  const auto& reg = Registry();
  return std::find(reg.begin(), reg.end(), std::make_pair(page, index)) != reg.end();
}

// ---- static text ----------------------------------------------------------------------------------

CStaticText::CStaticText(const QRect& rc, int id) : CFlowElem(rc, id, kKindStatic) { CalcLinkPoints(); }

CStaticText::~CStaticText() { delete wnd_.data(); }

void CStaticText::Draw(CFlowDC* dc, QWidget* parent) {
  dc->BeginElement(id_, kind_);
  if (dc->WindowsFrozen()) return;
  if (!wnd_) {
    if (!parent) return;
    wnd_ = new CZelkStatic(parent, id_ + kFlowWindowIdBase);
    Place(wnd_.data(), *this);
  }
  const UINT format = static_cast<UINT>(textFormat_);
  // DT_LEFT and DT_TOP are zero and cannot be tested as bits, so they are the fallbacks. DT_RIGHT
  // with DT_VCENTER gives right-aligned, vertically centred text.
  Qt::Alignment align = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  align |= (format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
  wnd_->setAlignment(align);
  RecreatePen();
  RecreateBrush();
  RecreateFont();
  SkinFromElement(wnd_->m_skin, *this, true);
  wnd_->m_skin.m_bTransparent = brush_.lbStyle == BS_HOLLOW ? TRUE : FALSE;
  wnd_->SetTextFont(font_.lfHeight, font_.lfFaceName);
  ShowEnable(wnd_.data(), *this);
  wnd_->SetWindowText(GetFieldText(0));
  wnd_->update();
}
