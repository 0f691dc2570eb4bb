/*
 * Ties one function code to the page controls that show it. Binding looks the code up by its
 * number in the device's parameter set and shows it at once; showing writes the name and the
 * pending value or option list into the controls, and storing reads them back into the pending
 * value. Filling a list also fills optionValues, which storing needs to turn the selected index
 * into a value, so a list has to be shown before it can be stored. Typed text goes through
 * CheckFunCodeText first. A record whose first lookup failed keeps a null code, and showing it
 * does nothing.
 */
#include "funcodebind.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "fastdebugpage.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "trialruntexts.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkedit.h"

namespace trialrun {

namespace {
constexpr int kRadixDecimal = 1;
constexpr int kRadixHex = 2;
const QString kControlModeNumber = QStringLiteral("H02-00");  // its list shows the first three modes only
constexpr int kControlModeEntries = 3;
}  // namespace

CFunCodeInterface* DeviceFunCodes(const QString& device) {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  IGetDeviceInfo* info = db ? db->CreateIGetDeviceInfo(device) : nullptr;
  return info ? info->GetFunCodeInterface(device, -1) : nullptr;
}

QString FunCodeLabelText(const CFunCode& code) {
  QString text = code.GetFunCodeName();
  if (!code.unit.isEmpty()) text += QLatin1Char('(') + code.unit + QLatin1Char(')');
  return text;
}

QString FunCodeValueText(const CFunCode& code) {
  return FormatFunCodeValue(static_cast<int>(code.GetAmendValue()), code);
}

QString FunCodeRangeTip(const CFunCode& code) {
  return code.rangeText.isEmpty() ? code.GetFunCodeArea() : code.rangeText;
}

}  // namespace trialrun

using namespace trialrun;

namespace {

// The text of an edit or a label-like control.
QString ControlText(QWidget* w) {
  // A null widget fails each cast and ends as an empty text.
  if (auto* e = dynamic_cast<CZelkEdit*>(w)) return e->GetWindowText();
  if (auto* l = dynamic_cast<QLineEdit*>(w)) return l->text();
  if (auto* l = dynamic_cast<QLabel*>(w)) return l->text();
  if (auto* c = dynamic_cast<QComboBox*>(w)) return c->currentText();
  return w ? w->windowTitle() : QString();
}

void SetControlText(QWidget* w, const QString& text) {
  if (auto* e = dynamic_cast<CZelkEdit*>(w)) {
    // The line edit itself: it repaints with the next paint, not at once.
    if (QLineEdit* line = e->lineEdit()) {
      // QLineEdit::setText moves the cursor and clears the selection and undo history, so an
      // unchanged text is not set again.
      if (line->text() != text) line->setText(text);
    } else if (e->GetWindowText() != text) {
      e->SetWindowText(text);
    }
  } else if (auto* l = dynamic_cast<QLineEdit*>(w)) {
    if (l->text() != text) l->setText(text);
  } else if (auto* l = dynamic_cast<QLabel*>(w)) {
    if (l->text() != text) l->setText(text);
  } else if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
    b->setText(text);
  }
}

// Qt sets this attribute on the children of a disabled widget too, so a control inside a disabled
// parent also counts as disabled.
bool OwnEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_Disabled); }

}  // namespace

