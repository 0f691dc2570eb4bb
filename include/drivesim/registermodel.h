// CRegisterModel: the simulated drive's registers, built from a list of codes
// (a 16-bit code holds one register, a 32-bit code two, high word first).
// Reads and writes answer with a Modbus exception code (0 = done); a write is
// checked whole before anything changes. Thread-safe.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "win/types.h"

namespace drivesim {

// Modbus exception codes the model answers with.
constexpr BYTE kExceptionNone = 0;
constexpr BYTE kExceptionIllegalFunction = 0x01;
constexpr BYTE kExceptionIllegalAddress = 0x02;
constexpr BYTE kExceptionIllegalValue = 0x03;
constexpr BYTE kExceptionDeviceFailure = 0x04;

// One parameter of the model.
struct tagSimCode {
  QString name;      // number text, e.g. "H00-00"
  WORD address = 0;  // first register
  int width = 16;    // 16 or 32 bits
  bool isSigned = false;
  qint64 minimum = 0;  // raw range, inclusive
  qint64 maximum = 0xFFFF;
  qint64 value = 0;  // initial raw value
  bool writable = true;
};

class CRegisterModel {
 public:
  CRegisterModel();
  ~CRegisterModel();
  CRegisterModel(const CRegisterModel&) = delete;
  CRegisterModel& operator=(const CRegisterModel&) = delete;

  void Clear();
  // Adds a code; false (and `error`) when its registers overlap another code
  // or its width is neither 16 nor 32.
  bool AddCode(const tagSimCode& code, QString* error = nullptr);
  std::size_t CodeCount() const;
  std::vector<tagSimCode> Codes() const;  // with their current values

  // `count` registers from `first` into `out`; 0x02 when one of them is no
  // code's register.
  BYTE ReadRegisters(WORD first, int count, std::vector<WORD>& out) const;
  // Writes the registers from `first`; 0x02 for a register of no code, 0x04
  // for a read-only code, 0x03 for a value outside a code's range (a 32-bit
  // code written in part is checked with its other half as it stands).
  BYTE WriteRegisters(WORD first, const std::vector<WORD>& values);

  // The raw value of the code at `address`; false when there is none.
  bool GetValue(WORD address, qint64& value) const;
  // Sets a code's raw value, bypassing range and write checks (tools, tests).
  bool SetValue(WORD address, qint64 value);
  // Told of every accepted write (its first register and values), after it
  // was done and outside the model's lock. Null: nobody is told.
  using WriteObserver = std::function<void(WORD first, const std::vector<WORD>& values)>;
  void SetWriteObserver(WriteObserver observer);

 private:
  struct Slot {
    std::size_t code;  // index into codes_
    int part;          // 0: the only or high register, 1: the low register of a 32-bit code
  };
  static WORD RegisterOf(const tagSimCode& c, qint64 value, int part);
  static qint64 ValueOf(const tagSimCode& c, WORD high, WORD low);
  BYTE WriteLocked(WORD first, const std::vector<WORD>& values, WriteObserver& observer);

  mutable std::mutex mutex_;
  WriteObserver observer_;
  std::vector<tagSimCode> codes_;
  std::map<WORD, Slot> slots_;
};

}  // namespace drivesim
