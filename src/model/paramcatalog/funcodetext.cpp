// CFunCode: value texts, typed-value parsing, range checks, digits, nibbles
// and bits, option texts and selector links.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "numtext.h"
#include "paramcatalog/funcode.h"
#include "win/cnumber.h"

namespace {

constexpr unsigned kWordSpan = 0x10000;  // 16-bit two's complement offset
constexpr int kWideWidth = 32;
constexpr int kDecimalRadix = 1;  // radix kind of decimal codes
constexpr int kBitsPerValue = 32;
constexpr int kDisplayTypeBitOptions = 3;  // display type whose sub-option lists are keyed by bit number
constexpr int kMaxHexDigits = 8;           // a 32-bit value

// Largest position whose radix power still fits 64 bits.
int MaxPosition(int radix) { return radix == 2 ? 62 : radix == 16 ? 15 : 18; }

// radix^pos in 64 bits (pos within MaxPosition).
std::uint64_t Power(int radix, int pos) {
  std::uint64_t p = 1;
  // The caller must keep pos within MaxPosition, since nothing here stops the product from
  // wrapping. The largest cases are 2^62, 16^15 and 10^18. A pos of 0 gives 1.
  for (int i = 0; i < pos; ++i) p *= static_cast<std::uint64_t>(radix);
  return p;
}

bool HasHexPrefix(const QString& t) { return t.startsWith("0x", Qt::CaseInsensitive); }

// Hexadecimal text as the typed-value readers take it: most significant digit
// first, A-F and a-f as 10-15, any other character as its code minus '0'.
std::uint32_t TypedHex(const QString& text) {
  std::uint32_t v = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    std::uint32_t d;
    if (u >= 'A' && u <= 'F') d = u - 'A' + 10;
    else if (u >= 'a' && u <= 'f') d = u - 'a' + 10;
    else d = static_cast<std::uint32_t>(u) - '0';
    // The arithmetic wraps at 32 bits, so of a longer text only the last eight characters count. A
    // character that is no digit still adds its offset: "1G" gives 16 + 23 = 39.
    v = v * 16 + d;
  }
  return v;
}

// The raw value SetAmendValueByShow reads from a display text.
long long ShowTextRaw(const CFunCode& c, const QString& text) {
  QString t = text;
  if (HasHexPrefix(t)) t = t.mid(2);
  // The prefix is gone by now for decimal codes too, so "0x1f" is read as "1f" and gives 1.
  if (c.radixKind == kDecimalRadix) return numtext::ScaleRound(numtext::LeadingDouble(t), c.decimals);
  // Going through int makes a value with the top bit set negative, so "FFFFFFFF" gives -1.
  return static_cast<int>(TypedHex(t));
}

// Whether the text is one number of the radix and nothing else (blanks around it allowed).
bool IsOneNumber(const QString& text, bool decimal) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  const auto digitsFrom = [&t, &i](bool hex) {
    const qsizetype start = i;
    while (i < t.size()) {
      const char16_t u = t[i].unicode();
      const bool digit = u >= '0' && u <= '9';
      const bool hexDigit = (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
      if (!digit && !(hex && hexDigit)) break;
      ++i;
    }
    return i - start;
  };
  if (!decimal) {
    if (HasHexPrefix(t)) i = 2;
    const qsizetype n = digitsFrom(true);
    // The digit limit matters because TypedHex would silently drop the leading digits of a longer
    // number.
    return n > 0 && n <= kMaxHexDigits && i == t.size();
  }
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so "7." and ".5" pass while "." alone
  // fails. An exponent is left unread and fails the end test, although LeadingDouble would accept
  // it.
  qsizetype n = digitsFrom(false);
  if (i < t.size() && t[i] == '.') {
    ++i;
    n += digitsFrom(false);
  }
  return n > 0 && i == t.size();
}

}  // namespace

// ---- value texts ------------------------------------------------------------

QString CFunCode::GetFunCodeValue(int useCur) const {
  // Prints in decimal whatever the radix kind, so a hexadecimal code holding 0x2AF gives "687".
  // GetFCodeShowValue is the one that follows the radix.
  return numtext::DecimalText(UnsignToSign(useCur ? GetCurValue() : GetAmendValue()), decimals);
}

