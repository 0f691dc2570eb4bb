// CFunCodeManage: the fault and run-state texts built from the status codes
// of the monitor control record.
#include <QString>

#include "funcodemanage.h"
#include "paramcatalog/funcodeinterface.h"

namespace {

const char kEnglishFile[] = "LanEng.xml";  // language file whose fixed texts are English

}  // namespace

// Drops digitOffset low digits of the raw value, then keeps digitCount digits, in base 2, 16 or 10
// by kind. With kind 1, offset 1 and count 2, 0x1234 becomes 0x123, then 0x23 (35). A count of 0
// keeps all remaining digits; a negative offset gives -1.
int StatusDigitField(const tagStatusEntry& e, unsigned raw) {
  const long long r = e.kind == 2 ? 2 : e.kind == 1 ? 16 : 10;
  if (e.digitOffset < 0) return -1;
  long long v = static_cast<int>(raw);
  for (int i = 0; i < e.digitOffset && v != 0; ++i) v /= r;
  if (e.digitCount > 0) {
    long long m = 1;
    // Stopping just past 2^40 prevents overflow; m then already exceeds any 32-bit value, so the
    // remainder leaves v unchanged.
    for (int i = 0; i < e.digitCount && m <= (1LL << 40); ++i) m *= r;
    v %= m;
  }
  return static_cast<int>(v);
}

QString RunStatusText(const tagRunStatusEntry& entry, unsigned raw) {
  const int index = StatusDigitField(entry, raw);
  return index >= 0 && index < entry.texts.size() ? entry.texts[index] : QString();
}

int CFunCodeManage::GetErrorStatus(QString& out) {
  tagStatusEntry& fault = monitor_.fault;
  if (!fault.code) return 0;
  fault.lastValue = static_cast<int>(fault.code->GetCurValue());
  const int code = StatusDigitField(fault, fault.code->GetCurValue());
  int sub = -1;
  tagStatusEntry& subEntry = monitor_.faultSub;
  if (subEntry.code) {
    subEntry.lastValue = static_cast<int>(subEntry.code->GetCurValue());
    sub = StatusDigitField(subEntry, subEntry.code->GetCurValue());
  }
  // Zero and the -1 of an unset field both read as no fault. The text is still written here,
  // whereas a missing code leaves out untouched.
  if (code <= 0) {
    out = languageFile_ == kEnglishFile ? QString("No Error") : QString::fromUtf8("无故障");
    return 0;
  }
  // Hexadecimal faults keep their last three digits: 0x1234 shows as "E 234".
  if (fault.kind == 1) out = "E " + QString::asprintf("%X", static_cast<unsigned>(code)).right(3);
  else out = QString::asprintf("E %d", code);
  // A sub-code of 0 is still appended, as in "E 12.0".
  if (sub != -1) out += QString::asprintf(".%d", sub);
  return 1;
}

int CFunCodeManage::GetDevRunStatus(QString& out) {
  tagRunStatusEntry& run = monitor_.runStatus;
  if (!run.code) return 0;
  run.lastValue = static_cast<int>(run.code->GetCurValue());
  const int index = StatusDigitField(run, run.code->GetCurValue());
  if (index >= 0 && index < run.texts.size()) {
    out = run.texts[index];
    // flags may be shorter than texts; a state without a flag returns 0 but keeps its text.
    return static_cast<size_t>(index) < run.flags.size() && run.flags[static_cast<size_t>(index)] ? 1 : 0;
  }
  out = languageFile_ == kEnglishFile ? QString("-") : QString::fromUtf8("无");
  return 0;
}
