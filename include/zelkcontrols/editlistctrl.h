// The in-place editors of a report list, and the list that uses them.
//
// CSpecEdit: a one-line edit that tells its owner when editing ends: losing
// the focus, or Enter (consumed), posts WM_EDITLIST_EDIT_DONE (win/msgids.h) to the
// owner (its parent unless set). The cam curve window types its axis
// limits with it too.
//
// CMyComboBox: a drop-down list that posts WM_EDITLIST_COMBO_DONE to
// its owner: wParam 1 when the user picked an item, 0 when it lost the focus.
//
// CEditListCtrl: the skinned report list (CZelkListCtrl) with one editable
// column. A double-click on a cell of that column opens, by what the owner
// says of the row (CellInfo): an edit over the cell for a number, or the
// drop-down of the row's options ("<value>-<text>") 5 px above the cell.
// Committing an edit checks the typed text, in this order:
//   its leading number (C's atoi) above the maximum or below the minimum:
//     the range text with minimum and maximum;
//   an empty text: the empty text;
//   any other text that is not a whole number (a ".", "12abc"): the
//     not-an-integer text;
// each shown in a box with the error icon, the cell keeping its text. A
// valid new text becomes the cell's text, ticks the row and is handed to
// the owner (OnValue); an unchanged one only closes the edit. A number cell
// whose owner reads and shows values itself (tagEditCell::read and show, a
// parameter with decimals or hexadecimal digits) is checked by them instead:
// an empty text, then a text `read` refuses (the not-an-integer text), then a
// value out of range (the range text with the limits as `show` gives them);
// the cell then shows the value as `show` gives it. A picked
// option becomes the cell's text, ticks the row and is handed to the owner
// (OnOption). A mouse move out of the cell closes the drop-down (WM_EDITLIST_COMBO_HIDE).
// The list never writes to a drive.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

#include "textbank/lanservices.h"
#include "win/msgids.h"
#include "winui/messages.h"
#include "zelkcontrols/zelklistctrl.h"

class CSpecEdit : public QLineEdit {
 public:
  explicit CSpecEdit(QWidget* parent = nullptr, int id = 0);
  // Where the done message goes (the parent unless set).
  void SetOwner(QWidget* owner) { owner_ = owner; }

 protected:
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Done();
  QPointer<QWidget> owner_;
};

class CMyComboBox : public QComboBox {
 public:
  explicit CMyComboBox(QWidget* parent = nullptr, int id = 0);
  void SetOwner(QWidget* owner) { owner_ = owner; }

 protected:
  void focusOutEvent(QFocusEvent* e) override;

 private:
  QPointer<QWidget> owner_;
};

// What the owner tells of a row's cell in the editable column.
struct tagEditCell {
  enum Kind { kNone, kNumber, kOptions };
  Kind kind = kNone;
  long long minimum = 0;
  long long maximum = 0;
  // Of a number, both or neither: the typed text in raw units (false when it
  // is no value), and the text of a raw value.
  std::function<bool(const QString& text, long long* raw)> read;
  std::function<QString(long long raw)> show;
  std::vector<std::pair<int, QString>> options;  // value, text
};

// The error texts (with %1 and %2 for the range) and the boxes' caption.
struct tagEditListTexts {
  QString range = LanText(58700);
  QString empty = LanText(58701);
  QString notInteger = LanText(58702);
  QString caption = LanText(58703);
};

class CEditListCtrl : public CZelkListCtrl, public CMsgReceiver {
 public:
  static constexpr int kEditId = 25001;
  static constexpr int kComboId = 25002;
  static constexpr int kComboHeight = 150;  // px of the opened list
  static constexpr int kComboLift = 5;      // px above the cell

  explicit CEditListCtrl(QWidget* parent = nullptr, int id = 0);

  void SetEditColumn(int column) { m_nEditColumn = column; }
  int EditColumn() const { return m_nEditColumn; }
  void SetTexts(const tagEditListTexts& texts) { m_texts = texts; }

  // The owner's side.
  std::function<tagEditCell(int row)> CellInfo;
  std::function<void(int row, long long value, const QString& text)> OnValue;
  std::function<void(int row, int value, const QString& text)> OnOption;

  // Opens the editor of a cell, as a double-click on it does; false when the
  // cell is not editable.
  bool BeginEdit(int row, int column);
  CSpecEdit* Edit() const { return edit_; }
  CMyComboBox* Combo() const { return combo_; }
  int EditRow() const { return row_; }

  // Reads a whole number as the commit does: true with the value when the
  // text is an optional sign and digits only.
  static bool ParseWholeNumber(const QString& text, long long& value);
  // C's atoi of the text (leading blanks, sign, digits; 0 when none), saturated.
  static long long LeadingNumber(const QString& text);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void CommitEdit();
  void CommitCombo(bool picked);
  void HideEdit();
  void HideCombo();
  QRect CellRect(int row, int column) const;

  int m_nEditColumn = 2;
  tagEditListTexts m_texts;
  CSpecEdit* edit_ = nullptr;
  CMyComboBox* combo_ = nullptr;
  int row_ = -1;
  int column_ = -1;
  QRect cell_;
  QString saved_;
  tagEditCell info_;
};