QString CFunCode::GetFCodeShowValue(int useCur) const {
  return GetShowText(UnsignToSign(useCur ? GetCurValue() : GetAmendValue()));
}

QString CFunCode::GetShowText(long long value) const {
  // Any radix kind other than decimal prints as hexadecimal. The width only pads: -1 in a 16-bit
  // code prints as 0xFFFFFFFF.
  return radixKind == kDecimalRadix ? numtext::DecimalText(value, decimals) : numtext::HexText(value, width);
}

// Reads the text as decimal even for a hexadecimal code, so "0x1f" stores 0. Text without a number
// also stores 0, and the result is 1 either way.
int CFunCode::SetFunCodeValue(const QString& text, int toCur) {
  unsigned raw = static_cast<unsigned>(numtext::ScaleRound(numtext::LeadingDouble(text), decimals));
  // Brings a negative number into the 16-bit form the raw values use: -5 is 0xFFFFFFFB, and adding
  // 0x10000 wraps to 0xFFFB. A 32-bit code keeps its full pattern.
  if (signedFlag && width != kWideWidth && (raw & 0x80000000u)) raw += kWordSpan;
  if (toCur) AtomicStore(curValue, raw);
  else StoreAmend(raw);
  return 1;
}

QString FormatFunCodeValue(int raw, const CFunCode& code) {
  constexpr int kRadixHex = 2;
  constexpr int kMaxFormatDecimals = 4;
  constexpr int kSigned16Max = 0x7FFF;
  constexpr double kRoundingNudge = 0.000005;  // added before printing, as the exchanged files always had it
  int value = raw;
  // 0xFFFE becomes -2 here. A raw value that arrives already negative stays as it is.
  if (code.signedFlag && code.width == 16 && value > kSigned16Max) value -= static_cast<int>(kWordSpan);
  char buf[64];
  if (code.radixKind == kRadixHex) {
    // Unlike GetShowText, this gives neither prefix nor padding: 26 prints as "1A".
    win::CSnprintf(buf, sizeof buf, "%X", static_cast<unsigned>(value));
    return QString::fromLatin1(buf);
  }
  if (code.radixKind != kDecimalRadix) return {};
  if (code.decimals == 0) {
    win::CSnprintf(buf, sizeof buf, "%d", value);
    return QString::fromLatin1(buf);
  }
  // Decimal counts outside 0 to 4 give an empty text, whereas DecimalText clamps them and still
  // prints.
  if (code.decimals < 1 || code.decimals > kMaxFormatDecimals) return {};
  // The nudge is smaller than half of the last place even at four decimals, so it corrects binary
  // fractions without moving an exact value to the next digit.
  win::CSnprintf(buf, sizeof buf, "%.*f", code.decimals, value / numtext::Pow10(code.decimals) + kRoundingNudge);
  return QString::fromLatin1(buf);
}

int CFunCode::SetAmendValueByShow(const QString& text) {
  // Nothing is refused here: a decimal text without a number stores 0. Callers that must reject
  // bad input ask ParseShowText first. For a signed 16-bit code "-5" is stored as 0xFFFB.
  StoreAmend(SignToUnsign(static_cast<int>(ShowTextRaw(*this, text))));
  return 1;
}

bool CFunCode::ParseShowText(const QString& text, long long* raw) const {
  if (!IsOneNumber(text, radixKind == kDecimalRadix)) return false;
  // Uses the same reader as SetAmendValueByShow, so the value checked is the value stored.
  // Trimming is needed because TypedHex would count a blank as a digit. On failure *raw keeps its
  // old content, and raw may be null.
  if (raw) *raw = ShowTextRaw(*this, text.trimmed());
  return true;
}

QString CFunCode::GetDefaultValue() const {
  // The text decides whether there is a default at all. With "-" or no text the number in
  // defaultValue is not shown, even if it is set.
  if (defaultText == "-" || defaultText.isEmpty()) return "-";
  return GetShowText(defaultValue);
}

QString CFunCode::GetFunCodeArea() const {
  // A bound that names another code is shown by that code's number instead of a value, as in
  // "H02-10~300.0". Each side is decided on its own.
  const QString lower = minCodeNumber.isEmpty() ? GetShowText(minimum) : minCodeNumber;
  const QString upper = maxCodeNumber.isEmpty() ? GetShowText(maximum) : maxCodeNumber;
  return lower + "~" + upper;
}

