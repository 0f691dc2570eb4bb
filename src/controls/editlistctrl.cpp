/*
 * In-place editing for one column of a report list. BeginEdit asks the CellInfo callback what a
 * cell accepts, remembers the row, column and old text, and lays a number edit or an option
 * drop-down over the cell. Both editors are created on first use and reused. They report back by
 * posted messages, which OnMessage routes to CommitEdit or CommitCombo. Those hide the editor
 * first, then check the input, write the cell, tick the row and call OnValue or OnOption.
 */
#include "zelkcontrols/editlistctrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <limits>

#include "winui/ctrlid.h"
#include "winui/msgbox.h"

// ---- CSpecEdit ------------------------------------------------------------------------

CSpecEdit::CSpecEdit(QWidget* parent, int id) : QLineEdit(parent) {
  if (id) SetDlgCtrlID(this, id);
}

// Posting, not calling, lets the key or focus handler return before the list hides this edit and
// perhaps opens a message box. Without an owner the message goes to the parent widget.
void CSpecEdit::Done() {
  QWidget* to = owner_ ? owner_.data() : parentWidget();
  if (to) PostMessage(HWND(to), WM_EDITLIST_EDIT_DONE, 0, 0);
}

void CSpecEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  Done();
}

void CSpecEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    Done();
    e->accept();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

// ---- CMyComboBox ------------------------------------------------------------------------

CMyComboBox::CMyComboBox(QWidget* parent, int id) : QComboBox(parent) {
  if (id) SetDlgCtrlID(this, id);
  // The activated signal comes from a user's choice, not from setCurrentIndex, so filling the box
  // in BeginEdit commits nothing. The 1 in wParam marks a real pick; focus loss sends 0.
  QObject::connect(this, &QComboBox::activated, this, [this](int) {
    QWidget* to = owner_ ? owner_.data() : parentWidget();
    if (to) PostMessage(HWND(to), WM_EDITLIST_COMBO_DONE, 1, 0);
  });
}

void CMyComboBox::focusOutEvent(QFocusEvent* e) {
  QComboBox::focusOutEvent(e);
  if (e->reason() == Qt::PopupFocusReason) return;  // its own list opened
  QWidget* to = owner_ ? owner_.data() : parentWidget();
  if (to) PostMessage(HWND(to), WM_EDITLIST_COMBO_DONE, 0, 0);
}

// ---- CEditListCtrl ------------------------------------------------------------------------

CEditListCtrl::CEditListCtrl(QWidget* parent, int id) : CZelkListCtrl(parent, id) {
  // Moves without a pressed button must arrive too, because mouseMoveEvent uses them to notice
  // that the pointer left the edited cell.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
}

// Reads like atoi: skips spaces, takes one sign, then digits up to the first other character. "
// 42xyz" gives 42, while "x" and an empty text give 0.
long long CEditListCtrl::LeadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  // Clamping at each digit keeps the multiplication far from overflow: "99999999999999" stays at
  // 2147483648, which still fails a range check.
  constexpr long long kCap = std::numeric_limits<int>::max() + 1LL;  // beyond every raw range
  // isDigit also accepts digits of other scripts, so the code point test limits the loop to ASCII.
  for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
    v = std::min(kCap, v * 10 + text[i].digitValue());
  return negative ? -v : v;
}

// Stricter than LeadingNumber: an optional sign and then nothing but digits, so "+", "1 2" and
// "12.5" fail. On failure value is left untouched. Very long numbers pass, but arrive clamped.
bool CEditListCtrl::ParseWholeNumber(const QString& text, long long& value) {
  qsizetype i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i == text.size()) return false;
  for (qsizetype j = i; j < text.size(); ++j) {
    if (!text[j].isDigit() || text[j].unicode() >= 128) return false;
  }
  value = LeadingNumber(text);
  return true;
}

QRect CEditListCtrl::CellRect(int row, int column) const { return visualRect(model()->index(row, column)); }

