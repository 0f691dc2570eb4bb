// The simulated servo's cam table and the drives' write log.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "drivesim/camtable.h"
#include "drivesim/writelog.h"

namespace drivesim {
namespace {

// An entry takes 6 registers, so entry i starts at 0x1E00 + (i / 16) * 0x100 + (i % 16) * 6; for
// 271 that is 0x1E00 + 0x1000 + 0x5A = 0x2E5A.
TEST(SimCamTable, EntriesLieSixteenToABlockOf0x100Registers) {
  EXPECT_EQ(CamEntryAddress(0), 0x1E00);
  EXPECT_EQ(CamEntryAddress(15), 0x1E5A);
  EXPECT_EQ(CamEntryAddress(16), 0x1F00);
  EXPECT_EQ(CamEntryAddress(17), 0x1F06);
  EXPECT_EQ(CamEntryAddress(271), 0x2E5A);
  EXPECT_TRUE(CServoCamTable::Owns(0x1E00));
  // Sixteen entries fill offsets 0x00 to 0x5F of a block, so 0x5F is the last word of its last
  // entry.
  EXPECT_TRUE(CServoCamTable::Owns(0x1E5F));
  EXPECT_FALSE(CServoCamTable::Owns(0x1E60)) << "between two blocks' entries";
  EXPECT_FALSE(CServoCamTable::Owns(0x1DFF));
  EXPECT_TRUE(CServoCamTable::Owns(0x2E5F));
  EXPECT_FALSE(CServoCamTable::Owns(0x2F00)) << "beyond entry 271";
}

TEST(SimCamTable, WordsMakeEntriesAndSegmentCodesAreChecked) {
  CServoCamTable t;
  const WORD a = CamEntryAddress(17);
  for (auto [offset, value] : {std::pair{0, 0xFFFF}, {1, 0xFC18}, {2, 0x0001}, {3, 0x86A0}, {4, 0xFF85}, {5, 1}})
    ASSERT_EQ(t.Write(static_cast<WORD>(a + offset), static_cast<WORD>(value)), 0);
  // The high word comes first: 0xFFFF, 0xFC18 make 0xFFFFFC18 = -1000, and 0x0001, 0x86A0 make
  // 100000. The fifth word is a signed 16-bit value, 0xFF85 = -123.
  EXPECT_EQ(t.Entry(17), (tagSimCamEntry{-1000, 100000, -123, 1}));
  // With true the first word is taken as the low half instead.
  EXPECT_EQ(t.Entry(17, true).master, static_cast<std::int32_t>(0xFC18FFFF));
  EXPECT_NE(t.Write(static_cast<WORD>(a + 5), 2), 0) << "segment codes are 0 and 1";
  // The refused write must leave the earlier code in place.
  EXPECT_EQ(t.Read(static_cast<WORD>(a + 5)), 1);
  t.SetEntry(3, {5, -6, 7, 0});
  // Offset 3 is the low half of the second 32-bit value.
  EXPECT_EQ(t.Read(CamEntryAddress(3) + 3), static_cast<WORD>(-6));
}

TEST(SimCamTable, StoreOtherAcknowledgesButKeepsAnotherValue) {
  CServoCamTable t;
  EXPECT_EQ(CServoCamTable::FaultNames(), (QStringList{"none", "store_other"}));
  EXPECT_FALSE(t.SetFault("no_such_fault"));
  ASSERT_TRUE(t.SetFault("store_other", 1));
  EXPECT_EQ(t.Write(0x1E00, 41), 0) << "acknowledged";
  // The write returned 0 although 42 was stored, so only reading back reveals the difference.
  EXPECT_EQ(t.Read(0x1E00), 42);
  EXPECT_EQ(t.Write(0x1E00, 41), 0);
  EXPECT_EQ(t.Read(0x1E00), 41) << "one write only";
}

TEST(SimWriteLog, KeepsEveryWriteInOrderWithItsTime) {
  CDriveWriteLog log;
  log.Add(0x1B08, 0);
  log.Add(0x1E00, 7);
  log.Add(0x1B08, 3);
  const auto all = log.Entries();
  ASSERT_EQ(all.size(), 3u);
  // Neighbouring writes may share a time stamp, so equality is allowed.
  EXPECT_LE(all[0].us, all[1].us);
  EXPECT_LE(all[1].us, all[2].us);
  ASSERT_EQ(log.EntriesOf(0x1B08).size(), 2u);
  EXPECT_EQ(log.EntriesOf(0x1B08)[1].value, 3);
  // The line's leading time varies from run to run, so only its tail is compared.
  EXPECT_TRUE(log.Lines()[1].endsWith(" 0x1e00 7")) << log.Lines()[1].toStdString();
  QTemporaryDir dir;
  ASSERT_TRUE(log.SaveTo(dir.filePath("writes.log")));
  QFile f(dir.filePath("writes.log"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count('\n'), 3);
  log.Clear();
  EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
}  // namespace drivesim