int CFunCode::CheckValueArea(const QString& text) const {
  const QString t = text.trimmed();
  double value = numtext::LeadingDouble(t);
  if (HasHexPrefix(t)) value = HexToInt(t.mid(2));
  // The limits are raw values, so the typed number is scaled first: "0.29" with two decimals
  // becomes 29. Text without a number is checked as 0, and a huge one such as "1e30" saturates far
  // outside the limits.
  const long long raw = numtext::ScaleRound(value, decimals);
  return minimum <= raw && raw <= maximum ? 1 : 0;
}

int CFunCode::ValueEqualDefValue(int useCur) const {
  // A code without a default counts as equal to it, so it never shows up as changed from its
  // default.
  if (defaultText == "-") return 1;
  long long def = defaultValue;
  // The stored values are unsigned patterns, so a negative default must take the same form before
  // comparing: -3 becomes 0xFFFD in a 16-bit code.
  if (signedFlag && width != kWideWidth && def < 0) def += kWordSpan;
  return static_cast<unsigned>(def) == (useCur ? GetCurValue() : GetAmendValue()) ? 1 : 0;
}

unsigned CFunCode::TurnMinUnit(const QString& step) {
  // The comparisons below are strict, so the small addition lifts a step onto the right side of
  // its own limit: "0.1" becomes 0.100005 and gives 1, "1" becomes 1.000005 and gives 0. Steps
  // finer than 0.0001 also give 0.
  const double x = numtext::LeadingDouble(step) + 5e-6;
  if (x > 1) return 0;
  if (x > 0.1) return 1;
  if (x > 0.01) return 2;
  if (x > 0.001) return 3;
  if (x > 0.0001) return 4;
  return 0;
}

int CFunCode::HexToInt(const QString& text) {
  int v = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    int d;
    if (u >= '0' && u <= '9') d = u - '0';
    else if (u >= 'A' && u <= 'F') d = u - 'A' + 10;
    else break;
    // Computed unsigned because eight digits can pass the int range, where signed overflow is
    // undefined. Reading stops at the first character outside 0-9 and A-F, lower-case letters
    // included, so "1f" gives 1.
    v = static_cast<int>(static_cast<unsigned>(v) * 16u + static_cast<unsigned>(d));
  }
  return v;
}

// ---- digits, nibbles and bits -------------------------------------------------

int CFunCode::GetRadixByType(int type) {
  if (type == 1) return 16;
  if (type == 2) return 2;
  return 10;
}

int CFunCode::GetFunCodeOptionValue(int type, int pos, QString& out, int useCur) const {
  const int r = GetRadixByType(type);
  const int v = static_cast<int>(useCur ? GetCurValue() : GetAmendValue());
  // Places count from 1 at the lowest digit; 0 or less asks for the whole value. Only the whole
  // decimal text has the decimal point and sign applied, and hexadecimal digits come out in lower
  // case.
  if (pos <= 0) {
    if (r == 10) out = GetFunCodeValue(useCur);
    else out = QString::number(static_cast<unsigned>(v), r);
    return decimals;
  }
  long long digit = 0;
  if (pos <= MaxPosition(r)) {
    const long long d = static_cast<long long>(Power(r, pos));
    // The remainder cuts off the higher places and the division the lower ones. Place 3 of decimal
    // 1234 has d = 1000, so 234 / 100 gives 2. A place beyond MaxPosition reads as 0.
    digit = (v % d) / (d / r);
  }
  out = QString::number(digit, r);
  return decimals;
}

