// The window elements through which an engineer acts on a flow page: the
// push button, the number edit and the option combo boxes, and the text
// label of the demonstration page. Each is an
// element that owns a skinned control window, a child of the page's host
// window created at the element's first drawing. They write the codes bound
// to them (amend values) and post WM_ZELK_FLOW_ACTION and
// WM_ZELK_FLOW_REPAINT to the host.
#pragma once

#include <QObject>
#include <QPointer>

#include "flowelem.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkedit.h"
#include "zelkcontrols/zelkstatic.h"

class CFlowButton;
class CFlowEdit;
class CFlowComboBox;

class CFlowButtonWnd : public CZelkButton {
 public:
  CFlowButtonWnd(QWidget* parent, int id, CFlowButton* elem) : CZelkButton(parent, id), elem_(elem) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  CFlowButton* elem_;
};

class CFlowButton : public CFlowElem {
 public:
  CFlowButton(const QRect& rc, int id, unsigned shape);
  ~CFlowButton() override;
  void Draw(CFlowDC* dc, QWidget* parent) override;
  void CalcLinkPoints() override;
  // The window's left-button-down: posts the click actions.
  void OnLButtonDown();
  CZelkButton* Window() const { return wnd_; }

 private:
  QPointer<CFlowButtonWnd> wnd_;
  unsigned shape_;
  bool bitmapMode_;
};

class CFlowEdit : public CFlowElem, public QObject {
 public:
  CFlowEdit(const QRect& rc, int id);
  ~CFlowEdit() override;
  void Draw(CFlowDC* dc, QWidget* parent) override;
  CZelkEdit* Window() const { return wnd_; }
  bool Editing() const { return editing_; }
  const QString& CommittedText() const { return committed_; }

  // The handlers of the edit window (public for the event filter and tests).
  void OnSetFocus();
  void OnKillFocus();
  // false: the character is dropped.
  bool OnChar(uint code);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<CZelkEdit> wnd_;
  QString committed_ = "0";
  QString current_ = "0";
  QString atFocus_;
  bool editing_ = false;
};

class CFlowComboWnd : public CZelkComboBox {
 public:
  CFlowComboWnd(QWidget* parent, int id, CFlowComboBox* elem) : CZelkComboBox(parent, id), elem_(elem) {}
  void showPopup() override;

 private:
  CFlowComboBox* elem_;
};

class CFlowComboBox : public CFlowElem {
 public:
  CFlowComboBox(const QRect& rc, int id);
  ~CFlowComboBox() override;
  void Draw(CFlowDC* dc, QWidget* parent) override;
  virtual bool CheckValue(int oldIndex, int newIndex);
  virtual void RegisterValue(int index);
  // CBN_DROPDOWN and CBN_SELCHANGE of the window.
  void OnDropDown();
  void OnSelChange(int item);
  CZelkComboBox* Window() const { return wnd_; }
  int Selection() const { return sel_; }
  bool ListFilled() const { return filled_; }
  const QStringList& OptionTexts() const { return options_; }

 private:
  void BuildOptionTexts();
  void PostSelection();
  void Style();
  // Shows the option at `index` as the single item; false (logged) when it has none.
  bool ShowSingleItem(int index);

  QPointer<CFlowComboWnd> wnd_;
  bool filled_ = false;
  int sel_ = -1;
  QStringList options_;
  bool lastShown_ = false;
};

// Keeps every non-zero option index unique among the combos of this kind on one page.
class CFlowComboBoxCheckValue : public CFlowComboBox {
 public:
  using CFlowComboBox::CFlowComboBox;
  bool CheckValue(int oldIndex, int newIndex) override;
  void RegisterValue(int index) override;
  // Drops the entries of a page that unloads.
  static void ForgetPage(const CFlowPage* page);
  static bool Registered(const CFlowPage* page, int index);
};

// A label showing the text of field 0 in the element's font and colours.
class CStaticText : public CFlowElem {
 public:
  CStaticText(const QRect& rc, int id);
  ~CStaticText() override;
  void Draw(CFlowDC* dc, QWidget* parent) override;
  CZelkStatic* Window() const { return wnd_; }

 private:
  QPointer<CZelkStatic> wnd_;
};
