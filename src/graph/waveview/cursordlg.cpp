/*
 * Builds a fixed-size window with two radio buttons, a lock check box and two lists that lie on
 * the same place, of which SetCursorMode shows one at a time. Measured rows come in through
 * ShowXCursorInfo and ShowYCursorInfo, which switch to their own list and refill it from scratch.
 * User actions go the other way: the click handlers and both ways of closing post a code through
 * Notify, which stays silent until SetNotify has set a nonzero message. Changes made by the
 * program use setChecked, which emits no clicked signal, so they are not reported back to the
 * owner.
 */
#include "cursordlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>

#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "winui/fonts.h"
#include "zelkcontrols/skinfont.h"

namespace {

// Window size and control places in dialog units.
constexpr int kWidthDu = 402;
constexpr int kHeightDu = 122;
struct Place {
  int x, y, w, h;
};
constexpr Place kVerticalRadioPlace{18, 3, 43, 12};
constexpr Place kHorizontalRadioPlace{103, 3, 43, 12};
// Both lists take this rectangle, so one of them has to be hidden.
constexpr Place kListPlace{7, 18, 388, 86};
constexpr Place kLockPlace{9, 109, 172, 8};
constexpr int kRowHeight = 16;  // pixels

// TextBank texts.
constexpr int kTextCaption = 25022;
constexpr int kTextVertical = 25023;
constexpr int kTextHorizontal = 25024;
constexpr int kTextLock = 25025;

struct Column {
  const char* heading;
  int width;  // pixels
};
// The vertical list: name, A, B, B-A, RMS, MIN, MAX; the horizontal one: name, A, B, B-A.
constexpr Column kVerticalColumns[] = {{"", 100},   {"A", 75},   {"B", 75},  {"B-A", 75},
                                       {"RMS", 75}, {"MIN", 75}, {"MAX", 75}};
constexpr Column kHorizontalColumns[] = {{"", 160}, {"A", 120}, {"B", 120}, {"B-A", 120}};

QRect Map(const Place& p) { return win::MapDialogRect(p.x, p.y, p.w, p.h); }

// Three decimals, rounded: 1.23456 becomes "1.235". The cast spells out the promotion a variadic
// call makes anyway.
QString Value(float v) { return QString::asprintf("%0.3f", static_cast<double>(v)); }

// N is deduced from the column table, so the column count, the headings and the widths cannot
// disagree.
template <std::size_t N>
QTreeWidget* MakeList(QWidget* parent, int id, const Column (&columns)[N]) {
  auto* list = new QTreeWidget(parent);
  SetDlgCtrlID(list, id);
  list->setGeometry(Map(kListPlace));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row selection
  list->setStyleSheet(QString("QTreeView::item { height: %1px; border: 1px solid #d0d0d0; }").arg(kRowHeight));
  list->setColumnCount(static_cast<int>(N));
  QStringList headings;
  for (const Column& c : columns) headings << c.heading;
  list->setHeaderLabels(headings);
  for (std::size_t i = 0; i < N; ++i) {
    list->setColumnWidth(static_cast<int>(i), columns[i].width);
    // Column 0 holds the names and keeps the default alignment; AddRow leaves it out in the same
    // way.
    if (i > 0) list->headerItem()->setTextAlignment(static_cast<int>(i), Qt::AlignCenter);
  }
  return list;
}

QTreeWidgetItem* AddRow(QTreeWidget* list, const QStringList& texts) {
  // Constructing the item with the list as parent appends it and makes the list its owner, so
  // clear() on the list deletes it.
  auto* item = new QTreeWidgetItem(list, texts);
  for (int i = 1; i < texts.size(); ++i) item->setTextAlignment(i, Qt::AlignCenter);
  return item;
}

}  // namespace