int CFunCode::SetFunCodeOptionValue(int type, int pos, const QString& text) {
  const int r = GetRadixByType(type);
  long long n = 0;
  if (r == 16) {
    n = static_cast<int>(TypedHex(HasHexPrefix(text) ? text.mid(2) : text));
  } else if (r == 2) {
    const qsizetype len = text.size();
    // Reads from the right, so the last character is bit 0 and "101" gives 5. Any character but
    // '0' sets its bit, and only the last 32 characters count.
    for (qsizetype i = 0; i < len && i < kBitsPerValue; ++i)
      if (text[len - 1 - i] != '0') n |= 1LL << i;
  } else {
    n = numtext::LeadingInt(text);
  }
  if (pos <= 0) {
    // The whole decimal value goes through SetFunCodeValue because it must be scaled by the
    // decimals; n holds only the integer part.
    if (r == 10) return SetFunCodeValue(text, 0);
    // A negative n is stored as 0. The hexadecimal text "-1" is such a case, because '-' counts as
    // -3 and -3 * 16 + 1 is -47.
    StoreAmend(n < 0 ? 0u : static_cast<unsigned>(n));
    return 1;
  }
  // The digit or bit replaces its place in the amend value as it is then: a
  // data service's thread may update the amend value meanwhile.
  if (r == 2) {
    if (pos <= kBitsPerValue) {
      ChangeAmend(
          [](unsigned a, long long n, int pos) {
            // pos is 1 to 32 here, which keeps the shift within 0 to 31. A larger place leaves the
            // amend value alone.
            const unsigned bit = 1u << (pos - 1);
            return n ? (a | bit) : (a & ~bit);
          },
          n, pos);
    }
  } else if (r == 10) {
    if (pos <= MaxPosition(r)) {
      ChangeAmend(
          [](unsigned a, long long n, int pos) {
            const std::uint64_t g = Power(10, pos);
            // Keeps the places above and below and puts n between them. For 1234, place 2 and 7, g
            // is 100, giving 1200 + 4 + 70 = 1274. An n above 9 carries into the higher places.
            return static_cast<unsigned>((a / g) * g + a % (g / 10) + static_cast<std::uint64_t>(n) * (g / 10));
          },
          n, pos);
    }
  } else if (pos <= kBitsPerValue / 4) {
    ChangeAmend(
        [](unsigned a, long long n, int pos) {
          const int shift = 4 * (pos - 1);
          // The nibble is cleared before n is added: 0x1234 with A at place 2 becomes 0x1204, then
          // 0x12A4.
          return (a & ~(0xFu << shift)) + (static_cast<unsigned>(n) << shift);
        },
        n, pos);
  }
  return 1;
}

int CFunCode::ValueIsChanged(int type, int pos) const {
  // Each value is read once, so one call compares the same pair throughout even if a service
  // thread stores new values meanwhile.
  const unsigned amend = GetAmendValue();
  const unsigned cur = GetCurValue();
  if (pos <= 0) return amend != cur ? 1 : 0;
  const int r = GetRadixByType(type);
  if (pos > MaxPosition(r)) return 0;
  const std::uint64_t c = Power(r, pos);
  const std::uint64_t d = c / static_cast<std::uint64_t>(r);
  // Compares a single digit. With 0x1234 and 0x1284, hexadecimal place 2 differs (3 and 8) while
  // place 1 is 4 in both.
  return (amend % c) / d != (cur % c) / d ? 1 : 0;
}

// ---- options ------------------------------------------------------------------

std::vector<tagParamOption>* CFunCode::GetFunCodeOptionList(int /*type*/, int pos) {
  if (pos == 0) return &options;
  long long place;
  // The same pos means different keys: pos 3 looks for option value 2 (bit 2) in the bit display
  // type, but for 100 (the hundreds) in the others. The list returned is the code's own, not a
  // copy.
  if (displayType == kDisplayTypeBitOptions) place = pos - 1;
  else if (pos >= 1 && pos <= 10) place = static_cast<long long>(Power(10, pos - 1));
  else return nullptr;
  for (tagParamOption& o : options)
    if (o.value == place) return &o.subOptions;
  return nullptr;
}

int CFunCode::ParserValue(int raw, QString& out) const {
  if (parseKind == kParseNumber) {
    out = GetShowText(UnsignToSign(static_cast<unsigned>(raw)));
    return 1;
  }
  if (parseKind == kParseOptionList) {
    // Only an empty option list clears the text and returns 0. A value that matches no option
    // returns 1 and leaves the caller's text as it was, so the result does not tell whether a name
    // was found.
    if (options.empty()) {
      out = "";
      return 0;
    }
    for (const tagParamOption& o : options)
      if (o.value == raw) {
        out = o.text;
        break;
      }
    return 1;
  }
  return 1;
}

