// CFunCode: construction, copying, raw values, the monitor count and the
// axis-view numbers. Value texts, digits, options and selector links are in
// funcodetext.cpp.
#include "paramcatalog/funcode.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "log/log.h"
#include "numtext.h"
#include "win/cnumber.h"

namespace {

constexpr unsigned kWordSpan = 0x10000;  // 16-bit two's complement offset
constexpr unsigned kMaxPositive16 = 0x7FFF;
constexpr int kWideWidth = 32;      // a code of this width keeps 32-bit two's complement
constexpr int kAxisTailLength = 5;  // "02-00": group digits, dash, index digits
constexpr int kGroupDigits = 2;

std::atomic<CFunCode::NoticeHandler> g_noticeHandler{nullptr};

// Guards the amend value together with its pending mark, so that a read's
// update on a service thread and an edit on the window thread never mix: an
// edit between the read's test and its store would be lost. Held for a few
// loads and stores only, never across a link or a selector link.
std::mutex g_amendMutex;

// The text of the message box shown for a code whose axis-view number would be negative.
constexpr char kShaftNotice[] = "Shaft FunCode Change Error!";

// A code's axis-view number cannot be formed: the handler shows the text; without one it goes to the log with the code.
void ShaftNotice(const QString& number) {
  if (const CFunCode::NoticeHandler h = g_noticeHandler.load()) h(QString::fromLatin1(kShaftNotice));
  else CLog::Instance()->Error(QString("%1 (%2)").arg(QString::fromLatin1(kShaftNotice), number));
}

// Reads up to `count` characters of `t` from `from` as hexadecimal (stops at the first other character).
int HexPart(const QString& t, qsizetype from, qsizetype count) {
  return static_cast<int>(numtext::LeadingHex(t.mid(from, count)));
}

QString ZeroFilled(const char* format, ...) __attribute__((format(printf, 1, 2)));
QString ZeroFilled(const char* format, ...) {
  char buf[32];
  va_list ap;
  va_start(ap, format);
  win::CVsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  QString s = QString::fromLatin1(buf);
  s.replace(' ', '0');
  return s;
}

}  // namespace

void CFunCode::SetNoticeHandler(NoticeHandler handler) { g_noticeHandler.store(handler); }

CFunCode::CFunCode(const CFunCode* definition) {
  if (!definition) return;
  *this = *definition;  // the definition part
  changeAttrText = definition->changeAttrText;
  attribute = definition->attribute;
  attributeText = definition->attributeText;
  minCodeNumber = definition->minCodeNumber;
  maxCodeNumber = definition->maxCodeNumber;
  displayFlag = definition->displayFlag;
  termState = definition->termState;
  termFunState = definition->termFunState;
  termLogicFlag = definition->termLogicFlag;
  selectorFlag = definition->selectorFlag;
  selectorLink = definition->selectorLink;
  readOk = AtomicLoad(definition->readOk);
  commErrorText = definition->commErrorText;
  minCode = definition->minCode;
  maxCode = definition->maxCode;
  monitorCount = AtomicLoad(definition->monitorCount);
  // The amend value stays 0: copies made this way are read through their current value.
  long long v = definition->defaultValue;
  if (v < 0 && definition->width != kWideWidth) v += kWordSpan;
  curValue = static_cast<unsigned>(v);
}

CFunCode& CFunCode::operator=(const CFunCode& o) {
  if (this == &o) return *this;
  number = o.number;
  name = o.name;
  groupNumber = o.groupNumber;
  groupName = o.groupName;
  remark = o.remark;
  signedFlag = o.signedFlag;
  changeAttr = o.changeAttr;
  width = o.width;
  regAddr = o.regAddr;
  minimum = o.minimum;
  maximum = o.maximum;
  rangeText = o.rangeText;
  defaultValue = o.defaultValue;
  defaultText = o.defaultText;
  decimals = o.decimals;
  displayType = o.displayType;
  unit = o.unit;
  noticeFlag = o.noticeFlag;
  radixKind = o.radixKind;
  parseKind = o.parseKind;
  accessLevel = o.accessLevel;
  axisOffset = o.axisOffset;
  groupValue = o.groupValue;
  axisViewNumber = o.axisViewNumber;
  axisViewGroupNumber = o.axisViewGroupNumber;
  options = o.options;
  commandRegister = o.commandRegister;
  return *this;
}

void CFunCode::SetAmendValue(unsigned value) {
  if (selectorFlag && selectorLink) UpdateAffectFCode(selectorLink, value);
  StoreAmend(value);
}

void CFunCode::StoreAmend(unsigned value) {
  std::lock_guard<std::mutex> lock(g_amendMutex);
  AtomicStore(amendValue, value);
  AtomicStore(amendPending, BYTE{1});
}

void CFunCode::ChangeAmend(AmendChange change, long long n, int pos) {
  std::lock_guard<std::mutex> lock(g_amendMutex);
  AtomicStore(amendValue, change(GetAmendValue(), n, pos));
  AtomicStore(amendPending, BYTE{1});
}

