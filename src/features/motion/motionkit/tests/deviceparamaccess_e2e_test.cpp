// A motion page's drive access against the simulated servo of ServoBench:
// reads and writes by number and by address, what a refused write leaves,
// the bare records of undefined registers, and a device without a link.
#include "drivesim/camtable.h"
#include "motionkit/deviceparamaccess.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "servobenchdrive.h"

namespace {

// The namespace-scope initializer registers the environment before the tests run. GoogleTest takes
// ownership of the object, so it must not be deleted here.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

using motiontest::kServo;

class DriveAccess : public motiontest::ServoBenchDrive {
 protected:
  // Starts the simulated drive but does not connect, so that a test can also run without a link;
  // the others call Connect themselves.
  void SetUp() override {
    StartDrive();
    access.m_strDevName = kServo;
  }
  CDeviceParamAccess access;
};

TEST_F(DriveAccess, ReadsAndWritesByNumberAndByAddress) {
  Connect();
  ASSERT_TRUE(access.InitDevice(Db()));
  ASSERT_NE(access.m_pFunCodes, nullptr);
  ASSERT_TRUE(access.WriteFunCodeByNum("H1B-09", 7));
  qint64 held = 0;
  // Looks into the simulated drive itself, so a write that only changed the local record would not
  // pass.
  ASSERT_TRUE(line.Model().GetValue(0x1B09, held));
  EXPECT_EQ(held, 7);
  EXPECT_EQ(access.m_pFunCodes->GetFunCodePtrByNum("H1B-09")->GetCurValue(), 7u);

  // The value is set behind the access object's back, so the reads below must fetch it from the
  // drive. 123456 does not fit in 16 bits, so both words of the register count.
  ASSERT_TRUE(line.Model().SetValue(0x1B01, 123456));
  unsigned v = 0;
  ASSERT_TRUE(access.ReadFunCodeByNum("H1B-01", v));
  EXPECT_EQ(v, 123456u);
  ASSERT_TRUE(access.ReadFunCodeByAddr(0x1B01, 32, v));
  EXPECT_EQ(v, 123456u);
  EXPECT_EQ(access.BareRecordCount(), 0u) << "a defined register uses its own record";
}

TEST_F(DriveAccess, ARefusedWriteLeavesTheCurrentValue) {
  Connect();
  ASSERT_TRUE(access.InitDevice(Db()));
  // A successful write first gives the record a known current value, 5, to compare with after the
  // refusal.
  ASSERT_TRUE(access.WriteFunCodeByNum("H1B-09", 5));
  servo->RefuseWritesTo(0x1B09, drivesim::kServoErrorParameter);
  EXPECT_FALSE(access.WriteFunCodeByNum("H1B-09", 9));
  EXPECT_EQ(access.m_pFunCodes->GetFunCodePtrByNum("H1B-09")->GetCurValue(), 5u);
}

TEST_F(DriveAccess, AnUndefinedNumberGivesFalseWithoutTraffic) {
  Connect();
  ASSERT_TRUE(access.InitDevice(Db()));
  // An unknown number finds no record, so Read and Write return false before calling the data
  // service. The count may still rise a little from background requests.
  const auto before = line.Responder().Requests();
  unsigned v = 0;
  EXPECT_FALSE(access.ReadFunCodeByNum("H99-99", v));
  EXPECT_FALSE(access.WriteFunCodeByNum("H99-99", 1));
  EXPECT_LE(line.Responder().Requests(), before + 2) << "at most the monitor's heartbeat";
}

TEST_F(DriveAccess, UndefinedRegistersGoToTheDriveThroughOneBareRecordEach) {
  Connect();
  ASSERT_TRUE(access.InitDevice(Db()));
  const unsigned codes = access.m_pFunCodes->GetFunCodeCount();
  // The two registers of one cam entry are written 20 times over. The bare records are keyed by
  // address and width, so (a, 32) and (a + 4, 16) make two records however often they are used.
  const unsigned a = drivesim::CamEntryAddress(3);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(access.WriteFunCodeByAddr(a, 32, 100000u + i));
    ASSERT_TRUE(access.WriteFunCodeByAddr(a + 4, 16, 0xFF85));
  }
  // The last round has i = 19, hence 100019. The drive reads 0xFF85 as a signed 16-bit number:
  // 65413 - 65536 = -123.
  EXPECT_EQ(servo->CamTable().Entry(3, servo->LowWordFirst()).master, 100019);
  EXPECT_EQ(servo->CamTable().Entry(3).speed, -123);
  unsigned v = 0;
  ASSERT_TRUE(access.ReadFunCodeByAddr(a + 4, 16, v));
  // The access layer hands back the raw 16 bits without sign extension, so a caller must convert
  // negative values itself.
  EXPECT_EQ(v, 0xFF85u);
  EXPECT_EQ(access.BareRecordCount(), 2u);
  EXPECT_EQ(access.m_pFunCodes->GetFunCodeCount(), codes) << "the device's set does not grow";
}

TEST_F(DriveAccess, WithoutALinkOrADeviceEveryRequestFails) {
  // Not connected: the online check refuses at once.
  ASSERT_TRUE(access.InitDevice(Db()));
  // InitDevice works offline because it only needs the project's device data; the failure comes
  // with the request.
  unsigned v = 0;
  EXPECT_FALSE(access.ReadFunCodeByNum("H1B-09", v));
  EXPECT_FALSE(access.WriteFunCodeByAddr(0x1B08, 16, 0));
  // A device the project does not have.
  CDeviceParamAccess none;
  none.m_strDevName = "NoSuchDrive";
  EXPECT_FALSE(none.InitDevice(Db()));
  // The failed InitDevice left no data service to find, so the requests below stop at
  // EnsureDataSrv.
  EXPECT_FALSE(none.EnsureDataSrv());
  EXPECT_FALSE(none.ReadFunCodeByAddr(0x1B08, 16, v));
  EXPECT_FALSE(none.WriteFunCodeByNum("H1B-09", 1));
  CDeviceParamAccess noProject;
  // A null manager returns before any device lookup, and the later write fails in the same way.
  EXPECT_FALSE(noProject.InitDevice(nullptr));
  EXPECT_FALSE(noProject.WriteFunCodeByAddr(0x1B08, 16, 0));
}

}  // namespace
