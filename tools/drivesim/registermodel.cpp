/*
 * Keeps a simulated device's parameter codes and answers register reads and writes on them. A code
 * takes one 16-bit register or two consecutive ones; codes_ holds the codes with their values, and
 * slots_ maps a register address to a code's index and the part of it that register carries. Reads
 * and writes go through slots_ first and then convert between value and register words with
 * RegisterOf and ValueOf. One mutex guards both containers and the write observer.
 */
#include "drivesim/registermodel.h"

#include <set>

namespace drivesim {

CRegisterModel::CRegisterModel() = default;
CRegisterModel::~CRegisterModel() = default;

void CRegisterModel::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  codes_.clear();
  slots_.clear();
}

bool CRegisterModel::AddCode(const tagSimCode& code, QString* error) {
  if (code.width != 16 && code.width != 32) {
    if (error) *error = QStringLiteral("%1: width %2 is neither 16 nor 32").arg(code.name).arg(code.width);
    return false;
  }
  const int registers = code.width / 16;
  // A 32-bit code at 0xFFFF gives 0xFFFF + 2 - 1 = 0x10000 and is refused; without this test the
  // cast below would wrap its second register to 0x0000.
  if (static_cast<int>(code.address) + registers - 1 > 0xFFFF) {
    if (error) *error = QStringLiteral("%1: registers run past 0xFFFF").arg(code.name);
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (int part = 0; part < registers; ++part) {
    const WORD a = static_cast<WORD>(code.address + part);
    if (slots_.count(a)) {
      if (error) {
        *error = QStringLiteral("%1: register 0x%2 already belongs to %3")
                     .arg(code.name)
                     .arg(a, 4, 16, QChar('0'))
                     .arg(codes_[slots_[a].code].name);
      }
      return false;
    }
  }
  // Nothing is stored until each register has proved free, so a refused code leaves no
  // half-claimed registers. Slots refer to codes by index because push_back may move the elements.
  codes_.push_back(code);
  for (int part = 0; part < registers; ++part) {
    slots_[static_cast<WORD>(code.address + part)] = Slot{codes_.size() - 1, part};
  }
  return true;
}

std::size_t CRegisterModel::CodeCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return codes_.size();
}

std::vector<tagSimCode> CRegisterModel::Codes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return codes_;
}

// Part 0 of a 32-bit code is its high word: 0x12345678 gives 0x1234, then 0x5678 for part 1. A
// 16-bit code ignores part.
WORD CRegisterModel::RegisterOf(const tagSimCode& c, qint64 value, int part) {
  const auto raw = static_cast<std::uint32_t>(value);
  if (c.width == 16) return static_cast<WORD>(raw & 0xFFFF);
  return part == 0 ? static_cast<WORD>(raw >> 16) : static_cast<WORD>(raw & 0xFFFF);
}

qint64 CRegisterModel::ValueOf(const tagSimCode& c, WORD high, WORD low) {
  // A 16-bit code arrives in high alone; 0xFFFF reads as -1 when signed and 65535 when not.
  if (c.width == 16) return c.isSigned ? static_cast<qint64>(static_cast<std::int16_t>(high)) : high;
  const std::uint32_t raw = (static_cast<std::uint32_t>(high) << 16) | low;
  return c.isSigned ? static_cast<qint64>(static_cast<std::int32_t>(raw)) : static_cast<qint64>(raw);
}

BYTE CRegisterModel::ReadRegisters(WORD first, int count, std::vector<WORD>& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  out.clear();
  for (int i = 0; i < count; ++i) {
    // An int keeps a range that runs past 0xFFFF from wrapping to register 0.
    const int a = first + i;
    auto it = a <= 0xFFFF ? slots_.find(static_cast<WORD>(a)) : slots_.end();
    if (it == slots_.end()) return kExceptionIllegalAddress;
    const tagSimCode& c = codes_[it->second.code];
    out.push_back(RegisterOf(c, c.value, it->second.part));
  }
  return kExceptionNone;
}

void CRegisterModel::SetWriteObserver(WriteObserver observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(observer);
}

BYTE CRegisterModel::WriteRegisters(WORD first, const std::vector<WORD>& values) {
  WriteObserver observer;
  const BYTE result = WriteLocked(first, values, observer);
  // Called after WriteLocked has released the mutex, so the observer may use the model again
  // without a deadlock.
  if (result == kExceptionNone && observer) observer(first, values);
  return result;
}

BYTE CRegisterModel::WriteLocked(WORD first, const std::vector<WORD>& values, WriteObserver& observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer = observer_;
  // The new register words of every code touched, as (high, low).
  std::map<std::size_t, std::pair<WORD, WORD>> touched;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t a = first + i;
    auto it = a <= 0xFFFF ? slots_.find(static_cast<WORD>(a)) : slots_.end();
    if (it == slots_.end()) return kExceptionIllegalAddress;
    const tagSimCode& c = codes_[it->second.code];
    // Seeding with the present words lets a write to one half keep the other: 0x00010002 with 5
    // written to part 1 becomes 0x00010005.
    auto [entry, fresh] = touched.try_emplace(it->second.code, RegisterOf(c, c.value, 0), RegisterOf(c, c.value, 1));
    (it->second.part == 0 ? entry->second.first : entry->second.second) = values[i];
  }
  // All touched codes are checked on their complete values before the next loop stores any, so a
  // refused write changes nothing.
  for (const auto& [index, words] : touched) {
    const tagSimCode& c = codes_[index];
    if (!c.writable) return kExceptionDeviceFailure;
    const qint64 v = ValueOf(c, words.first, words.second);
    if (v < c.minimum || v > c.maximum) return kExceptionIllegalValue;
  }
  for (const auto& [index, words] : touched) {
    codes_[index].value = ValueOf(codes_[index], words.first, words.second);
  }
  return kExceptionNone;
}

bool CRegisterModel::GetValue(WORD address, qint64& value) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = slots_.find(address);
  if (it == slots_.end()) return false;
  value = codes_[it->second.code].value;
  return true;
}

bool CRegisterModel::SetValue(WORD address, qint64 value) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = slots_.find(address);
  if (it == slots_.end()) return false;
  tagSimCode& c = codes_[it->second.code];
  // The drive's own path: no range or writable check and no observer. The round trip cuts the
  // value to the code's width, so 40000 in a signed 16-bit code becomes -25536.
  c.value = ValueOf(c, RegisterOf(c, value, 0), RegisterOf(c, value, 1));
  return true;
}

}  // namespace drivesim
