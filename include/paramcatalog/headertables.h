// Tables that every deliverable shares: the column titles of parameter
// tables, the parameter numbers of the motor page and of the FA group's
// special codes, and the separator of text lists. They are constants: each
// deliverable that includes this header has its own copy, filled before its
// code runs. (The page kinds by which function entries name their pages are
// in modelcatalog/pagekinds.h.)
#pragma once

#include <cstddef>

namespace HeaderTables {

// Column titles of a parameter table, in column order: number, name, value,
// factory default, unit, minimum, maximum.
inline constexpr const char* kParamColumns[] = {"参数编号", "参数名称", "参数值", "出厂值", "单位", "最小值", "最大值"};
inline constexpr std::size_t kParamColumnCount = sizeof(kParamColumns) / sizeof(kParamColumns[0]);

// The motor parameters, in the order the motor parameter page lists them.
inline constexpr const char* kMotorCodes[] = {
    "H00-09", "H00-10", "H00-11", "H00-12", "H00-13", "H00-14", "H00-15", "H00-16", "H00-17", "H00-18", "H00-19",
    "H00-20", "H00-21", "H00-22", "H00-23", "H00-24", "H00-28", "H00-30", "H00-31", "H00-35", "H00-37", "H01-22",
    "H01-23", "H01-24", "H01-25", "H01-27", "H01-28", "H01-52", "H01-53", "H01-54", "H01-55"};
inline constexpr std::size_t kMotorCodeCount = sizeof(kMotorCodes) / sizeof(kMotorCodes[0]);

// The FA group's codes FA-06 to FA-12.
inline constexpr const char* kFaCodes[] = {"FA-06", "FA-07", "FA-08", "FA-09", "FA-10", "FA-11", "FA-12"};
inline constexpr std::size_t kFaCodeCount = sizeof(kFaCodes) / sizeof(kFaCodes[0]);

// Separator of the items of a text list.
inline constexpr const char* kListSeparator = "; ";

}  // namespace HeaderTables
