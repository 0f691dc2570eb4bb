// CFunCode: one drive parameter ("function code", for example "H02-00").
//
// A code holds its definition as the device's definition files give it, its
// current value as last read from the drive, the amend (pending) value that
// the next write sends, and the links through which other codes give its
// limits or change its unit and decimals. The parameter set
// (CFunCodeInterface) creates and owns the codes of a device; windows, data
// services and oscilloscopes borrow them and may also make scratch codes of
// their own (default constructor, then number, width and address set directly).
//
// Raw values: current and amend value hold the register contents as an
// unsigned 32-bit number. A signed 16-bit code keeps a negative number as its
// 16-bit two's complement (-1 is 0xFFFF); a signed 32-bit code keeps the
// 32-bit two's complement. Minimum, maximum and default are signed numbers as
// the definition gives them.
//
// What a user set is what is written: an amend value that was set (an edit,
// an import, a page's value before its write) stays pending until it is
// written, discarded, or a read finds the drive holding it. A read
// (heartbeat, monitor, a page's poll) updates the current value and lets the
// amend value follow it only while nothing is pending (AmendFollowsRead), so
// a read on another thread never replaces the value the next write sends,
// even one equal to the current value the drive has meanwhile left.
//
// The fields are public: other deliverables read them directly. Field order is
// part of the interface (append, never reorder). Values are word-sized and
// always written whole, so a data-service thread may store a value while a
// window reads it; the amend value and its pending mark change together
// under one lock.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

#include "paramcatalog/paramrecords.h"
#include "win/types.h"

class CFunCode {
 public:
  // ---- definition -------------------------------------------------------
  QString number;          // group number + "-" + index ("H02-00")
  QString name;            // language-dependent
  QString groupNumber;     // "H02"
  QString groupName;       // language-dependent
  QString remark;          // third language text; home-page codes: the register address as text
  int signedFlag = 0;      // non-zero: the raw value is signed
  int changeAttr = 0;      // 0 any time, 1 at stop, 2 read only
  QString changeAttrText;  // texts 356, 357, 358 (set when the set is loaded)
  int width = 16;          // 16 or 32 bits
  unsigned regAddr = 0;    // address in the drive's register space
  int attribute = 0;       // 1 immediately, 2 after stop, 3 after power cycle
  QString attributeText;   // texts 897, 898, 899, " - " otherwise (set when the set is loaded)
  int minimum = 0;         // raw lower limit
  int maximum = 0;         // raw upper limit
  QString minCodeNumber;   // code whose value is the dynamic lower limit; empty when fixed
  QString maxCodeNumber;
  QString rangeText;
  int defaultValue = 0;  // raw default
  QString defaultText;   // "-" when the code has no default
  int decimals = 0;      // raw = shown value x 10^decimals
  int displayType = 0;   // how windows show and edit the code; 5..8 are terminal codes
  QString unit;
  int displayFlag = 1;           // 1: the parameter list shows the code (not read by the parameter model)
  int termState = 0;             // on/off state of the terminal this code configures
  int termFunState = 0;          // whether the function assigned to that terminal is active
  int termLogicFlag = 0;         // 1 when the assigned function number is above 1000
  int noticeFlag = 0;            // the definition's flag (the tuning pages read it)
  int radixKind = 1;             // 1 decimal; any other value hexadecimal
  int parseKind = kParseNumber;  // 0 number, 1 option list, 2 bit list, 510 five-segment
  int accessLevel = 0;
  std::vector<tagParamOption> options;
  int selectorFlag = 0;                      // 1: the value selects other codes' unit or decimals
  tagVariableFCode* selectorLink = nullptr;  // borrowed from the parameter set
  BYTE readOk = 0;                           // the last read of this code succeeded (set by the data services)
  QString commErrorText;                     // set by the data services when a read fails
  QString axisViewNumber;                    // number as an axis view shows it (set when the set is loaded)
  QString axisViewGroupNumber;
  int groupValue = 0;  // the definition group's value, not interpreted
  int axisOffset = 0;  // register offset of the code's axis; 0 for a plain device
  // ---- values -----------------------------------------------------------
  unsigned curValue = 0;        // raw value as last read from the drive
  unsigned amendValue = 0;      // raw value to be written
  CFunCode* minCode = nullptr;  // dynamic lower limit; borrowed; null when fixed
  CFunCode* maxCode = nullptr;
  int monitorCount = 0;   // number of real-time monitors that use the code
  BYTE amendPending = 0;  // the amend value was set and is not yet written, discarded or read back (see above)
  // A command register (a run command, a strobe, a control word: see
  // paramcatalog/commandregisters.h): pages write it on a press; a download,
  // an import or a workbook never does. Set when the set is loaded.
  BYTE commandRegister = 0;