// Checks in three stages: characters, then number, then limits; the first failure decides the
// result. raw is written only on success. A null code gives -2 without a box, since the box text
// is built from the code.
int CheckFunCodeText(const QString& text, CFunCode* code, unsigned& raw, QWidget* owner) {
  if (!code) return -2;
  const auto refuse = [&](int result) {
    CMessageBoxService::Instance()->Show(owner, FunCodeLabelText(*code) + QStringLiteral("\n") + LanText(kTextBadValue),
                                         QString(), MB_OK, kTextBadValue);
    return result;
  };
  // Stays empty for any other radix, so every non-empty text is then refused with -1. The set
  // tests characters, not their order: "1-2" passes for a signed decimal code and is left to
  // ParseShowText.
  QString allowed;
  if (code->radixKind == kRadixHex) allowed = QStringLiteral("0123456789ABCDEFabcdef");
  else if (code->radixKind == kRadixDecimal)
    allowed = code->signedFlag ? QStringLiteral("-0123456789.") : QStringLiteral("0123456789.");
  for (QChar c : text) {
    if (!allowed.contains(c)) return refuse(-1);
  }
  long long value = 0;
  if (!code->ParseShowText(text, &value)) return refuse(-2);
  // The limits are compared with the parsed, signed value. Converting first would turn -5 of a
  // 16-bit code into 65531 and fail a range of -100 to 100.
  if (value < code->minimum || value > code->maximum) return refuse(-3);
  raw = code->SignToUnsign(static_cast<int>(value));
  return 0;
}

QWidget* tagFunCodeBind::ValueControl() {
  // The id is used only while no widget is held. A record that has found its control keeps it even
  // if valueId or parent changes later; when the widget is destroyed the QPointer becomes null and
  // the next call searches again.
  if (!value_ && parent) value_ = GetDlgItem(parent, valueId);
  return value_;
}

QWidget* tagFunCodeBind::LabelControl() {
  if (!label_ && parent) label_ = GetDlgItem(parent, labelId);
  return label_;
}

int tagFunCodeBind::Lookup(CFastDebugPageBase* page, const QString& number) {
  CFunCodeInterface* set = DeviceFunCodes(device);
  if (!set) return -1;
  CFunCode* found = set->GetFunCodePtrByNum(number);
  if (!found) {
    CMessageBoxService::Instance()->Show(page, number + LanText(kTextUnknownCode), QString(), MB_OK, kTextUnknownCode);
    return -1;
  }
  code = found;
  return 0;
}

int tagFunCodeBind::BindLabelValue(int valueControl, CFastDebugPageBase* page, const QString& number,
                                   int labelControl) {
  valueId = valueControl;
  parent = page;
  labelId = labelControl;
  // The ids and the page are set before the lookup, so a failed record can still be appended to
  // the page's list; its code is unchanged, null for a fresh record.
  if (Lookup(page, number) != 0) return -1;
  Show();
  return 0;
}

int tagFunCodeBind::Bind(CFastDebugPageBase* page, int bindKind, const QString& number, int control) {
  parent = page;
  kind = bindKind;
  valueId = control;
  if (Lookup(page, number) != 0) return -1;
  ShowByKind();
  return 0;
}

bool tagFunCodeBind::ShowsNumber() {
  QWidget* value = ValueControl();
  if (!code) return false;
  if (code->parseKind == kParseNumber) return true;
  // A list code in an edit is shown and stored as its number.
  return code->parseKind == kParseOptionList && value && !dynamic_cast<QComboBox*>(value);
}

void tagFunCodeBind::ShowLabel() {
  if (QWidget* label = LabelControl()) SetControlText(label, FunCodeLabelText(*code));
}

void tagFunCodeBind::FillList(QWidget* w, bool firstThreeOnly) {
  auto* list = dynamic_cast<QComboBox*>(w);
  // Emptied even when the control is no drop-down list, so that no values of an earlier filling
  // remain.
  optionValues.clear();
  if (!list) return;
  // Clearing, adding and selecting would otherwise emit index changes as if the user had chosen an
  // entry.
  const QSignalBlocker quiet(list);
  list->clear();
  int selected = -1;
  int n = 0;
  for (const tagParamOption& o : code->options) {
    if (firstThreeOnly && n == kControlModeEntries) break;
    list->addItem(QString::number(o.value) + QLatin1Char(':') + o.text);
    optionValues.push_back(o.value);
    // The first matching option wins. With options 0, 1, 5 and a pending 5, index 2 is selected
    // and optionValues[2] is 5. Without a match, as for a value cut off by the three-entry limit,
    // selected stays -1 and StoreWith leaves the pending value alone.
    if (selected < 0 && static_cast<unsigned>(o.value) == code->GetAmendValue()) selected = n;
    ++n;
  }
  list->setCurrentIndex(selected);
}

