// CCursorDlg: the small modeless window under the graph that lists the
// measurements of the A and B cursors: per curve the values at A and B and
// B - A, and for the time (vertical) cursors RMS, minimum and maximum
// between them. It computes nothing; the graph hands it the rows at every
// painting while the cursors are shown, and it tells the graph by posted
// messages (the notify message, lParam below) when the user closes it (1),
// picks vertical (2) or horizontal (3) cursors, or locks (4) or unlocks (5)
// the distance of A and B. Closing only hides it.
#pragma once

#include <QDialog>
#include <vector>

#include "waveview/cursorinfo.h"
#include "winui/messages.h"

class QRadioButton;
class QCheckBox;
class QTreeWidget;

class CCursorDlg : public QDialog {
 public:
  // Controls of the window (dialog template 131).
  static constexpr int kVerticalRadioId = 1012;
  static constexpr int kHorizontalRadioId = 1013;
  static constexpr int kHorizontalListId = 1014;
  static constexpr int kLockCheckId = 1015;
  static constexpr int kVerticalListId = 1016;
  // lParam of the notify message.
  static constexpr LPARAM kClosed = 1;
  static constexpr LPARAM kVerticalChosen = 2;
  static constexpr LPARAM kHorizontalChosen = 3;
  static constexpr LPARAM kLocked = 4;
  static constexpr LPARAM kUnlocked = 5;
  static constexpr int kVerticalMode = 2;
  static constexpr int kHorizontalMode = 3;

  explicit CCursorDlg(QWidget* owner);
  ~CCursorDlg() override;

  void SetNotify(HWND window, UINT message);
  // 2 shows the vertical-cursor list, 3 the horizontal one; others nothing.
  void SetCursorMode(int mode);
  // Replace the rows of the time (vertical) list; the first row is the
  // cursors' own times (no RMS, minimum or maximum). No rows: nothing.
  void ShowXCursorInfo(const std::vector<X_CURSORINFO>& rows);
  // Replace the rows of the value (horizontal) list. No rows: nothing.
  void ShowYCursorInfo(const std::vector<Y_CURSORINFO>& rows);
  // The lock flag (mirrors the check box).
  int Lock() const { return lock_; }
  void SetLock(int lock);

  // The controls (tests read them).
  QTreeWidget* VerticalList() const { return verticalList_; }
  QTreeWidget* HorizontalList() const { return horizontalList_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void Notify(LPARAM code);
  void UpdateControls();

  int lock_ = 0;
  HWND notifyWindow_;
  UINT notifyMessage_ = 0;
  QRadioButton* verticalRadio_ = nullptr;
  QRadioButton* horizontalRadio_ = nullptr;
  QCheckBox* lockCheck_ = nullptr;
  QTreeWidget* verticalList_ = nullptr;
  QTreeWidget* horizontalList_ = nullptr;
};