  // ---- construction -------------------------------------------------------
  CFunCode() = default;
  CFunCode(const CFunCode& other) = default;  // every field, values and links included
  // A fresh code from a definition: every field but the amend value (left 0);
  // the current value becomes the default (+ 0x10000 when negative and not 32 bits wide).
  explicit CFunCode(const CFunCode* definition);
  // Copies the definition part only (see the .cpp); values, links, texts of
  // the attributes and terminal fields of the target stay.
  CFunCode& operator=(const CFunCode& other);
  ~CFunCode() = default;

  // ---- values (raw) -------------------------------------------------------
  // The value accessors load and store the whole word atomically, so a data
  // service's thread and a window may use them at once.
  unsigned GetCurValue() const { return AtomicLoad(curValue); }
  void SetCurValue(unsigned value) { AtomicStore(curValue, value); }
  unsigned GetAmendValue() const { return AtomicLoad(amendValue); }
  // Applies the selector link first (when this code is a selector), then
  // stores the value as pending (as do the other ways of setting it below).
  void SetAmendValue(unsigned value);
  // Whether an amend value set is pending: neither written nor discarded,
  // and not yet read back from the drive.
  bool IsAmendPending() const { return AtomicLoad(amendPending) != 0; }
  // After a successful read (the data services): the amend value becomes the
  // current value (through the selector link) unless an amend value is
  // pending; a pending value the drive now holds is pending no more.
  void AmendFollowsRead();
  // After a successful write of `sent` (the data services): the current
  // value becomes `sent`; the amend value is pending no more unless the user
  // set another value while the write was on the line, which the next write
  // then sends. With nothing pending the amend value follows `sent`.
  void AmendWritten(unsigned sent);
  // The user's or a page's choice to take what the drive holds: the amend
  // value becomes the current value (through the selector link); nothing is
  // pending any more.
  void DiscardAmendValue();
  // The current value as a signed number (16-bit sign handling).
  int GetCurrentValue() const;
  // Current and amend value = larger of default and minimum. Returns 1.
  int InitFCodeValue();
  long long UnsignToSign(unsigned raw) const;
  unsigned SignToUnsign(int value) const;

  // ---- monitor reference count ------------------------------------------------
  void SetMonitorVarState(int on);
  int GetMonitorVarValue() const { return AtomicLoad(monitorCount); }
  int GetMonitorVarState() const { return AtomicLoad(monitorCount) > 0 ? 1 : 0; }

  // ---- read flag (set by the data services) ---------------------------------------
  bool IsReadOk() const { return AtomicLoad(readOk) != 0; }
  void SetReadOk(bool ok) { AtomicStore(readOk, static_cast<BYTE>(ok ? 1 : 0)); }

  // ---- dynamic limits -----------------------------------------------------
  void SetMinFCodePtr(CFunCode* code) { minCode = code; }
  void SetMaxFCodePtr(CFunCode* code) { maxCode = code; }
  CFunCode* GetMinFCodePtr() const { return minCode; }
  CFunCode* GetMaxFCodePtr() const { return maxCode; }

  // ---- names and numbers --------------------------------------------------
  QString GetFunCodeName() const;                // number + " " + name
  QString GetFunCodeGroupName() const;           // group number + " " + group name
  QString GetShaftViewFunCodeGroupName() const;  // axis-view group number + " " + group name
  int GetFunCodeNum() const;                     // decimal index after the first "-"; -1 without "-"
  QString GetShaftViewFunCodeNum() const;
  QString GetShaftViewGroupNum() const;

