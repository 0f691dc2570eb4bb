// tagFunCodeBind: the link between one function code and the controls of a
// trial-run page that show it: a label with the code's name and an edit or
// drop-down list with its pending (amend) value. Showing fills the controls
// from the code; storing reads them back, checks a typed text and sets the
// code's amend value. Nothing is transferred to or from the drive.
//
// A record is made with the page's device name, bound, and copied into the
// page's binding list; the page shows every record when it is shown and
// stores every record when it is left (CFastDebugPageBase). The record never
// owns the code (the device's parameter set does) and never changes the
// code's monitor count.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class CFunCode;
class CFunCodeInterface;
class CFastDebugPageBase;

namespace trialrun {

// The parameter set of the device (module -1, the device's own set) through
// the project's device database; null when any part is missing.
CFunCodeInterface* DeviceFunCodes(const QString& device);
// "H02-00 Control mode" and, with a unit, "(unit)" after it.
QString FunCodeLabelText(const CFunCode& code);
// The amend value as its display text (the parameter model's FormatFunCodeValue).
QString FunCodeValueText(const CFunCode& code);
// The code's range as a tool tip: its range text, else "minimum~maximum".
QString FunCodeRangeTip(const CFunCode& code);

}  // namespace trialrun

// Checks a typed value of the code: 0 valid (raw = the value to store, a
// signed 16-bit code's negative value as its two's complement), -1 a
// character the code does not take, -2 not one number (an empty text
// included), -3 outside the code's limits. Every refusal shows one box: the
// code's label text, a line break and text 666.
int CheckFunCodeText(const QString& text, CFunCode* code, unsigned& raw, QWidget* owner = nullptr);

struct tagFunCodeBind {
  enum Kind { kLabel = 0, kValueText = 1, kOptionList = 2 };
  static constexpr int kMaxBits = 100;

  explicit tagFunCodeBind(const QString& device = QString()) : device(device) {}

  // Binds a value control (edit or drop-down list) and its label to the code
  // of that number and shows them: 0; -1 when the device's parameter set
  // cannot be had (silent) or the code is unknown (one box: the number and
  // text 663).
  int BindLabelValue(int valueControl, CFastDebugPageBase* page, const QString& number, int labelControl);
  // The same for a single control shown by `kind`.
  int Bind(CFastDebugPageBase* page, int kind, const QString& number, int control);

  void Show();
  void ShowByKind();
  // The bit controls: text 664 for a clear bit of the current value, 665 for a set one.
  void ShowBits();
  // 0 stored (or nothing to store: the value control is disabled, a list
  // without a selection); -1 the typed text was refused (told, the control
  // shows the amend value again); -2 no code, no page or no parameter set.
  int Store();
  // Store with the parameter set already looked up and its selector links
  // applied (a page stores all its records so).
  int StoreWith(CFunCodeInterface* set);

  std::vector<int> optionValues;  // the drop-down list's entries by index
  int labelId = 0;
  int valueId = 0;
  int bitIds[kMaxBits] = {};
  int bitCount = 0;
  int kind = kLabel;
  CFunCode* code = nullptr;
  CFastDebugPageBase* parent = nullptr;
  QString device;

 private:
  // The value and label controls, found by id once (a lookup by id walks
  // the page's children).
  QWidget* ValueControl();
  QWidget* LabelControl();
  QPointer<QWidget> value_;
  QPointer<QWidget> label_;

  int Lookup(CFastDebugPageBase* page, const QString& number);
  void ShowLabel();
  void FillList(QWidget* list, bool firstThreeOnly);
  // Whether the value control shows the value as a number (an edit, also for
  // a list code) rather than as a list.
  bool ShowsNumber();
};
