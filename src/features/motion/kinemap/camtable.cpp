/*
 * Turns the key points of a cam curve into the integer entries of a drive's register table, and
 * works out where an entry lies. Both builders pick key points, scale them into a local table,
 * check that the masters increase and only then move the table to the output. The output is
 * cleared first, so a refused build leaves it empty and the optional problem record says why. The
 * special build first thins a list that is longer than the wanted count.
 */
#include "kinemap/camtable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinemap {
namespace {

constexpr unsigned kEntryWords = 6;
constexpr unsigned kLastInBlock = 0x5A;  // low byte of a block's sixteenth entry
constexpr unsigned kBlock = 0x100;
// What decimal input leaves after scaling: a few units in the last place of the scaled value.
constexpr double kRoundingUlps = 4.0;
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();
// The crank rule's zone limits, in key points of 0.1 degree.
constexpr double kCrankZone1 = 1500.0;
constexpr double kCrankZone2 = 1870.0;
constexpr double kCrankZone3 = 230.0;
constexpr double kCrankZone2Start = 1500.0;
constexpr double kCrankZone3Start = 3370.0;

bool Refuse(tagECamTableProblem* problem, tagECamTableProblem::Kind kind, int keyPoint, double value) {
  if (problem) *problem = {kind, keyPoint, value};
  return false;
}

// Entry k from key point `index`; false (and the problem) when it does not fit.
bool StandardEntry(const tagECamKeyPoint& p, int index, bool origin, tagECamDriveEntry& e,
                   tagECamTableProblem* problem) {
  if (!std::isfinite(p.master) || !std::isfinite(p.slave) || !std::isfinite(p.speed))
    return Refuse(problem, tagECamTableProblem::kNotANumber, index, p.master);
  std::int64_t m = 0, s = 0, v = 0;
  // The origin entry gets master and slave 0 whatever its key point holds, but its speed is still
  // scaled and checked.
  if (!origin) {
    if (!ScaleToRegister(p.master, kStandardScale, kInt32Min, kInt32Max, m))
      return Refuse(problem, tagECamTableProblem::kMasterRange, index, p.master);
    if (!ScaleToRegister(p.slave, kStandardScale, kInt32Min, kInt32Max, s))
      return Refuse(problem, tagECamTableProblem::kSlaveRange, index, p.slave);
  }
  if (!ScaleToRegister(p.speed, kSpeedScale, kInt16Min, kInt16Max, v))
    return Refuse(problem, tagECamTableProblem::kSpeedRange, index, p.speed);
  e.master = static_cast<std::int32_t>(m);
  e.slave = static_cast<std::int32_t>(s);
  e.speed = static_cast<std::int16_t>(v);
  e.segment = IsECamLinear(p.type) ? 1 : 0;
  return true;
}

bool SpecialEntry(const tagECamKeyPoint& p, int index, tagECamDriveEntry& e, tagECamTableProblem* problem) {
  if (!std::isfinite(p.master) || !std::isfinite(p.slave))
    return Refuse(problem, tagECamTableProblem::kNotANumber, index, p.master);
  std::int64_t m = 0, s = 0;
  if (!ScaleToRegister(p.master, kSpecialMasterScale, kInt32Min, kInt32Max, m))
    return Refuse(problem, tagECamTableProblem::kMasterRange, index, p.master);
  if (!ScaleToRegister(p.slave, 1.0, kInt32Min, kInt32Max, s))
    return Refuse(problem, tagECamTableProblem::kSlaveRange, index, p.slave);
  e = {static_cast<std::int32_t>(m), static_cast<std::int32_t>(s), 0, 0};
  return true;
}

// Masters strictly increasing from entry 0; `source` names each entry's key point.
bool CheckIncreasing(const std::vector<tagECamDriveEntry>& t, const std::vector<int>& source,
                     const std::vector<tagECamKeyPoint>& keys, tagECamTableProblem* problem) {
  for (std::size_t k = 1; k < t.size(); ++k) {
    // This compares the scaled registers, not the doubles: key points closer than one register
    // unit can land on the same integer, and equal masters are refused too.
    if (t[k].master <= t[k - 1].master) {
      const int index = source[k];
      return Refuse(problem, tagECamTableProblem::kNotIncreasing, index, keys[static_cast<std::size_t>(index)].master);
    }
  }
  return true;
}

}  // namespace

unsigned ECamEntryAddress(int k) {
  unsigned a = kRegTableFirst;
  // After a block's sixteenth entry the address jumps to the start of the next block. For example,
  // 0x125A + 6 is 0x1260, masked to 0x1200, and adding 0x100 gives 0x1300.
  for (int i = 0; i < k; ++i) a = (a & 0xFF) == kLastInBlock ? ((a + kEntryWords) & 0xFF00) + kBlock : a + kEntryWords;
  return a;
}

