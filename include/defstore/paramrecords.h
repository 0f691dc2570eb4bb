// The plain records of a device's parameter definitions.
//
// These are the records that the definition reader (DefStore, IFunParamCatalog)
// fills from a device's definition files and that the parameter set
// (CFunCodeInterface, include/paramcatalog) hands out to windows, data
// services and oscilloscopes. They are plain data: copying one copies its
// texts and lists, and the CFunCode pointers in them are borrowed from the
// parameter set that owns the codes (they stay valid while that set lives;
// DefStore leaves them null). Field order is part of the interface between
// deliverables: append, never reorder.
//
// The XML that fills each record is documented in platform/defstore/SCHEMA.md.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class CFunCode;

// Access-limit level handed to the definition reader when a set is loaded.
// 0 reads every code; a level n > 0 leaves out codes whose access level is
// above n. Every caller of the workbench passes 0.
enum EnumFCLimitType : int { FCLimitAll = 0 };

// Parse kinds of a code (CFunCode::parseKind).
enum : int {
  kParseNumber = 0,        // plain number
  kParseOptionList = 1,    // one value out of an option list
  kParseBitList = 2,       // every option names one bit
  kParseFiveSeg = 510,     // five decimal digit places, each a set of bits or a choice
  kParseFiveSegAlt = 516,  // segment value of the parameter list's own editor (not decoded here)
};

// One option of a code: a value out of a list, a bit of a bit list, or a digit
// place of a five-segment code (1, 10, 100, 1000, 10000).
struct tagParamOption {
  int value = 0;  // option value; bit number (bit list); digit place (five-segment)
  QString text;   // language-dependent text
  int kind = 0;   // 1: the entry has named sub-options; five-segment places: 2 = the place is a set of bits
  std::vector<tagParamOption> subOptions;
};

// Texts of a five-segment code: five digit places (units, 10, 100, 1000,
// 10000), four texts each (one per bit of the digit).
constexpr int kFiveSegPlaces = 5;
constexpr int kFiveSegBits = 4;
struct tagFiveSegValue {
  QString texts[kFiveSegPlaces][kFiveSegBits];
};

// One code as the main definition file gives it (DefStore fills it; the
// language file replaces name, group name, remark and option texts).
struct tagFCodeDefine {
  // Every field has its initializer; a constructor of our own spares the zero
  // fill that value-initialization would do first (a definition makes thousands).
  tagFCodeDefine() {}
  QString number;  // "H02-00"
  QString name;
  QString groupNumber;  // "H02"
  QString groupName;
  QString remark;  // third language text; home-page codes: the register address as text
  int signedFlag = 0;
  int changeAttr = 0;  // 0 any time, 1 at stop, 2 read only
  int width = 16;      // 16 or 32 bits
  unsigned regAddr = 0;
  int attribute = 1;  // 1 immediately, 2 after stop, 3 after power cycle
  int minimum = 0;
  int maximum = 0;
  QString minCodeNumber;  // code whose value is the dynamic lower limit (empty: fixed)
  QString maxCodeNumber;
  QString rangeText;
  int defaultValue = 0;
  QString defaultText;  // "-" when the code has no default
  int decimals = 0;
  int displayType = 0;
  QString unit;
  int reserved = 0;    // read by no operation of the parameter model
  int noticeFlag = 0;  // the definition's flag, copied into CFunCode::noticeFlag
  int command = 0;     // 1: a command register (written by a page on a press, never by a download)
  int radixKind = 1;   // 1 decimal, other values hexadecimal
  int parseKind = kParseNumber;
  int accessLevel = 0;
  std::vector<tagParamOption> options;
};

// One group of the main definition file.
struct tagFCodeGroup {
  std::vector<tagFCodeDefine> codes;
  int groupValue = 0;  // copied into every code of the group, not interpreted
  int axisOffset = 0;  // register offset of the axis the group belongs to; 0 for a plain device
};

// A terminal-state or terminal function-state entry ("_SPECIAL.xml").
struct tagTermsStatusFCode {
  QString number;            // status code
  int kind = 0;              // 1 DI states, 2 DO states, 3 second DI list, 4 second DO list
  int value = 0;             // not read by the parameter model
  int firstFunction = 0;     // number of the function reported by bit 0 (function-state entries)
  CFunCode* code = nullptr;  // linked at load: the LAST code with that number
};

// One selectable oscilloscope channel variable.
struct tagChannelPar {
  int id = 0;          // the variable's number in the drive's oscilloscope protocol
  QString name;        // language-dependent
  int signedFlag = 0;  // a raw sample is a signed 16-bit value
  float scale = 1.0f;  // value of one count
  int decimals = 0;
  int minimum = 0;
  int maximum = 0;
  int oscFlag = 0;           // offered as a channel variable by the inverter and array scopes
  int triggerFlag = 0;       // offered as a trigger object
  int moduleOscFlag = 0;     // offered by the module and gang scopes
  QString unit;              // language-dependent
  QString number;            // code the channel shows (may be empty)
  CFunCode* code = nullptr;  // linked at load: the LAST code with that number
};