void tagFunCodeBind::Show() {
  if (!code || !parent) return;
  ShowLabel();
  QWidget* value = ValueControl();
  if (ShowsNumber()) {
    if (value) {
      SetControlText(value, FunCodeValueText(*code));
      const QString tip = FunCodeRangeTip(*code);
      if (value->toolTip() != tip) value->setToolTip(tip);
    }
  } else if (code->parseKind == kParseOptionList) {
    FillList(value, code->number == kControlModeNumber);
  }
}

// Shows only when kind and the code's parse kind agree. Unlike Show, a list code bound as
// kValueText is not written as a number, and the control mode list is not shortened.
void tagFunCodeBind::ShowByKind() {
  if (!parent || !code) return;
  QWidget* w = ValueControl();
  if (kind == kLabel) {
    if (w) SetControlText(w, FunCodeLabelText(*code));
  } else if (kind == kValueText && code->parseKind == kParseNumber) {
    if (w) SetControlText(w, FunCodeValueText(*code));
    parent->AddToolTip(valueId, FunCodeRangeTip(*code));
  } else if (kind == kOptionList && code->parseKind == kParseOptionList) {
    FillList(w, false);
  }
}

void tagFunCodeBind::ShowBits() {
  if (!parent || !code) return;
  // The bits come from the current value, not the pending one the other methods show. A value of 5
  // marks bits 0 and 2 as set.
  const unsigned value = code->GetCurValue();
  for (int i = 0; i < bitCount && i < kMaxBits; ++i) {
    QWidget* w = GetDlgItem(parent, bitIds[i]);
    if (!w) continue;
    // Shifting a 32-bit value by 32 or more is undefined, so controls from index 32 on show a
    // clear bit.
    const bool set = i < 32 && ((value >> i) & 1u);
    SetControlText(w, LanText(set ? kTextBitSet : kTextBitClear));
  }
}

int tagFunCodeBind::Store() {
  CFunCodeInterface* set = DeviceFunCodes(device);
  if (set) set->ModifyFunCodeAttri();
  return StoreWith(set);
}

int tagFunCodeBind::StoreWith(CFunCodeInterface* set) {
  QWidget* value = ValueControl();
  // Tested before the null checks: a disabled control gives 0 even without a parameter set or
  // code. Pages rely on this to leave out the rows they disable.
  if (value && !OwnEnabled(value)) return 0;
  if (!set || !code || !parent) return -2;
  ShowLabel();
  if (ShowsNumber()) {
    unsigned raw = 0;
    if (CheckFunCodeText(ControlText(value), code, raw, parent) != 0) {
      // Puts the pending value back, so the refused text does not stay on the page.
      if (value) SetControlText(value, FunCodeValueText(*code));
      return -1;
    }
    code->SetAmendValueByShow(ControlText(value));
  } else if (code->parseKind == kParseOptionList) {
    auto* list = dynamic_cast<QComboBox*>(value);
    const int at = list ? list->currentIndex() : -1;
    // Without a selection, or with an index outside the filled entries, the pending value stays as
    // it is.
    if (at >= 0 && at < static_cast<int>(optionValues.size()))
      code->SetAmendValue(static_cast<unsigned>(optionValues[static_cast<std::size_t>(at)]));
  } else if (bitCount > 0) {
    unsigned sum = 0;
    for (int i = 0; i < bitCount && i < 32; ++i) {
      auto* list = dynamic_cast<QComboBox*>(GetDlgItem(parent, bitIds[i]));
      // Each list's index is shifted to its bit position: index 1 in lists 0 and 2 gives 1 + 4 =
      // 5. A missing list or one without a selection counts as 0.
      if (list && list->currentIndex() > 0) sum += static_cast<unsigned>(list->currentIndex()) << i;
    }
    code->SetAmendValue(sum);
  }
  return 0;
}