void CFunCode::AmendFollowsRead() {
  unsigned value = 0;
  {
    std::lock_guard<std::mutex> lock(g_amendMutex);
    if (AtomicLoad(amendPending)) {
      // The drive holds the value set: nothing is left to write.
      if (GetAmendValue() == GetCurValue()) AtomicStore(amendPending, BYTE{0});
      return;
    }
    value = GetCurValue();
    AtomicStore(amendValue, value);
  }
  if (selectorFlag && selectorLink) UpdateAffectFCode(selectorLink, value);
}

void CFunCode::AmendWritten(unsigned sent) {
  {
    std::lock_guard<std::mutex> lock(g_amendMutex);
    SetCurValue(sent);
    if (AtomicLoad(amendPending)) {
      // An edit made while the write was on the line is still to be written.
      if (GetAmendValue() == sent) AtomicStore(amendPending, BYTE{0});
      return;
    }
    // Nothing pending (a read meanwhile moved the amend value): it follows
    // what the drive now holds, as after a read.
    if (GetAmendValue() == sent) return;
    AtomicStore(amendValue, sent);
  }
  if (selectorFlag && selectorLink) UpdateAffectFCode(selectorLink, sent);
}

void CFunCode::DiscardAmendValue() {
  unsigned value = 0;
  {
    std::lock_guard<std::mutex> lock(g_amendMutex);
    value = GetCurValue();
    AtomicStore(amendValue, value);
    AtomicStore(amendPending, BYTE{0});
  }
  if (selectorFlag && selectorLink) UpdateAffectFCode(selectorLink, value);
}

int CFunCode::GetCurrentValue() const {
  const unsigned cur = GetCurValue();
  if (signedFlag && width != kWideWidth && cur > kMaxPositive16) return static_cast<int>(cur - kWordSpan);
  return static_cast<int>(cur);
}

int CFunCode::InitFCodeValue() {
  long long v = std::max(defaultValue, minimum);
  if (signedFlag && width != kWideWidth && v < 0) v += kWordSpan;
  std::lock_guard<std::mutex> lock(g_amendMutex);
  AtomicStore(curValue, static_cast<unsigned>(v));
  AtomicStore(amendValue, static_cast<unsigned>(v));
  AtomicStore(amendPending, BYTE{0});
  return 1;
}

long long CFunCode::UnsignToSign(unsigned raw) const {
  if (!signedFlag) return raw;
  if (width == kWideWidth) return static_cast<int>(raw);
  if (raw <= kMaxPositive16) return raw;
  return static_cast<long long>(raw) - kWordSpan;
}

unsigned CFunCode::SignToUnsign(int value) const {
  if (signedFlag && width != kWideWidth && value < 0) return static_cast<unsigned>(value + static_cast<int>(kWordSpan));
  return static_cast<unsigned>(value);
}

void CFunCode::SetMonitorVarState(int on) {
  // One writer (the window that monitors); the monitor thread only loads it.
  const int n = AtomicLoad(monitorCount);
  if (on) AtomicStore(monitorCount, n + 1);
  else if (n > 0) AtomicStore(monitorCount, n - 1);
}

QString CFunCode::GetFunCodeName() const { return number + " " + name; }
QString CFunCode::GetFunCodeGroupName() const { return groupNumber + " " + groupName; }
QString CFunCode::GetShaftViewFunCodeGroupName() const { return axisViewGroupNumber + " " + groupName; }

int CFunCode::GetFunCodeNum() const {
  const qsizetype dash = number.indexOf('-');
  if (dash < 0) return -1;
  return static_cast<int>(numtext::LeadingInt(number.mid(dash + 1)));
}

QString CFunCode::GetShaftViewFunCodeNum() const {
  if (axisOffset == 0) return number;
  if (number.size() < kAxisTailLength) {
    ShaftNotice(number);
    return number;
  }
  const QString prefix = number.left(number.size() - kAxisTailLength);
  const QString tail = number.right(kAxisTailLength);
  const long long g = static_cast<long long>(HexPart(tail, 0, kGroupDigits)) * 256 +
                      numtext::LeadingInt(tail.mid(kAxisTailLength - kGroupDigits)) - axisOffset;
  if (g < 0) {
    ShaftNotice(number);
    return number;
  }
  const long long index = g % 256;
  const QString group = ZeroFilled("%4llX", static_cast<unsigned long long>(g - index)).left(kGroupDigits);
  return prefix + group + "-" + ZeroFilled("%2lld", index);
}

QString CFunCode::GetShaftViewGroupNum() const {
  if (axisOffset == 0) return groupNumber;
  const qsizetype keep = std::max<qsizetype>(0, groupNumber.size() - kGroupDigits);
  const QString prefix = groupNumber.left(keep);
  const int b = HexPart(groupNumber, keep, kGroupDigits);
  const int c = HexPart(ZeroFilled("%4X", static_cast<unsigned>(axisOffset)), 0, kGroupDigits);
  return prefix + ZeroFilled("%2X", static_cast<unsigned>(b - c));
}
