/*
 * Finds a module's parameter by its number text, reads or writes it, and turns typed text into
 * numbers. Each access goes through FindModuleFunCode, which yields either an element shared by
 * all pages or an entry of the module's set in the Modules() context. Reads return what that
 * object already holds; writes store an amend value in it and pass it to the data service. The
 * context must be filled first: without a set, ordinary numbers are not found and reads fall back
 * to 0 or "0".
 */
#include "moduleaccess.h"

#include <limits>

#include "linkhub/datasrvbase.h"
#include "linkhub/datasrvtypes.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "win/codepage.h"

namespace trialrun {

namespace {

struct VirtualCode {
  const char* number;
  unsigned address;
};
constexpr VirtualCode kVirtualCodes[] = {{"10-00", 0x1000}, {"20-00", 0x2000}, {"30-00", 0x3000}};
// Sizes the element array and bounds the lookup loop, so it must equal the number of entries in
// kVirtualCodes.
constexpr int kVirtualKinds = 3;

// One element per module (index 1..4) and virtual code, shared by every page.
CFunCode& VirtualElement(int kind, int module) {
  // Static, so pointers to the elements stay valid and their state carries over from page to page.
  static CFunCode elements[kVirtualKinds][kModules + 1];
  return elements[kind][module];
}

int ValidModule(int module) { return module >= 1 && module <= kModules ? module : 1; }

}  // namespace

ModuleContext& Modules() {
  static ModuleContext context;
  return context;
}

CFunCode* FindModuleFunCode(int module, const QString& number) {
  const int m = ValidModule(module);
  for (int k = 0; k < kVirtualKinds; ++k) {
    if (number == QLatin1String(kVirtualCodes[k].number)) {
      CFunCode& element = VirtualElement(k, m);
      element.regAddr = kVirtualCodes[k].address;
      return &element;
    }
  }
  CFunCodeInterface* set = Modules().sets[m];
  return set ? set->GetFunCodePtrByNum(number) : nullptr;
}

int WriteModuleValue(const QString& number, int value, int module) {
  CDataSrvBase* srv = Modules().srv;
  // These checks come before SetAmendValue, so a refused call leaves the code object untouched.
  if (!srv || !srv->GetConnectState() || !srv->GetModuleConnectState(module)) return -1;
  CFunCode* code = FindModuleFunCode(module, number);
  if (!code) return -1;
  code->SetAmendValue(static_cast<unsigned>(value));
  return srv->WriteModuleFunCode(module, code, kModuleWriteMs, true, true) == kSrvOk ? 0 : -1;
}

bool ModuleTextValue(const CFunCode& code, const QString& text, int* value) {
  long long raw = 0;
  if (!code.ParseShowText(text, &raw)) return false;
  // The signed number is converted to the code's raw form before it is stored. A null value
  // pointer makes this a pure check of the text.
  if (value) *value = static_cast<int>(code.SignToUnsign(static_cast<int>(raw)));
  return true;
}

int WriteModuleText(const QString& number, const QString& text, int module) {
  const CFunCode* code = FindModuleFunCode(module, number);
  int value = 0;
  if (!code || !ModuleTextValue(*code, text, &value)) return -1;
  return WriteModuleValue(number, value, module);
}

unsigned ReadModuleValue(const QString& number, int module) {
  const CFunCode* code = FindModuleFunCode(module, number);
  return code ? code->GetCurValue() : 0;
}

QString GetModuleShowValue(const QString& number, int module) {
  const CFunCode* code = FindModuleFunCode(module, number);
  return code ? code->GetFCodeShowValue(1) : QStringLiteral("0");
}

void SetModuleMonitorState(const QString& number, int on, int module) {
  if (CFunCode* code = FindModuleFunCode(module, number)) code->SetMonitorVarState(on);
}

void AddModuleMonitor(const QString& number, int module) {
  CFunCode* code = FindModuleFunCode(module, number);
  if (code && Modules().srv) Modules().srv->AddModuleFunMonitor(ValidModule(module), code);
}

int TextToNumber(const QString& text, int radix) {
  switch (radix) {
    case 16: return HexTextToNumber(text);
    case 2: return BinTextToNumber(text);
    case 10: {
      qsizetype i = 0;
      while (i < text.size() && text[i].isSpace()) ++i;
      bool negative = false;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
      long long v = 0;
      // One above the int maximum, so that "-2147483648" survives negation while a positive text
      // is cut to 2147483647. Clamping at each digit also keeps v * 10 far inside long long. Text
      // without digits gives 0.
      constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        if (v > kLimit) v = kLimit;  // saturate instead of overflowing
      }
      if (negative) return static_cast<int>(-v);
      return v > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(v);
    }
    default: return -1;
  }
}

int HexTextToNumber(const QString& text) {
  const QByteArray ansi = win::UnicodeToAnsi(text);
  unsigned v = 0;
  for (char ch : ansi) {
    const unsigned char c = static_cast<unsigned char>(ch);
    unsigned digit;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10u;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10u;
    else digit = static_cast<unsigned>(c) - '0';
    v = v * 16u + digit;
  }
  return static_cast<int>(v);
}

int BinTextToNumber(const QString& text) {
  unsigned v = 0;
  const qsizetype n = text.size();
  // Stopping at 32 also keeps the shift below the width of unsigned. A sign or space sets a bit
  // too, so "-1" gives 3.
  for (qsizetype i = 0; i < n && i < 32; ++i) {
    if (text[n - 1 - i] != '0') v |= 1u << i;
  }
  return static_cast<int>(v);
}

}  // namespace trialrun