int CFunCode::ParserBit(int bit, const tagParamOption& option, QString& out) const {
  // Only kind 1 takes its texts from the sub-options. There a bit without a matching entry returns
  // 0 and leaves out unchanged.
  if (option.kind != 1) {
    out = bit == 1 ? "TRUE" : "FALSE";
    return 1;
  }
  for (const tagParamOption& s : option.subOptions)
    if (s.value == bit) {
      out = s.text;
      return 1;
    }
  return 0;
}

int CFunCode::ParserDrop(int value, const tagParamOption& option, QString& out) const {
  if (option.subOptions.empty()) {
    out = "";
    return 0;
  }
  // Returns 1 without touching out, as does a value that no sub-option carries.
  if (option.kind != 1) return 1;
  for (const tagParamOption& s : option.subOptions)
    if (s.value == value) {
      out = s.text;
      break;
    }
  return 1;
}

int CFunCode::ParserValue(int raw, QStringList& bitTexts) const {
  if (parseKind != kParseBitList || options.empty()) return 0;
  // Unsigned, so that testing bit 31 does not shift a negative number.
  const unsigned u = static_cast<unsigned>(raw);
  for (const tagParamOption& o : options) {
    if (o.value < 0 || o.value >= kBitsPerValue || o.value >= bitTexts.size()) continue;  // no such bit or slot
    ParserBit(static_cast<int>((u >> o.value) & 1u), o, bitTexts[o.value]);
  }
  return 1;
}

QString* CFunCode::GetSegAddr(const tagParamOption& option, tagFiveSegValue* seg) const {
  if (!seg) return nullptr;
  // The result points at the first text of a place, and the caller indexes the place's bits from
  // it. Any value outside the four listed lands on the units.
  switch (option.value) {
    case 10: return seg->texts[1];
    case 100: return seg->texts[2];
    case 1000: return seg->texts[3];
    case 10000: return seg->texts[4];
    default: return seg->texts[0];
  }
}

int CFunCode::ParserValue(int raw, tagFiveSegValue* seg) const {
  if (options.empty()) return 0;
  if (parseKind != kParseFiveSeg || !seg) return 1;
  constexpr int kBitPlaceKind = 2;  // the digit place is a set of bits
  for (const tagParamOption& o : options) {
    if (o.subOptions.empty()) continue;
    QString* slot = GetSegAddr(o, seg);
    // The digit at the option's place (places other than 10..10000 are the
    // units); the bits of that digit name the texts of the place.
    const long long place = slot == seg->texts[0] ? 1 : o.value;
    // For raw 21 and place 10 this is 21 % 100 / 10 = 2, so of the tens texts bit 1 is TRUE and
    // bit 0 is FALSE.
    const long long part = (static_cast<long long>(raw) % (place * 10)) / place;
    if (o.kind != kBitPlaceKind) continue;  // a place of named choices has no bit texts
    for (const tagParamOption& s : o.subOptions) {
      if (s.value < 0 || s.value >= kFiveSegBits) continue;  // beyond the four texts of a place
      ParserBit(static_cast<int>((part >> s.value) & 1), s, slot[s.value]);
    }
  }
  return 1;
}

// ---- selector links -------------------------------------------------------------

void CFunCode::UpdateAffectFCode(tagVariableFCode* link, unsigned value) {
  if (!link || link->kind != 1) return;
  // A value that no selector column lists falls back to the first column.
  qsizetype column = 0;
  for (qsizetype i = 0; i < link->selectorValues.size(); ++i)
    if (static_cast<unsigned>(numtext::LeadingInt(link->selectorValues[i])) == value) {
      column = i;
      break;
    }
  for (tagAffectFCode& e : link->entries) {
    if (!e.code || column >= e.texts.size()) continue;  // no code, or no text for this column
    if (e.kind == 1) {
      e.code->unit = e.texts[column];
    } else if (e.kind == 0) {
      // The decimals must be set before the range text is built, because GetFunCodeArea prints
      // with them: step "0.01" gives 2, and limits 0 to 1000 become "0.00~10.00".
      e.code->decimals = static_cast<int>(TurnMinUnit(e.texts[column]));
      e.code->rangeText = e.code->GetFunCodeArea();
    }
  }
}
