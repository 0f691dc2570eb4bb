// CServoCamTable: the cam table of the simulated servo drive.
//
// The drive keeps up to kCamTableEntries entries of six registers each:
// master (32 bits) at A, slave (32 bits) at A + 2, speed (16 bits, signed)
// at A + 4 and segment code (16 bits: 0 Poly, 1 Linear) at A + 5, where
// A(k) = 0x1E00 + (k div 16) · 0x100 + (k mod 16) · 6. So the table covers
// 0x1E00 to 0x2E5F, sixteen entries at the start of every block of 0x100
// registers; the registers between the blocks' entries belong to no code.
// The table is part of the drive's model only: no definition file names it.
//
// Named faults (SetFault / FaultNames):
//   none         entries are stored as written
//   store_other  the next `count` writes of table words are acknowledged but
//                the drive stores the value plus one (a drive that says yes
//                and keeps something else)
// Thread-safe.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <mutex>

#include "win/types.h"

namespace drivesim {

constexpr WORD kCamTableFirst = 0x1E00;
constexpr int kCamTableEntries = 272;
constexpr int kCamEntryWords = 6;
constexpr int kCamEntriesPerBlock = 16;
constexpr WORD kCamCountRegister = 0x1B08;  // H1B-08: the number of valid entries

// The first register of entry k (0 .. kCamTableEntries − 1).
WORD CamEntryAddress(int k);

struct tagSimCamEntry {
  std::int32_t master = 0;
  std::int32_t slave = 0;
  std::int16_t speed = 0;
  WORD segment = 0;
  bool operator==(const tagSimCamEntry&) const = default;
};

class CServoCamTable {
 public:
  // The register is a word of an entry.
  static bool Owns(WORD address);

  WORD Read(WORD address) const;
  // 0 done, else the servo's error code (out of range: a segment code other
  // than 0 or 1).
  BYTE Write(WORD address, WORD value);

  // Entry k as the drive holds it; `lowWordFirst` as the drive's word order.
  tagSimCamEntry Entry(int k, bool lowWordFirst = false) const;
  void SetEntry(int k, const tagSimCamEntry& entry);
  void Clear();

  bool SetFault(const QString& name, int count = 1);
  static QStringList FaultNames();

 private:
  mutable std::mutex mutex_;
  std::array<WORD, kCamTableEntries * kCamEntryWords> words_{};
  int storeOther_ = 0;
};

}  // namespace drivesim