bool CEditListCtrl::BeginEdit(int row, int column) {
  // Without a CellInfo callback nothing can be edited.
  if (row < 0 || row >= GetItemCount() || column != m_nEditColumn || !CellInfo) return false;
  info_ = CellInfo(row);
  if (info_.kind == tagEditCell::kNone) return false;
  row_ = row;
  column_ = column;
  // The old text is restored after an input error and is compared at commit to detect an unchanged
  // value.
  saved_ = GetItemText(row, column);
  cell_ = CellRect(row, column);
  if (info_.kind == tagEditCell::kNumber) {
    if (!edit_) {
      edit_ = new CSpecEdit(viewport(), kEditId);
      edit_->SetOwner(this);
      edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    edit_->setGeometry(cell_);
    edit_->setText(saved_);
    edit_->selectAll();
    edit_->show();
    edit_->setFocus(Qt::MouseFocusReason);
    return true;
  }
  if (!combo_) {
    combo_ = new CMyComboBox(viewport(), kComboId);
    combo_->SetOwner(this);
    // The divisor is kept at 1 or more, so the division cannot fail whatever height the font
    // reports.
    combo_->setMaxVisibleItems(kComboHeight / std::max(1, fontMetrics().height() + 4));
  }
  combo_->clear();
  for (const auto& [value, text] : info_.options) combo_->addItem(QString("%1-%2").arg(value).arg(text));
  // The match needs the full "value-text" form, such as "1-On". A cell text that fits no option
  // gives -1, and the box opens with nothing selected.
  combo_->setCurrentIndex(combo_->findText(saved_));
  combo_->setGeometry(cell_.x(), cell_.y() - kComboLift, cell_.width(), combo_->sizeHint().height());
  combo_->show();
  combo_->setFocus(Qt::MouseFocusReason);
  combo_->showPopup();
  return true;
}

void CEditListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  const QModelIndex index = indexAt(e->position().toPoint());
  if (e->button() == Qt::LeftButton) {
    if (index.isValid()) BeginEdit(index.row(), index.column());
    else row_ = column_ = -1;
  }
  CZelkListCtrl::mouseDoubleClickEvent(e);
}

void CEditListCtrl::mouseMoveEvent(QMouseEvent* e) {
  // Once the drop-down's list has closed, moving off the cell dismisses the box without
  // committing. While the list is open the pointer may roam freely.
  if (combo_ && combo_->isVisible() && !combo_->view()->isVisible() && !cell_.contains(e->position().toPoint()))
    PostMessage(HWND(this), WM_EDITLIST_COMBO_HIDE, 0, 0);
  CZelkListCtrl::mouseMoveEvent(e);
}

void CEditListCtrl::HideEdit() {
  if (!edit_) return;
  edit_->hide();
  edit_->setGeometry(0, 0, 0, 0);
  viewport()->update();
}

// Hiding takes the focus away, which posts another done message; CommitCombo ignores it because
// the box is no longer visible.
void CEditListCtrl::HideCombo() {
  if (!combo_) return;
  combo_->hidePopup();
  combo_->hide();
  combo_->setGeometry(0, 0, 0, 0);
  viewport()->update();
}

void CEditListCtrl::CommitEdit() {
  if (!edit_ || !edit_->isVisible()) return;
  const QString text = edit_->text();
  // A cell that supplies both read and show does its own conversion; otherwise the text is taken
  // as a plain whole number.
  const bool owned = info_.read && info_.show;
  QString error;
  long long whole = 0;
  if (owned) {
    if (text.isEmpty()) error = m_texts.empty;
    else if (!info_.read(text, &whole)) error = m_texts.notInteger;
    else if (whole > info_.maximum || whole < info_.minimum)
      error = m_texts.range.arg(info_.show(info_.minimum), info_.show(info_.maximum));
  } else {
    // The range is tested before emptiness and form, on the leading number. Empty text counts as
    // 0, so with a range of 1 to 30000 it reports the range, and with -100 to 100 it reports
    // emptiness. "12.5" passes as 12 and then fails as not whole.
    const long long a = LeadingNumber(text);
    if (a > info_.maximum || a < info_.minimum) error = m_texts.range.arg(info_.minimum).arg(info_.maximum);
    else if (text.isEmpty()) error = m_texts.empty;
    else if (!ParseWholeNumber(text, whole)) error = m_texts.notInteger;
  }
  HideEdit();  // first: the box takes the focus, and the edit's own done message finds it hidden
  if (!error.isEmpty()) {
    SetItemText(row_, column_, saved_);
    MessageBox(this, error, m_texts.caption, MB_OK | MB_ICONERROR);
    return;
  }
  const QString shown = owned ? info_.show(whole) : text;
  // Unchanged text neither ticks the row nor calls OnValue.
  if (shown == saved_) return;
  SetItemText(row_, column_, shown);
  SetCheck(row_, TRUE);
  if (OnValue) OnValue(row_, whole, shown);
}

void CEditListCtrl::CommitCombo(bool picked) {
  if (!combo_ || !combo_->isVisible()) return;
  // The text is taken before HideCombo, and the value is then found by rebuilding each option's
  // label the way BeginEdit did. Both places must use the same format.
  const QString text = combo_->currentText();
  HideCombo();
  if (!picked || text == saved_) return;
  for (const auto& [value, optionText] : info_.options) {
    if (QString("%1-%2").arg(value).arg(optionText) != text) continue;
    SetItemText(row_, column_, text);
    SetCheck(row_, TRUE);
    if (OnOption) OnOption(row_, value, text);
    return;
  }
}

LRESULT CEditListCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_EDITLIST_EDIT_DONE: CommitEdit(); return 0;
    case WM_EDITLIST_COMBO_DONE: CommitCombo(wParam == 1); return 0;
    case WM_EDITLIST_COMBO_HIDE: HideCombo(); return 0;
    default: return 0;
  }
}