bool ScaleToRegister(double value, double scale, std::int64_t low, std::int64_t high, std::int64_t& out) {
  const double v = value * scale;
  if (!std::isfinite(v)) return false;
  const double whole = std::nearbyint(v);
  // The gap to the next double sets the tolerance for a value of this size. 0.29 * 100 comes out
  // just below 29 and is taken as 29, while 28.7 is far outside the tolerance and is cut to 28.
  const double ulp = std::nextafter(std::fabs(v), std::numeric_limits<double>::infinity()) - std::fabs(v);
  const double r = std::fabs(v - whole) <= kRoundingUlps * ulp ? whole : std::trunc(v);
  if (r < static_cast<double>(low) || r > static_cast<double>(high)) return false;
  out = static_cast<std::int64_t>(r);
  return true;
}

bool BuildStandardTable(const std::vector<tagECamKeyPoint>& keys, std::vector<tagECamDriveEntry>& out,
                        tagECamTableProblem* problem) {
  out.clear();
  if (problem) *problem = {};
  if (keys.size() > static_cast<std::size_t>(kStandardTableLimit))
    return Refuse(problem, tagECamTableProblem::kTooMany, static_cast<int>(keys.size()), 0);
  std::vector<tagECamDriveEntry> table(keys.size());
  std::vector<int> source(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    source[k] = static_cast<int>(k);
    if (!StandardEntry(keys[k], static_cast<int>(k), k == 0, table[k], problem)) return false;
  }
  if (!CheckIncreasing(table, source, keys, problem)) return false;
  out = std::move(table);
  return true;
}

tagCrankZones CrankZones(int N) {
  tagCrankZones z;
  // Multiplying before dividing matters, as 187 / 1917 alone is 0 in whole numbers. For N = 360,
  // z2 is 35, z1 is 325 * 150 / 173 = 281 and z3 takes the remaining 44, so the zones add up to N.
  z.z2 = N * 187 / 1917;
  z.z1 = (N - z.z2) * 150 / 173;
  z.z3 = N - z.z1 - z.z2;
  return z;
}

// Gives N - 1 indices, since the caller supplies entry 0. With n = 1000 and N = 5 the ratio is 200
// and the result is 200, 400, 600, 999: the end of the curve is kept in place of an even last
// step.
std::vector<int> SheetReduction(int n, int N) {
  std::vector<int> idx;
  const double ratio = static_cast<double>(n) / static_cast<double>(N);
  for (int i = 1; i <= N - 2; ++i) idx.push_back(static_cast<int>(std::trunc(i * ratio)));
  idx.push_back(n - 1);
  return idx;
}

std::vector<int> CrankReduction(int N) {
  const tagCrankZones z = CrankZones(N);
  std::vector<int> idx;
  // Index 0 is already entry 0, so zone 1 starts at i = 1. For N = 360 the steps are about 5.3 key
  // points here, 53 in zone 2 and 5.2 in zone 3. An empty zone runs no pass, so its zero size is
  // not used as a divisor.
  for (int i = 1; i <= z.z1 - 1; ++i) idx.push_back(static_cast<int>(std::trunc(kCrankZone1 / z.z1 * i)));
  for (int i = 0; i <= z.z2 - 1; ++i)
    idx.push_back(static_cast<int>(std::trunc(kCrankZone2 / z.z2 * i + kCrankZone2Start)));
  for (int i = 0; i <= z.z3 - 2; ++i)
    idx.push_back(static_cast<int>(std::trunc(kCrankZone3 / z.z3 * i + kCrankZone3Start)));
  idx.push_back(-1);  // the last key point
  return idx;
}

bool BuildSpecialTable(const std::vector<tagECamKeyPoint>& keys, int N, ESpecialMode mode,
                       std::vector<tagECamDriveEntry>& out, tagECamTableProblem* problem) {
  out.clear();
  if (problem) *problem = {};
  const int n = static_cast<int>(keys.size());
  if (N < kSpecialMinPoints || N > kSpecialTableLimit) return Refuse(problem, tagECamTableProblem::kCountRange, N, N);
  // The source list starts with entry 0, so without this test an empty list would yield a table of
  // one entry.
  if (n == 0) return Refuse(problem, tagECamTableProblem::kTooMany, 0, 0);
  std::vector<int> source{0};
  if (N >= n) {
    for (int i = 1; i < n; ++i) source.push_back(i);
  } else {
    std::vector<int> idx = mode == ESpecialMode::Crank ? CrankReduction(N) : SheetReduction(n, N);
    for (int& i : idx) {
      if (i < 0) i = n - 1;
      // The crank rule's indices follow fixed zone limits, not n, so a short list may not reach
      // them.
      if (i >= n) return Refuse(problem, tagECamTableProblem::kIndexBeyond, i, n);
      source.push_back(i);
    }
  }
  std::vector<tagECamDriveEntry> table(source.size());
  // Entry 0 keeps its initial value; key point 0 is neither scaled nor checked here.
  for (std::size_t k = 1; k < source.size(); ++k) {
    const int i = source[k];
    if (!SpecialEntry(keys[static_cast<std::size_t>(i)], i, table[k], problem)) return false;
  }
  if (!CheckIncreasing(table, source, keys, problem)) return false;
  out = std::move(table);
  return true;
}

QByteArray ECamTableCsv(const std::vector<tagECamDriveEntry>& table) {
  QByteArray text;
  for (const tagECamDriveEntry& e : table)
    text += QByteArray::number(e.master) + " , " + QByteArray::number(e.slave) + "\r\n";
  return text;
}

}  // namespace kinemap
