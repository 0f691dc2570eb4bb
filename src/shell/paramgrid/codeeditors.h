// The value editors of the parameter grid, chosen by a code's display and
// edit type: CSB1Dlg (16 check boxes, one per bit), CSB2Dlg (one choice box
// per bit option), CSP2Dlg (one choice box per digit place) and CSP3Dlg (one
// frame per digit place with a choice box per bit of the digit).
//
// Each is a modal dialog made with the code and its parent, told whether
// editing is allowed and whether the module is online, and shown with
// DoModal; on IDOK the assembled value is the code's amend value and stays
// in `value`. Cancel changes nothing. Escape and the space bar do nothing
// inside an editor; Enter presses OK.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "smallcontrols.h"
#include "winui/dialog.h"

class CFunCode;

class CCodeEditorDlg : public CDialog {
 public:
  CCodeEditorDlg(CFunCode* code, QWidget* parent);
  ~CCodeEditorDlg() override;

  bool editingAllowed = false;  // set by the caller; not consulted
  bool online = false;          // the module is online; set by the caller
  int value = 0;                // the value assembled on OK

  CFunCode* Code() const { return code_; }
  QLabel* Static(int id) const;
  QPushButton* OkButton() const { return ok_; }

  // The editor the grid opens for a display and edit type; null for none.
  static std::unique_ptr<CCodeEditorDlg> ForDisplayType(CFunCode* code, QWidget* parent);
  static bool HasEditor(int displayType);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;
  // A text of the dialog's template: a right-aligned label or a static, in dialog units.
  struct PlacedText {
    int id;
    bool label;
    int x, y, w, h;
  };
  void AddTexts(std::span<const PlacedText> texts);
  // Statics and labels by id, in dialog units.
  QLabel* AddStatic(int id, int x, int y, int w, int h, bool rightAligned = false);
  CStaX* AddLabel(int id, int x, int y, int w, int h);
  void AddButtons(int okX, int cancelX, int y, int w, int h);
  void SwallowKeysInChildren();
  // Each label (id) shows its text (number) followed by ':'.
  void SetLabelTexts(std::initializer_list<std::pair<int, int>> labels);
  QString ChangeAttrText() const;
  void Finish(unsigned assembled);

  CFunCode* code_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

class CSB1Dlg : public CCodeEditorDlg {
 public:
  static constexpr int kFirstBox = 1108;
  CSB1Dlg(CFunCode* code, QWidget* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  QCheckBox* Box(int bit) const { return boxes_[static_cast<size_t>(bit)]; }

 private:
  std::vector<QCheckBox*> boxes_;
};

class CSB2Dlg : public CCodeEditorDlg {
 public:
  CSB2Dlg(CFunCode* code, QWidget* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  const std::vector<CComplexCombox*>& Boxes() const { return boxes_; }

 private:
  QGroupBox* frame_ = nullptr;
  std::vector<CComplexCombox*> boxes_;
};

class CSP2Dlg : public CCodeEditorDlg {
 public:
  CSP2Dlg(CFunCode* code, QWidget* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  const std::vector<CComplexCombox*>& Boxes() const { return boxes_; }
  int DigitBase() const { return base_; }

 private:
  QGroupBox* frame_ = nullptr;
  std::vector<CComplexCombox*> boxes_;
  int base_ = 0;
};

class CSP3Dlg : public CCodeEditorDlg {
 public:
  static constexpr int kFirstFrame = 1420;
  CSP3Dlg(CFunCode* code, QWidget* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  const std::vector<CComplexCombox*>& Boxes() const { return boxes_; }
  QGroupBox* Frame(int place) const { return frames_[static_cast<size_t>(place)]; }

 private:
  std::vector<QGroupBox*> frames_;
  std::vector<CComplexCombox*> boxes_;
  int base_ = 0;
};
