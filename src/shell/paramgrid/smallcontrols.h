// The small windows of the parameter list: the picture button that opens and
// closes the module tree pane, the captioned drop-down of labelled integer
// values the bit and segment editors are built from, and a label with fixed
// colours.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <vector>

#include "win/msgids.h"
#include "win/types.h"
#include "winui/messages.h"

class QComboBox;

// Picture button: every click counts (0..9999, then 0 again) and tells the
// target window with WM_ZELK_TREE_SWITCH; it shows picture A after an odd
// number of clicks and picture B otherwise.
class CClickSwitchPicBtn : public QAbstractButton {
 public:
  static constexpr int kCountWrap = 10000;

  explicit CClickSwitchPicBtn(QWidget* parent = nullptr);
  void LoadPictures(const QString& fileA, const QString& fileB);
  void SetPictures(const QImage& a, const QImage& b);
  void SetTarget(HWND target) { target_ = target; }
  int ClickCount() const { return clicks_; }
  bool ShowsPictureA() const { return (clicks_ % 2) != 0; }
  // One click as the user makes it.
  void Click();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND target_;
  QImage pictureA_;
  QImage pictureB_;
  int clicks_ = 0;
};

// A caption over a drop-down list whose entries carry integer values.
class CComplexCombox : public QLabel {
 public:
  static constexpr int kListId = 10000;
  static constexpr int kCaptionId = 10001;
  static constexpr int kDropRoom = 50;  // pixels below the box that hold the dropped list

  CComplexCombox(QWidget* parent, const QRect& rect, int id);
  void SetCaption(const QString& text);
  QString Caption() const;
  void AddItem(const QString& text, int value);
  // Selects the first entry of that value; its index, or -1 (selection unchanged).
  int SelectValue(int value);
  // The value of the selected entry; `fallback` when none is selected.
  int GetSelectedValue(int fallback = 0) const;
  bool HasSelection() const;
  int Count() const { return static_cast<int>(values_.size()); }
  QString ItemText(int index) const;
  QComboBox* List() const { return list_; }

  int position = 0;  // what the box stands for (bit number, digit place, 4 x place + bit)

 private:
  QComboBox* list_;
  QLabel* caption_;
  std::vector<int> values_;
};

// A label in fixed colours: text 0x0A0A0A on the button face colour.
class CStaX : public QLabel {
 public:
  explicit CStaX(QWidget* parent = nullptr, const QString& text = QString());
  COLORREF TextColour() const { return textColour_; }

 private:
  COLORREF textColour_ = 0x0A0A0A;
};
