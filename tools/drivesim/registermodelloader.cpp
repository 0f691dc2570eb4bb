/*
 * Fills a register model with six fixed codes and a run of 128 writable 16-bit registers, 0x0600
 * to 0x067F, each starting at its own index. The model is cleared first, and again when a code is
 * refused, so a failed load leaves no partial set.
 */
#include "drivesim/registermodelloader.h"

namespace drivesim {

namespace {
constexpr int kBlockRegisters = 128;  // H06: a plain block long enough for the longest reads
constexpr WORD kBlockStart = 0x0600;
}  // namespace

bool CBuiltinModelLoader::Load(CRegisterModel& model, QString* error) {
  model.Clear();
  const tagSimCode fixed[] = {
      {"H00-00", 0x0000, 16, false, 0, 0xFFFF, 14000, false}, {"H00-01", 0x0001, 16, false, 0, 0xFFFF, 101, false},
      {"H02-00", 0x0200, 16, false, 0, 6, 0, true},           {"H02-01", 0x0201, 32, true, -1000000, 1000000, 0, true},
      {"H02-03", 0x0203, 16, true, -6000, 6000, 3000, true},  {"H0B-00", 0x0B00, 16, false, 0, 0xFFFF, 0x0001, false},
  };
  for (const tagSimCode& c : fixed) {
    if (!model.AddCode(c, error)) {
      model.Clear();
      return false;
    }
  }
  for (int i = 0; i < kBlockRegisters; ++i) {
    // The width of 2 pads but does not cut: index 5 is named H06-05 and index 127 H06-127.
    tagSimCode c{QStringLiteral("H06-%1").arg(i, 2, 10, QChar('0')),
                 static_cast<WORD>(kBlockStart + i),
                 16,
                 false,
                 0,
                 0xFFFF,
                 i,
                 true};
    if (!model.AddCode(c, error)) {
      model.Clear();
      return false;
    }
  }
  return true;
}

}  // namespace drivesim