  // ---- value texts ----------------------------------------------------------
  QString GetFunCodeValue(int useCur) const;    // signed decimal with the code's decimals
  QString GetFCodeShowValue(int useCur) const;  // decimal or hexadecimal by radix kind
  // A signed value of the code (a limit, the default) in the form the code's
  // value is shown in: decimal with the code's decimals, or "0x" and width/4
  // hexadecimal digits. Every page shows value, default and limits this way.
  QString GetShowText(long long value) const;
  int SetFunCodeValue(const QString& text, int toCur);
  // A display text (decimal with the code's decimals, or hexadecimal digits
  // with an optional "0x" by the radix) into the amend value, rounded to the
  // code's last decimal; lenient: the number the text starts with. 1.
  int SetAmendValueByShow(const QString& text);
  // The raw value a display text stands for, exactly as SetAmendValueByShow
  // reads it (before the 16-bit two's complement of a signed code), so that a
  // value checked with it is the value stored: true when the text
  // is one number of the code's radix and nothing else (blanks around it
  // allowed): decimal "[+-]digits[.digits]" or "[+-].digits", or up to eight
  // hexadecimal digits after an optional "0x". An empty text, a lone sign,
  // "1-2", "1.2.3" and the like give false and leave *raw as it was.
  bool ParseShowText(const QString& text, long long* raw) const;
  QString GetDefaultValue() const;
  // Lower + "~" + upper: each side the code that gives the limit, else the
  // limit in the code's own radix (GetShowText).
  QString GetFunCodeArea() const;
  int CheckValueArea(const QString& text) const;
  int ValueEqualDefValue(int useCur) const;
  static unsigned TurnMinUnit(const QString& step);
  static int HexToInt(const QString& text);

  // ---- digits, nibbles and bits (type 0 decimal, 1 hexadecimal, 2 bit; pos from 1, 0 = whole)
  static int GetRadixByType(int type);
  int GetFunCodeOptionValue(int type, int pos, QString& out, int useCur) const;
  int SetFunCodeOptionValue(int type, int pos, const QString& text);
  int ValueIsChanged(int type, int pos) const;

  // ---- options ------------------------------------------------------------
  std::vector<tagParamOption>* GetFunCodeOptionList(int type, int pos);
  int ParserValue(int raw, QString& out) const;
  // Texts of every bit of a bit-list code, each into the entry of its bit
  // number; bits beyond the list's size are left out.
  int ParserValue(int raw, QStringList& bitTexts) const;
  int ParserValue(int raw, tagFiveSegValue* seg) const;
  int ParserBit(int bit, const tagParamOption& option, QString& out) const;
  int ParserDrop(int value, const tagParamOption& option, QString& out) const;
  // The four texts of the digit place that the option names.
  QString* GetSegAddr(const tagParamOption& option, tagFiveSegValue* seg) const;

  // ---- selector links -------------------------------------------------------
  void UpdateAffectFCode(tagVariableFCode* link, unsigned value);

  // Reports a code whose axis-view number cannot be formed. The default
  // handler writes the text to the log; a windowed program installs one that
  // shows a message box. Pass null to return to the default.
  using NoticeHandler = void (*)(const QString& text);
  static void SetNoticeHandler(NoticeHandler handler);

 private:
  // Stores an amend value set (not read) and marks it pending, under the
  // amend lock.
  void StoreAmend(unsigned value);
  // The same for a value made from the amend value as it is under the lock:
  // change(amend, n, pos).
  using AmendChange = unsigned (*)(unsigned amend, long long n, int pos);
  void ChangeAmend(AmendChange change, long long n, int pos);

  template <class T>
  static T AtomicLoad(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
  }
  template <class T>
  static void AtomicStore(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
  }
};

// The display text of a raw parameter value as the exchanged files, the
// reports and the trial-run pages print it: the raw value is taken as a
// signed 32-bit number, and a signed 16-bit code's value above 32767 as
// negative (65536 less). Radix 2 prints upper-case hexadecimal without prefix
// or padding ("%X"); radix 1 prints decimals 0 as "%d" and decimals 1 to 4 as
// the value divided by 10^decimals, plus 0.000005, with that many digits
// after the point; any other radix or decimals give an empty text.
QString FormatFunCodeValue(int raw, const CFunCode& code);
