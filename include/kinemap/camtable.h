// The drive's cam table: entry addresses, the tables built from key points
// for the standard and the special write, and the CSV text of a table read
// back. Pure functions.
//
// Registers (the drive's own numbers; 32-bit values take two registers):
//   0x1B00 master unit amount (16)   0x1B01 master pulse count (32)
//   0x1B03 slave unit amount (16)    0x1B04 slave pulse count (32)
//   0x1B08 number of table entries (16)
//   0x1E00 ... the table: entry k at A(k), master (32) at A, slave (32) at
//          A + 2, speed (16, signed) at A + 4, segment code (16) at A + 5;
//          sixteen entries to a block of 0x100 registers.
//
// Standard table: entry 0 is (0, 0) whatever the first key point holds;
// masters and slaves ×1000, speeds ×100, segment code 1 for a Linear key
// point (type 0) and 0 otherwise. Special table: masters ×100, slaves as
// they are, reduced to a valid-point count N (3 .. 270) by the spreadsheet
// or the crank rule. A scaled value within rounding error of a whole number
// is that number (32.3 gives 32300), any other is truncated toward zero
// (−1.234 speed gives −123). Every table is checked whole before it is
// used: a value that does not fit its register, a value that is not a
// number, or a master that does not lie after the one before refuses the
// table and names the key point.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "motionkit/ecamalgorithm.h"

namespace kinemap {

constexpr unsigned kRegMasterUnits = 0x1B00;
constexpr unsigned kRegMasterPulses = 0x1B01;
constexpr unsigned kRegSlaveUnits = 0x1B03;
constexpr unsigned kRegSlavePulses = 0x1B04;
constexpr unsigned kRegEntryCount = 0x1B08;
constexpr unsigned kRegTableFirst = 0x1E00;

constexpr int kStandardTableLimit = 272;
constexpr int kSpecialTableLimit = 270;
constexpr int kSpecialMinPoints = 3;
constexpr double kStandardScale = 1000.0;  // masters and slaves of the standard table
constexpr double kSpeedScale = 100.0;
constexpr double kSpecialMasterScale = 100.0;

// Entry k's first register.
unsigned ECamEntryAddress(int k);

struct tagECamDriveEntry {
  std::int32_t master = 0;
  std::int32_t slave = 0;
  std::int16_t speed = 0;
  std::uint16_t segment = 0;  // 0 Poly, 1 Linear
  bool operator==(const tagECamDriveEntry&) const = default;
};

// How the special write reduces its points (the page's special-write mode).
enum class ESpecialMode { None = 0, Sheet = 1, Crank = 2 };

// Why a table was refused, and where.
struct tagECamTableProblem {
  enum Kind {
    kNone,
    kTooMany,        // more entries than the table holds
    kMasterRange,    // a master does not fit its register
    kSlaveRange,     // a slave does not fit its register
    kSpeedRange,     // a speed does not fit its register
    kNotIncreasing,  // a master does not lie after the one before
    kNotANumber,     // a value is not a finite number
    kCountRange,     // a valid-point count outside 3 .. 270
    kIndexBeyond,    // the crank rule names a point the list does not have
  };
  Kind kind = kNone;
  int keyPoint = -1;  // the key point (from 0) the problem names
  double value = 0.0;
};

// value · scale as a register value: the whole number it is within rounding
// error of, else truncated toward zero; false when it is not a finite number
// or lies outside [low, high].
bool ScaleToRegister(double value, double scale, std::int64_t low, std::int64_t high, std::int64_t& out);

// The standard table of the key points (at most kStandardTableLimit).
bool BuildStandardTable(const std::vector<tagECamKeyPoint>& keys, std::vector<tagECamDriveEntry>& out,
                        tagECamTableProblem* problem);
// The special table: every key point when N is at least their number, else
// the reduction of `mode`. N must lie in 3 .. kSpecialTableLimit.
bool BuildSpecialTable(const std::vector<tagECamKeyPoint>& keys, int N, ESpecialMode mode,
                       std::vector<tagECamDriveEntry>& out, tagECamTableProblem* problem);
// The key-point indices the reductions take (entry 0 is (0, 0) and not listed).
std::vector<int> SheetReduction(int n, int N);
std::vector<int> CrankReduction(int N);
struct tagCrankZones {
  int z1 = 0, z2 = 0, z3 = 0;
};
tagCrankZones CrankZones(int N);

// The CSV text of a table read back: "%d , %d\r\n" per entry.
QByteArray ECamTableCsv(const std::vector<tagECamDriveEntry>& table);

}  // namespace kinemap
