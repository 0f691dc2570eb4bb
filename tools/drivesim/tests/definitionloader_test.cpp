/*
 * Loads the servo's definition file into a register model and probes it with reads and writes, so
 * that a wrong default, range, width, sign or access right shows as a wrong value or exception
 * code. A second test gives the loader a path that does not exist.
 */
#include <gtest/gtest.h>

#include "drivesim/definitionloader.h"
#include "win/paths.h"

namespace drivesim {
namespace {

QString ServoFile() { return win::ProgramFolder() + kServoDefinition; }

TEST(DefinitionModel, ServoDriveAnswersForItsCodes) {
  CRegisterModel model;
  CDefinitionModelLoader loader(ServoFile(), kServoFamily);
  QString error;
  ASSERT_TRUE(loader.Load(model, &error)) << error.toStdString();
  EXPECT_GT(model.CodeCount(), 200u);

  std::vector<WORD> r;
  ASSERT_EQ(model.ReadRegisters(0x0200, 1, r), kExceptionNone);  // H02-00, default 1
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(model.WriteRegisters(0x0200, {6}), kExceptionNone);  // range 0..6
  EXPECT_EQ(model.WriteRegisters(0x0200, {7}), kExceptionIllegalValue);

  // 8388608 is 0x00800000, so with the high word first it reads as 0x0080, 0x0000.
  ASSERT_EQ(model.ReadRegisters(0x001F, 2, r), kExceptionNone);  // H00-31: 32 bits, 8388608, read only
  EXPECT_EQ(r, (std::vector<WORD>{0x0080, 0x0000}));
  EXPECT_EQ(model.WriteRegisters(0x001F, {0, 1}), kExceptionDeviceFailure);

  // -5000 travels as 60536; the model must take it as signed again before it checks the minimum.
  EXPECT_EQ(model.WriteRegisters(0x0332, {static_cast<WORD>(-5000)}), kExceptionNone);  // H03-50 signed
  EXPECT_EQ(model.WriteRegisters(0x0332, {static_cast<WORD>(-5001)}), kExceptionIllegalValue);
  EXPECT_EQ(model.ReadRegisters(0x0001, 1, r), kExceptionIllegalAddress);  // H00-01 is not defined
}

TEST(DefinitionModel, MissingOrBrokenDefinitionsLeaveAnEmptyModel) {
  CRegisterModel model;
  QString error;
  EXPECT_FALSE(CDefinitionModelLoader("/nonexistent/FunCodeInf.xml", kServoFamily).Load(model, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(model.CodeCount(), 0u);
}

}  // namespace
}  // namespace drivesim