CCursorDlg::CCursorDlg(QWidget* owner) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(win::MapDialogSize(kWidthDu, kHeightDu));
  setFont(win::MakeFont(GetSmallFontHeight(), FW_THIN, GetDefaultFontFace()));

  verticalRadio_ = new QRadioButton(this);
  SetDlgCtrlID(verticalRadio_, kVerticalRadioId);
  verticalRadio_->setGeometry(Map(kVerticalRadioPlace));
  horizontalRadio_ = new QRadioButton(this);
  SetDlgCtrlID(horizontalRadio_, kHorizontalRadioId);
  horizontalRadio_->setGeometry(Map(kHorizontalRadioPlace));
  lockCheck_ = new QCheckBox(this);
  SetDlgCtrlID(lockCheck_, kLockCheckId);
  lockCheck_->setGeometry(Map(kLockPlace));
  horizontalList_ = MakeList(this, kHorizontalListId, kHorizontalColumns);
  verticalList_ = MakeList(this, kVerticalListId, kVerticalColumns);

  setWindowTitle(LanText(kTextCaption));
  verticalRadio_->setText(LanText(kTextVertical));
  horizontalRadio_->setText(LanText(kTextHorizontal));
  lockCheck_->setText(LanText(kTextLock));
  // Widths only grow here; the heights and left edges from the template stay. This has to follow
  // the setText calls, as the size hint depends on the text.
  for (QWidget* w : {static_cast<QWidget*>(verticalRadio_), static_cast<QWidget*>(horizontalRadio_),
                     static_cast<QWidget*>(lockCheck_)})
    w->resize(std::max(w->width(), w->sizeHint().width()), w->height());  // room for longer texts

  // A click on a radio button tells the owner first, then switches the lists.
  QObject::connect(verticalRadio_, &QRadioButton::clicked, this, [this] {
    // Notify only posts, so the switch below does not wait for the owner to handle the message.
    Notify(kVerticalChosen);
    SetCursorMode(kVerticalMode);
  });
  QObject::connect(horizontalRadio_, &QRadioButton::clicked, this, [this] {
    Notify(kHorizontalChosen);
    SetCursorMode(kHorizontalMode);
  });
  QObject::connect(lockCheck_, &QCheckBox::clicked, this, [this] {
    // clicked arrives after the box has changed, so isChecked() is already the new state.
    lock_ = lockCheck_->isChecked() ? 1 : 0;
    Notify(lock_ ? kLocked : kUnlocked);
  });
  // Hides the horizontal list before the first showing; otherwise both lists would appear on top
  // of each other. Nothing is posted, as no click is involved.
  SetCursorMode(kVerticalMode);
}

CCursorDlg::~CCursorDlg() = default;

void CCursorDlg::SetNotify(HWND window, UINT message) {
  // A message of 0 turns notification off, whatever the window is.
  notifyWindow_ = window;
  notifyMessage_ = message;
}

void CCursorDlg::SetCursorMode(int mode) {
  if (mode != kVerticalMode && mode != kHorizontalMode) return;
  const bool vertical = mode == kVerticalMode;
  // The two visibilities are always set as a pair, so exactly one list is left unhidden. The radio
  // buttons share a parent and are auto-exclusive, so checking one clears the other.
  verticalList_->setVisible(vertical);
  horizontalList_->setVisible(!vertical);
  (vertical ? verticalRadio_ : horizontalRadio_)->setChecked(true);
}

void CCursorDlg::ShowXCursorInfo(const std::vector<X_CURSORINFO>& rows) {
  // With no rows the old contents and the current mode both stay as they are.
  if (rows.empty()) return;
  SetCursorMode(kVerticalMode);
  verticalList_->clear();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const X_CURSORINFO& r = rows[i];
    // Row 0 holds the cursors' own times, so its last three columns show dashes.
    const bool timeRow = i == 0;
    AddRow(verticalList_, {r.name, Value(r.a), Value(r.b), Value(r.ba), timeRow ? "--" : Value(r.rms),
                           timeRow ? "--" : Value(r.min), timeRow ? "--" : Value(r.max)});
  }
  UpdateControls();
}

void CCursorDlg::ShowYCursorInfo(const std::vector<Y_CURSORINFO>& rows) {
  if (rows.empty()) return;
  SetCursorMode(kHorizontalMode);
  horizontalList_->clear();
  for (const Y_CURSORINFO& r : rows) AddRow(horizontalList_, {r.name, Value(r.a), Value(r.b), Value(r.ba)});
  UpdateControls();
}

void CCursorDlg::SetLock(int lock) {
  // Any nonzero value is stored as 1, so Lock() returns just 0 or 1.
  lock_ = lock ? 1 : 0;
  UpdateControls();
}

void CCursorDlg::UpdateControls() { lockCheck_->setChecked(lock_ != 0); }

void CCursorDlg::Notify(LPARAM code) {
  // The code travels in lParam; wParam is always 0.
  if (notifyMessage_ != 0) PostMessage(notifyWindow_, notifyMessage_, 0, code);
}

// Closing from the caption (or with Escape) only hides the window.
void CCursorDlg::closeEvent(QCloseEvent* e) {
  // An ignored close event leaves the window in existence, so its lists and lock state survive
  // until it is shown again.
  e->ignore();
  Notify(kClosed);
  hide();
}

void CCursorDlg::reject() {
  // Escape comes here and not through closeEvent. QDialog::reject is not called, so the dialog's
  // finished and rejected signals are not emitted.
  Notify(kClosed);
  hide();
}