// One bit channel: sixteen named bits of one variable.
constexpr int kBitChannelBits = 16;
struct tagBitChannel {
  int flag = 0;
  int id = 0;  // low byte written to the drive when the bit channel is chosen
  QString name;
  QString bits[kBitChannelBits];
};

// One trigger object.
struct tagTriger {
  QString name;
  int id = 0;
};

// The oscilloscope description of a device.
struct tagOscParInfo {
  std::vector<tagChannelPar> channels;
  std::vector<tagBitChannel> bitChannels;
  std::vector<tagTriger> triggers;
};

// A status entry of the monitor control record: a status code and the digit
// field of its value that holds the state.
struct tagStatusEntry {
  CFunCode* code = nullptr;  // made at load (a bare code at the entry's address)
  QString number;
  unsigned regAddr = 0;
  int kind = 0;          // 1 hexadecimal digits, 2 binary digits, other: decimal digits
  int digitOffset = -1;  // negative: the entry holds no field (so it is for an entry the definition leaves out)
  int digitCount = 0;    // 0: every digit from the offset up
  int lastValue = 0;     // raw value as last parsed
  bool present = false;  // the definition names this entry
};

// The run-status entry: a status entry with one text and one flag per state.
struct tagRunStatusEntry : tagStatusEntry {
  QStringList texts;       // language-dependent, one per state
  std::vector<int> flags;  // 1: the state counts as running
};

// The fourth status entry: a status word with named values.
struct tagStatusWordEntry {
  CFunCode* code = nullptr;
  QString number;
  unsigned regAddr = 0;
  int kind = 0;
  QStringList texts;  // language-dependent, one per value
  std::vector<int> values;
  bool present = false;
};

// One command button of the monitor pane.
struct tagMonitorCommand {
  unsigned regAddr = 0;
  QString name;   // language-dependent
  int value = 0;  // value written
  int kind = 0;   // 1, 2, 3 a direct write, 4 a tuning command, other: no action
  int width = 0;  // button size in pixels
  int height = 0;
};

// The monitor control record of a parameter set.
struct tagMonitorControl {
  tagRunStatusEntry runStatus;
  tagStatusEntry fault;
  tagStatusEntry faultSub;
  tagStatusWordEntry statusWord;
  std::vector<tagMonitorCommand> commands;
};

// A software-version entry.
struct tagDeviceVersion {
  QString number;
  CFunCode* code = nullptr;  // a copy of the code, owned by the parameter set
  QString label;             // "DSP", "FPGA", ...
  int kind = 0;              // 0 decimal version, 1 hexadecimal
};

// A unit override: the unit of a code replaced by a language-dependent text.
struct tagUnitOverride {
  QString number;
  QString unit;
};

// A tuning-code entry.
struct tagTUNE {
  int value = 0;
  QString number;
  CFunCode* code = nullptr;  // linked at load: the first code with that number
};

// A fault description.
struct tagErrorInfo {
  int code = 0;  // fault code as the drive reports it
  QString name;
  QString cause;
  QString remedy;
};

// One affected code of a selector link.
struct tagAffectFCode {
  QString number;
  CFunCode* code = nullptr;  // linked at load; null when no code has that number
  int value = 0;             // read by no operation
  QStringList texts;         // one per selector value
  int kind = 0;              // 0: the text is a step ("0.01") that sets decimals and range; 1: the text is the unit
};

// A selector link ("_DYNAMIC.xml"): the selector code's value chooses the
// unit or the decimals of the affected codes.
struct tagVariableFCode {
  int kind = 0;  // 1 follows the selector's value; 0 applied once at load
  QString selectorNumber;
  CFunCode* selector = nullptr;  // linked at load
  int value = 0;                 // read by no operation
  QStringList selectorValues;    // decimal integers, in the order of the entries' text columns
  QString remark;                // read by no operation
  std::vector<tagAffectFCode> entries;
};

// An industry-application entry ("_APP.xml").
struct tagIndustryAppFCode {
  QString number;
  CFunCode* code = nullptr;  // linked at load: the first code with that number
  int appId = 0;
  int value = 0;
};

// A PDO code pair ("_DPFuntion.xml"): number and register address as decimal text.
struct tagPDOFCode {
  QString number;
  QString address;
};

// One entry of a PDO group: the two codes that hold word 1 and word 2.
struct tagPDOEntryDefine {
  int key = 0;
  QString number1;
  QString address1;
  QString number2;
  QString address2;
};

// A PDO group as the definition gives it.
struct tagPDOGroupDefine {
  int key = 0;
  std::vector<tagPDOEntryDefine> entries;
};
